#!/usr/bin/env bash
# The concurrency stress test (process with automation against setState and
# getState in a loop) under ThreadSanitizer: any data race or lock misuse in
# the cutoff's hand-over fails the stage. Builds only the stress test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan --target hv_sync_stress
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 report_signal_unsafe=1" \
  build/tsan/tests/sync/hv_sync_stress

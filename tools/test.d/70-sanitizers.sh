#!/usr/bin/env bash
# The whole Linux suite built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (the `asan` preset): every test, the fuzz
# targets' corpus and regression replays included, with leak detection.
# Any report fails the stage, also one from a child process or one whose
# test passed anyway: every report goes to a file in the build's
# sanitizer-reports folder as well, and the stage fails when any is there.
#
# UBSan's function-type check is off in the preset: a host calls every
# interface through FUnknown's slots, a C ABI that the check would report at
# every queryInterface of every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
build=build/asan
reports=$root/$build/sanitizer-reports

cmake --preset asan >/dev/null
cmake --build --preset asan -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))"

rm -rf "$reports"
mkdir -p "$reports"
# allocator_may_return_null: a failed allocation is a path the module handles
# (a host stream that claims terabytes), as it would be with the C library's
# allocator; the sanitizer would otherwise end the test there.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="report_objects=1"

status=0
source tools/triage.sh
hv_ctest build/asan --preset asan -j"$(nproc)" --timeout 600 || status=$?
reported=0
# The one line that is no fault: the notice that an allocation the size of
# a lying stream's length failed, as the module expects it may.
for f in "$reports"/*; do
  [[ -e $f ]] || continue
  if grep -vq 'WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]* bytes$' "$f"; then
    echo "--- sanitizer report $f"
    head -60 "$f"
    reported=$((reported + 1))
    status=1
  fi
done
count=$(cat "$reports"/* 2>/dev/null | grep -c 'failed to allocate' || true)
echo "sanitizers: $reported reports; allocations refused as the module expects: $count"
exit "$status"

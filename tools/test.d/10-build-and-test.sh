#!/usr/bin/env bash
# The main build (g++) with every test, then the same with clang.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source tools/triage.sh
for preset in default clang; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  hv_ctest "build/$preset" --preset "$preset" -j"$(nproc)"
done

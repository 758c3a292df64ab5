#!/usr/bin/env bash
# The main build (g++) with every test, then the same with clang.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
for preset in default clang; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j"$(nproc)"
done

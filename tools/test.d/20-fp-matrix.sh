#!/usr/bin/env bash
# The signal path in the floating-point matrix: g++ and clang, each at -O0
# and at -O3 -march=native (this machine's CPU has fused multiply-add, and
# one contracted multiply-add changes bits). Every build must pass its own
# bit-exact tests, contain no fused multiply-add in the signal path, and give
# the same digest of a long render as the others.
# HV_FP_BUILD_ROOT moves the four build directories (default: build/).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
root=${HV_FP_BUILD_ROOT:-build}
presets=(fp-gcc-O0 fp-gcc-native fp-clang-O0 fp-clang-native)
declare -A digest

for preset in "${presets[@]}"; do
  dir="$root/$preset"
  echo "--- $preset"
  cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" --target hv_dsp_tests -j6
  ctest --test-dir "$dir" -j6 --output-on-failure | tail -n 3

  # The tests inline the per-sample code too, so every object counts.
  objects=$(find "$dir/src" "$dir/tests/dsp" -name '*.o')
  tools/no-fused-multiply-add.sh objdump $objects || { echo "$preset: in the signal path"; exit 1; }

  out="$dir/fp_digest.txt"
  rm -f "$out"
  HV_FP_DIGEST_FILE="$out" "$dir/tests/dsp/hv_dsp_tests" --gtest_filter='EngineDigest.*' >/dev/null
  digest[$preset]=$(cat "$out")
  echo "$preset digest ${digest[$preset]}"
done

first=${digest[${presets[0]}]}
for preset in "${presets[@]}"; do
  if [[ "${digest[$preset]}" != "$first" ]]; then
    echo "digests differ: ${presets[0]} $first, $preset ${digest[$preset]}"
    exit 1
  fi
done
echo "all ${#presets[@]} builds give the same bits ($first)"

#!/usr/bin/env bash
# The signal path in the floating-point matrix: g++ and clang, each at -O0
# and at -O3 -march=native (this machine's CPU has fused multiply-add, and
# one contracted multiply-add changes bits). Every build must pass its own
# bit-exact tests, contain no fused multiply-add in the signal path, and give
# the same digest of a long render as the others.
# HV_FP_BUILD_ROOT moves the four build directories (default: build/).
# Another CPU's matrix (tools/test.d/52-aarch64.sh): HV_FP_PRESETS names its
# presets, HV_FP_OBJDUMP its disassembler, HV_FP_RUN the emulator that runs
# its programs here.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source tools/triage.sh
root=${HV_FP_BUILD_ROOT:-build}
read -r -a presets <<<"${HV_FP_PRESETS:-fp-gcc-O0 fp-gcc-native fp-clang-O0 fp-clang-native}"
read -r -a run <<<"${HV_FP_RUN:-}"
declare -A digest

for preset in "${presets[@]}"; do
  dir="$root/$preset"
  echo "--- $preset"
  cmake --preset "$preset" -B "$dir" >/dev/null
  cmake --build "$dir" --target hv_dsp_tests -j6
  HV_CTEST_QUIET=1 hv_ctest "$dir" --test-dir "$dir" -j6

  # The tests inline the per-sample code too, so every object counts.
  objects=$(find "$dir/src" "$dir/tests/dsp" -name '*.o')
  tools/no-fused-multiply-add.sh "${HV_FP_OBJDUMP:-objdump}" $objects || { echo "$preset: in the signal path"; exit 1; }

  out="$dir/fp_digest.txt"
  rm -f "$out"
  HV_FP_DIGEST_FILE="$out" "${run[@]}" "$dir/tests/dsp/hv_dsp_tests" --gtest_filter='EngineDigest.*' >/dev/null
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

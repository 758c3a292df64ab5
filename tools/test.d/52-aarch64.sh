#!/usr/bin/env bash
# The Linux AArch64 modules (VST 3, LV2 and CLAP), cross-built with Debian's
# aarch64-linux-gnu g++: their exports and libraries are checked, their
# objects hold no fused multiply-add, and the whole test suite built for AArch64 (the signal-path
# tests and the tests that load the bundle as a host does) runs under
# qemu-user, whose floating point follows AArch64's rules (underflow before
# rounding among them). The engine digest and the render hash are the x86-64
# ones. Then the signal path's own matrix for AArch64: g++ at -O0 and clang
# at -O3, each without fused multiply-add and with the same digest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

cmake --preset aarch64-linux >/dev/null
cmake --build --preset aarch64-linux

build=build/aarch64-linux
module=$build/hv_example_fx_lp1.vst3/Contents/aarch64-linux/hv_example_fx_lp1.so
[[ -f $module ]] || { echo "aarch64: no $module" >&2; exit 1; }
machine=$(readelf -h "$module" | awk -F: '/Machine:/ { gsub(/^ +/, "", $2); print $2 }')
[[ "$machine" == AArch64 ]] || { echo "aarch64: the module is built for '$machine'" >&2; exit 1; }
HV_MODULE_FILE=$root/$module HV_CLAP_FILE=$root/$build/hv_example_fx_lp1.clap bash tools/test.d/30-module-symbols.sh
machine=$(readelf -h "$build/hv_example_fx_lp1.clap" | awk -F: '/Machine:/ { gsub(/^ +/, "", $2); print $2 }')
[[ "$machine" == AArch64 ]] || { echo "aarch64: the CLAP module is built for '$machine'" >&2; exit 1; }

# The LV2 bundle for AArch64: its module as the x86-64 one, its Turtle
# (written under qemu) the x86-64 build's bytes.
lv2_module=$build/hv_example_fx_lp1.lv2/hv_example_fx_lp1.so
machine=$(readelf -h "$lv2_module" | awk -F: '/Machine:/ { gsub(/^ +/, "", $2); print $2 }')
[[ "$machine" == AArch64 ]] || { echo "aarch64: the LV2 module is built for '$machine'" >&2; exit 1; }
bash tools/check-lv2-module.sh "$lv2_module"
if [[ -d build/default/hv_example_fx_lp1.lv2 ]]; then
  for file in manifest.ttl hv_example_fx_lp1.ttl presets.ttl; do
    cmp "$build/hv_example_fx_lp1.lv2/$file" "build/default/hv_example_fx_lp1.lv2/$file" ||
      { echo "aarch64: the LV2 $file differs from the x86-64 build's" >&2; exit 1; }
  done
  echo "aarch64: the LV2 Turtle is the x86-64 build's"
fi

# The tests inline the per-sample code too, so their objects count as well.
objects=$(find "$build/src" "$build/tests/dsp" -name '*.o')
tools/no-fused-multiply-add.sh aarch64-linux-gnu-objdump $objects ||
  { echo "aarch64: in the signal path" >&2; exit 1; }
echo "aarch64: no fused multiply-add in $(wc -w <<<"$objects") objects"

source tools/triage.sh
hv_ctest "$build" --preset aarch64-linux

digest_file=$build/fp_digest.txt
rm -f "$digest_file"
HV_FP_DIGEST_FILE=$digest_file tools/qemu-run.sh "$build/tests/dsp/hv_dsp_tests" --gtest_filter='EngineDigest.*' >/dev/null
echo "aarch64: engine digest $(cat "$digest_file") (render hash checked by hv_render_hash_tests)"

HV_FP_PRESETS="fp-aarch64-gcc-O0 fp-aarch64-clang-O3" HV_FP_OBJDUMP=aarch64-linux-gnu-objdump \
  HV_FP_RUN=tools/qemu-run.sh bash tools/test.d/20-fp-matrix.sh

#!/usr/bin/env bash
# The bundle a vendor ships (tools/build-all.sh): one hv_example_fx_lp1.vst3
# with a folder per platform, and its zip. Each platform's file is checked
# for its format, the zip for holding the same bytes and the factory presets,
# and then the host-level tests load the merged bundle itself: natively
# through its x86_64-linux folder, and under qemu-user through its
# aarch64-linux folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
unset LIBRARY_PATH

bash tools/build-all.sh >/dev/null
merged=$root/build/all/hv_example_fx_lp1.vst3
contents=$merged/Contents
failures=0
fail() { echo "merged: $*" >&2; failures=$((failures + 1)); }

machine() { readelf -h "$1" 2>/dev/null | awk -F: '/Machine:/ { gsub(/^ +/, "", $2); print $2 }'; }
[[ "$(machine "$contents/x86_64-linux/hv_example_fx_lp1.so")" == "Advanced Micro Devices X86-64" ]] ||
  fail "Contents/x86_64-linux/hv_example_fx_lp1.so is no x86-64 ELF module"
[[ "$(machine "$contents/aarch64-linux/hv_example_fx_lp1.so")" == AArch64 ]] ||
  fail "Contents/aarch64-linux/hv_example_fx_lp1.so is no AArch64 ELF module"
x86_64-w64-mingw32-objdump -f "$contents/x86_64-win/hv_example_fx_lp1.vst3" 2>/dev/null | grep -q 'file format pei-x86-64' ||
  fail "Contents/x86_64-win/hv_example_fx_lp1.vst3 is no PE32+ x86-64 DLL"
lipo=$(command -v llvm-lipo-14 || command -v llvm-lipo)
[[ "$("$lipo" -archs "$contents/MacOS/hv_example_fx_lp1" 2>/dev/null | xargs)" == "x86_64 arm64" ]] ||
  fail "Contents/MacOS/hv_example_fx_lp1 is no universal x86_64 + arm64 file"
for file in Info.plist PkgInfo Resources/moduleinfo.json; do
  [[ -s $contents/$file ]] || fail "no Contents/$file"
done
unpacked=$(mktemp -d /tmp/hv-merged.XXXXXX)
trap 'rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$merged.zip")
diff -r "$merged" "$unpacked/hv_example_fx_lp1.vst3" >/dev/null || fail "the zip does not hold the bundle as it is"
# The factory presets travel beside the bundle, in their company/plug-in folder.
factory=$unpacked/presets/Kelvaron/Halvane\ 1st-order\ lowpass\ example
# Every platform's CLAP module and LV2 bundle travels in the zip as
# build-all.sh left it, each with the stereo plug-in beside the mono one.
diff -r "$root/build/all/clap" "$unpacked/clap" >/dev/null || fail "the zip does not hold the CLAP modules as they are"
diff -r "$root/build/all/lv2" "$unpacked/lv2" >/dev/null || fail "the zip does not hold the LV2 bundles as they are"
for cpu in x86_64-linux aarch64-linux; do
  bundle=$unpacked/lv2/$cpu/hv_example_fx_lp1.lv2
  grep -qF '<https://www.kelvaron.example/plugins/hv_example_fx_lp1_stereo>' "$bundle/manifest.ttl" 2>/dev/null &&
    [[ -s $bundle/hv_example_fx_lp1_stereo.ttl ]] || fail "the zip's $cpu LV2 bundle has no stereo plug-in"
done
for platform in x86_64-linux aarch64-linux x86_64-win; do
  grep -qaF example.kelvaron.hv_example_fx_lp1_stereo "$unpacked/clap/$platform/hv_example_fx_lp1.clap" ||
    fail "the zip's $platform CLAP module names no stereo plug-in"
done
for preset in bundle/presets/*.vstpreset; do
  cmp -s "$preset" "$factory/$(basename "$preset")" || fail "the zip lacks the factory preset $(basename "$preset")"
done
((failures == 0)) || exit 1
echo "merged: $(cd "$merged" && find Contents -type f | LC_ALL=C sort | xargs)"

echo "--- x86-64 Linux, loading $merged"
cmake --build --preset default >/dev/null
source tools/triage.sh
HV_BUNDLE=$merged HV_CTEST_QUIET=1 hv_ctest build/default --preset default -j"$(nproc)"
echo "--- AArch64 Linux under qemu-user, loading $merged"
cmake --build --preset aarch64-linux >/dev/null
HV_BUNDLE=$merged HV_CTEST_QUIET=1 hv_ctest build/aarch64-linux --preset aarch64-linux

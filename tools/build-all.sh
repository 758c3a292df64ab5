#!/usr/bin/env bash
# Builds every deliverable from one source tree and assembles the bundle a
# vendor ships: one hv_example_fx_lp1.vst3 in build/all holding
#   Contents/x86_64-linux/hv_example_fx_lp1.so    Linux x86-64 (g++)
#   Contents/aarch64-linux/hv_example_fx_lp1.so   Linux AArch64 (Debian's cross g++)
#   Contents/x86_64-win/hv_example_fx_lp1.vst3    Windows x64 (MinGW-w64)
#   Contents/MacOS/hv_example_fx_lp1              macOS, x86_64 + arm64 (clang 14 and
#   Contents/Info.plist, Contents/PkgInfo           ld64.lld against the stand-in; on a
#                                                   Mac see cmake/macos-stub/README.md)
#   Contents/Resources/moduleinfo.json
# the LV2 bundle of each Linux CPU (LV2 has no multi-CPU bundle),
#   lv2/x86_64-linux/hv_example_fx_lp1.lv2/      Linux x86-64
#   lv2/aarch64-linux/hv_example_fx_lp1.lv2/     Linux AArch64
# each with manifest.ttl, the Turtle of both plug-ins (mono and stereo) and
# of the presets, and the module, the CLAP module (both plug-ins) of each
# platform,
#   clap/x86_64-linux/hv_example_fx_lp1.clap     Linux x86-64
#   clap/aarch64-linux/hv_example_fx_lp1.clap    Linux AArch64
#   clap/x86_64-win/hv_example_fx_lp1.clap       Windows x64
#   clap/macos/hv_example_fx_lp1.clap/           macOS bundle, x86_64 + arm64
# and build/all/hv_example_fx_lp1.vst3.zip of it all, with the
# factory presets beside the VST 3 bundle (presets/<company>/<plug-in name>/). Each host opens only
# its own platform's folder. When both Linux CPUs are built, it also writes
# the Debian packages hv-example-fx-lp1_<version>_amd64.deb and ..._arm64.deb,
# each with every format for its CPU (tools/make-debs.sh). CMake presets to build may be named on the command line (the
# bundle then holds only theirs); all four by default.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/deps.sh
presets=("$@")
((${#presets[@]})) || presets=(default aarch64-linux windows macos)
for preset in "${presets[@]}"; do
  echo "=== $preset"
  targets=(hv_example_fx_lp1 hv_example_fx_lp1_clap)
  # moduleinfo.json comes from the native build, which runs its generator.
  # The Debian packages' fields come from a program of the native build too.
  [[ $preset == default ]] && targets+=(hv_bundle_resources hv_debcontrol hv_factorypresets)
  # The LV2 module, with its Turtle, on the Linux CPUs.
  [[ $preset == default || $preset == aarch64-linux ]] && targets+=(hv_example_fx_lp1_lv2)
  env -u LIBRARY_PATH cmake --preset "$preset" >/dev/null
  env -u LIBRARY_PATH cmake --build --preset "$preset" --target "${targets[@]}"
done

name=hv_example_fx_lp1.vst3
out=$root/build/all
merged=$out/$name
rm -rf "$merged" "$merged.zip" "$out/presets" "$out/lv2" "$out/clap" "$out"/hv-example-fx-lp1_*.deb
mkdir -p "$merged/Contents"
for preset in "${presets[@]}"; do
  contents=build/$preset/$name/Contents
  case $preset in
    default) parts=(x86_64-linux Resources) ;;
    aarch64-linux) parts=(aarch64-linux) ;;
    windows) parts=(x86_64-win) ;;
    macos) parts=(MacOS Info.plist PkgInfo) ;;
    *) echo "build-all: $preset is no deliverable's preset" >&2; exit 1 ;;
  esac
  for part in "${parts[@]}"; do
    [[ -e $contents/$part ]] || { echo "build-all: $preset built no Contents/$part" >&2; exit 1; }
    cp -R "$contents/$part" "$merged/Contents/"
  done
done
# One LV2 bundle per Linux CPU, in a folder named as the VST 3 bundle's.
lv2_parts=()
for preset in "${presets[@]}"; do
  case $preset in
    default) cpu=x86_64-linux ;;
    aarch64-linux) cpu=aarch64-linux ;;
    *) continue ;;
  esac
  lv2=build/$preset/hv_example_fx_lp1.lv2
  for file in manifest.ttl hv_example_fx_lp1.ttl hv_example_fx_lp1_stereo.ttl presets.ttl hv_example_fx_lp1.so; do
    [[ -s $lv2/$file ]] || { echo "build-all: $preset built no $lv2/$file" >&2; exit 1; }
  done
  mkdir -p "$out/lv2/$cpu"
  cp -R "$lv2" "$out/lv2/$cpu/"
  lv2_parts=(lv2)
done
# One CLAP file per platform (a bundle on macOS), each checked for its form.
clap_parts=()
for preset in "${presets[@]}"; do
  case $preset in
    default) platform=x86_64-linux ;;
    aarch64-linux) platform=aarch64-linux ;;
    windows) platform=x86_64-win ;;
    macos) platform=macos ;;
  esac
  clap=build/$preset/hv_example_fx_lp1.clap
  bash tools/check-clap-module.sh "$clap" >/dev/null || { echo "build-all: $clap is no CLAP module for $platform" >&2; exit 1; }
  mkdir -p "$out/clap/$platform"
  cp -R "$clap" "$out/clap/$platform/"
  clap_parts=(clap)
done
# Every build stages the factory presets as presets/<company>/<plug-in name>/;
# the zip carries them beside the bundle, for the user's preset folder.
cp -R "build/${presets[0]}/presets" "$out/presets"
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name" presets "${lv2_parts[@]}" "${clap_parts[@]}")

# One Debian package per Linux CPU, when both are built.
debs=0
[[ " ${presets[*]} " == *" default "* && " ${presets[*]} " == *" aarch64-linux "* ]] && debs=1
if ((debs)); then bash tools/make-debs.sh "$out" >/dev/null; fi

echo "bundle: $merged"
echo "zip:    $merged.zip"
(cd "$out" && find "$name" presets "${lv2_parts[@]}" "${clap_parts[@]}" -type f | LC_ALL=C sort | sed 's/^/  /')
if ((debs)); then (cd "$out" && ls hv-example-fx-lp1_*.deb | sed "s|^|deb:    $out/|"); fi

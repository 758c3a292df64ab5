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
# and build/all/hv_example_fx_lp1.vst3.zip of it, with the factory presets
# beside the bundle (presets/<company>/<plug-in name>/). Each host opens only
# its own platform's folder. CMake presets to build may be named on the command line (the
# bundle then holds only theirs); all four by default.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
bash tools/deps.sh
presets=("$@")
((${#presets[@]})) || presets=(default aarch64-linux windows macos)
for preset in "${presets[@]}"; do
  echo "=== $preset"
  targets=(hv_example_fx_lp1)
  # moduleinfo.json comes from the native build, which runs its generator.
  [[ $preset == default ]] && targets+=(hv_bundle_resources)
  env -u LIBRARY_PATH cmake --preset "$preset" >/dev/null
  env -u LIBRARY_PATH cmake --build --preset "$preset" --target "${targets[@]}"
done

name=hv_example_fx_lp1.vst3
out=$root/build/all
merged=$out/$name
rm -rf "$merged" "$merged.zip" "$out/presets"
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
# Every build stages the factory presets as presets/<company>/<plug-in name>/;
# the zip carries them beside the bundle, for the user's preset folder.
cp -R "build/${presets[0]}/presets" "$out/presets"
(cd "$out" && cmake -E tar cf "$name.zip" --format=zip "$name" presets)

echo "bundle: $merged"
echo "zip:    $merged.zip"
(cd "$out" && find "$name" presets -type f | LC_ALL=C sort | sed 's/^/  /')

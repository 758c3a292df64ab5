#!/usr/bin/env bash
# Builds the three deliverables from one source tree: the Linux bundle (g++),
# the Windows x64 DLL (MinGW-w64) and the macOS x86_64 bundle (clang 14 and
# ld64.lld against the system-library stand-in; on a Mac, see
# cmake/macos-stub/README.md for the native build).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/deps.sh
# Presets to build may be named on the command line; all three by default.
presets=("$@")
((${#presets[@]})) || presets=(default windows macos)
for preset in "${presets[@]}"; do
  echo "=== $preset"
  env -u LIBRARY_PATH cmake --preset "$preset" >/dev/null
  env -u LIBRARY_PATH cmake --build --preset "$preset" --target hv_example_fx_lp1
done
echo "bundles:"
echo "Linux:   $(pwd)/build/default/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so"
echo "Windows: $(pwd)/build/windows/hv_example_fx_lp1.vst3/Contents/x86_64-win/hv_example_fx_lp1.vst3"
echo "macOS:   $(pwd)/build/macos/hv_example_fx_lp1.vst3/Contents/MacOS/hv_example_fx_lp1"
# Every build stages the factory presets as <company>/<plug-in name>/*.vstpreset.
echo "presets: $(pwd)/build/${presets[0]}/presets/"

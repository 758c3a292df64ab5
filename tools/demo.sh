#!/usr/bin/env bash
# Builds the plug-in bundle and runs the signal-path benchmark.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash tools/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
for b in build/default/bench/*_bench; do [ -x "$b" ] && "$b"; done
echo "bundle: $(pwd)/build/default/hv_example_fx_lp1.vst3"

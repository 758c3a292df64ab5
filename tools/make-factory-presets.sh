#!/usr/bin/env bash
# Writes the factory presets (bundle/presets/*.vstpreset) through the built
# bundle with plughost, so that each holds exactly the state the plug-in
# saves for its Cutoff. Run after a build of the default preset, when a
# preset is added or the state format changes; the host tests check that
# every file still equals what the plug-in saves.
#
#   bash tools/make-factory-presets.sh [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/default}
host=$build/tools/host/plughost
bundle=$build/hv_example_fx_lp1.vst3
out=$root/bundle/presets

# name <tab> Cutoff in Hz, from the one table of the factory presets (which
# the LV2 presets are made from too), as the build's hv_factorypresets
# prints it.
table=$build/tools/factorypresets/hv_factorypresets
[[ -x $table ]] || { echo "no $table (cmake --build --preset default)" >&2; exit 1; }
mapfile -t presets < <("$table")
((${#presets[@]} > 0)) || { echo "$table lists no preset" >&2; exit 1; }

rm -f "$out"/*.vstpreset
for entry in "${presets[@]}"; do
  name=${entry%%$'\t'*}
  hz=${entry#*$'\t'}
  "$host" preset save "$bundle" "$out/$name.vstpreset" --set "Cutoff=$hz"
done

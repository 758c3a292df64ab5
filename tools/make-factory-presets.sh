#!/usr/bin/env bash
# Writes the factory presets (bundle/presets/*.vstpreset) through the built
# bundle with vst3host, so that each holds exactly the state the plug-in
# saves for its Cutoff. Run after a build of the default preset, when a
# preset is added or the state format changes; the host tests check that
# every file still equals what the plug-in saves.
#
#   bash tools/make-factory-presets.sh [BUILD-DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/default}
host=$build/tools/host/vst3host
bundle=$build/hv_example_fx_lp1.vst3
out=$root/bundle/presets

# name | Cutoff in Hz. A first-order lowpass falls gently (6 dB per octave):
# each setting is heard as a colour rather than a cut.
presets=(
  "Soften Highs|8000"      # takes the edge off bright cymbals and harsh synths
  "Warm Tape|3500"         # the rounded top of an old tape machine
  "Old Radio|1200"         # a small speaker, voices up front
  "Through the Wall|200"   # the party next door
)

rm -f "$out"/*.vstpreset
for entry in "${presets[@]}"; do
  name=${entry%%|*}
  hz=${entry#*|}
  "$host" preset save "$bundle" "$out/$name.vstpreset" --set "Cutoff=$hz"
done

#!/usr/bin/env bash
# The main command: builds the plug-in bundle, installs it where VST 3 hosts
# look for it, renders a demo through the installed bundle with our
# command-line host (vst3host) and draws the plug-in's response.
#
#   bash tools/demo.sh [INPUT.wav] [--prefix DIR] [--out DIR]
#
# INPUT.wav: your own audio (its first channel is rendered); without it a
# generated test signal is used (2 s of white noise, then a saw rising from
# 55 to 880 Hz). --prefix DIR installs to DIR/lib/vst3 instead of ~/.vst3.
# --out DIR: where the results go (default build/demo). The factory presets
# are installed too, and one of them renders the input once more.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
input=""
prefix=""
out="$root/build/demo"
while (($#)); do
  case "$1" in
    --prefix) prefix=${2:?--prefix needs a folder}; shift 2 ;;
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    -h|--help) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 0 ;;
    *) input=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); shift ;;
  esac
done
cd "$root"
bash tools/deps.sh

echo "== building"
cmake --preset default >/dev/null
cmake --build --preset default --target hv_example_fx_lp1 hv_bundle_resources vst3host
host=$root/build/default/tools/host/vst3host

echo "== installing"
# The factory presets' folder below the preset root: <company>/<plug-in name>.
preset_folder=$(cd build/default/presets && echo */*)
if [[ -n "$prefix" ]]; then
  cmake --install build/default --prefix "$prefix"
  bundle=$(cd "$prefix" && pwd)/lib/vst3/hv_example_fx_lp1.vst3
  presets=$(cd "$prefix" && pwd)/share/vst3/presets/$preset_folder
else
  cmake --install build/default
  bundle=$HOME/.vst3/hv_example_fx_lp1.vst3
  presets=$HOME/.vst3/presets/$preset_folder
fi
"$host" info "$bundle" | sed -n '1,4p;/^effect/,$p'

echo "== rendering"
mkdir -p "$out"
if [[ -z "$input" ]]; then
  input=$out/demo-input.wav
  "$host" generate "$input" --signal demo --seconds 6
fi
# The Cutoff sweeps from 150 Hz up to 12 kHz over the first half and back
# down over the second (linear in the normalized value: evenly through the
# octaves).
seconds=$("$host" wavinfo "$input" | awk '$1 == "seconds" { print $2 }')
half=$(awk -v s="$seconds" 'BEGIN { printf "%.6f", s / 2 }')
"$host" render "$bundle" "$input" "$out/demo-output.wav" \
  --automate "Cutoff=0s:150,${half}s:12000,${seconds}s:150" --state-out "$out/demo-state.bin"
"$host" render "$bundle" "$input" "$out/demo-warm-tape.wav" --preset "$presets/Warm Tape.vstpreset"
"$host" response "$bundle" --svg "$out/response.svg" --csv "$out/response.csv" --set Cutoff=1000

cat <<TEXT
== done
  installed bundle: $bundle
  input:            $input
  output:           $out/demo-output.wav  (Cutoff swept 150 Hz -> 12 kHz -> 150 Hz)
  factory presets:  $presets
  with a preset:    $out/demo-warm-tape.wav  (the "Warm Tape" preset)
  plug-in state:    $out/demo-state.bin
  response plot:    $out/response.svg  (data: $out/response.csv)
TEXT

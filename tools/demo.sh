#!/usr/bin/env bash
# The main command: builds the plug-in bundles, installs them where VST 3 and
# LV2 hosts look for them, renders a demo through the installed VST 3 bundle
# with our command-line host (plughost), draws the plug-in's response, and
# renders the same sweep and a factory preset (by its label) through the
# installed LV2 bundle with the same host, which gives the VST 3 renders'
# samples.
#
#   bash tools/demo.sh [INPUT.wav] [--prefix DIR] [--out DIR]
#
# INPUT.wav: your own audio (its first channel is rendered); without it a
# generated test signal is used (2 s of white noise, then a saw rising from
# 55 to 880 Hz). --prefix DIR installs to DIR/lib/vst3 and DIR/lib/lv2
# instead of ~/.vst3 and ~/.lv2.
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
targets=(hv_example_fx_lp1 hv_bundle_resources plughost)
# The LV2 bundle where the build makes one (Linux with lv2-dev).
if grep -q '^HV_LV2_BUNDLE_DIR:' build/default/CMakeCache.txt; then targets+=(hv_example_fx_lp1_lv2); fi
cmake --build --preset default --target "${targets[@]}"
host=$root/build/default/tools/host/plughost

echo "== installing"
# The factory presets' folder below the preset root: <company>/<plug-in name>.
preset_folder=$(cd build/default/presets && echo */*)
if [[ -n "$prefix" ]]; then
  cmake --install build/default --prefix "$prefix"
  bundle=$(cd "$prefix" && pwd)/lib/vst3/hv_example_fx_lp1.vst3
  lv2_bundle=$(cd "$prefix" && pwd)/lib/lv2/hv_example_fx_lp1.lv2
  presets=$(cd "$prefix" && pwd)/share/vst3/presets/$preset_folder
else
  cmake --install build/default
  bundle=$HOME/.vst3/hv_example_fx_lp1.vst3
  lv2_bundle=$HOME/.lv2/hv_example_fx_lp1.lv2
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

# The same sweep and the same preset (by its label in presets.ttl) through
# the installed LV2 bundle.
lv2_text=""
if [[ -d "$lv2_bundle" ]]; then
  "$host" info "$lv2_bundle" | sed -n '1,3p;/presets:/,$p'
  "$host" render "$lv2_bundle" "$input" "$out/demo-lv2-output.wav" \
    --automate "Cutoff=0s:150,${half}s:12000,${seconds}s:150"
  "$host" render "$lv2_bundle" "$input" "$out/demo-lv2-warm-tape.wav" --preset "Warm Tape"
  # compare exits 1 when the files differ: that is a count to show, not a failure.
  differing() { { "$host" compare "$1" "$2" || (($? == 1)); } | awk '$1 == "differing" { print $2 }'; }
  lv2_text="  installed LV2:    $lv2_bundle
  LV2 output:       $out/demo-lv2-output.wav  ($(differing "$out/demo-output.wav" "$out/demo-lv2-output.wav") samples differ from the VST 3 render)
  LV2 with preset:  $out/demo-lv2-warm-tape.wav  (\"Warm Tape\"; $(differing "$out/demo-warm-tape.wav" "$out/demo-lv2-warm-tape.wav") samples differ from the VST 3 render)"
fi

cat <<TEXT
== done
  installed bundle: $bundle
  input:            $input
  output:           $out/demo-output.wav  (Cutoff swept 150 Hz -> 12 kHz -> 150 Hz)
  factory presets:  $presets
  with a preset:    $out/demo-warm-tape.wav  (the "Warm Tape" preset)
  plug-in state:    $out/demo-state.bin
  response plot:    $out/response.svg  (data: $out/response.csv)
${lv2_text}
TEXT

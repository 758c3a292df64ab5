#!/usr/bin/env bash
# The main command: builds the plug-in, installs its VST 3, LV2 and CLAP
# plug-ins and its factory presets where hosts look for them, renders a demo
# through the installed VST 3 bundle with our command-line host (plughost),
# draws the plug-in's response, and renders the same sweep and a factory
# preset through the installed LV2 bundle, and the preset through the
# installed CLAP module (found through its preset-discovery factory, as a
# CLAP host's browser finds it), counting the samples that differ from the
# VST 3 renders.
#
#   bash tools/demo.sh [INPUT] [--prefix DIR] [--out DIR]
#
# INPUT: your own audio file, WAV or any format libsndfile reads (its first
# channel is rendered); without it a generated test signal is used (2 s of
# white noise, then a saw rising from 55 to 880 Hz).
# --prefix DIR: installs to DIR/lib/vst3, DIR/lib/lv2, DIR/lib/clap and
# DIR/share/vst3/presets instead of ~/.vst3, ~/.lv2, ~/.clap and
# ~/.vst3/presets.
# --out DIR: where the results go (default build/demo).
# The arguments and the input file are checked before anything is built;
# that the input is audio, the build and a trial install in a scratch folder
# before anything is installed: a failed demo installs nothing.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"; }
refuse() {
  echo "demo: $*" >&2
  echo "usage: $(sed -n 's/^#   bash /bash /p' "${BASH_SOURCE[0]}")  (--help tells more)" >&2
  exit 2
}
fail() { echo "demo: $*" >&2; exit 1; }
absolute() { if [[ $1 == /* ]]; then echo "$1"; else echo "$PWD/$1"; fi; }

given_input=""
prefix=""
out="$root/build/demo"
while (($#)); do
  case "$1" in
    --prefix | --out)
      (($# >= 2)) && [[ -n $2 && $2 != -* ]] || refuse "$1 needs a folder"
      if [[ $1 == --prefix ]]; then prefix=$(absolute "$2"); else out=$(absolute "$2"); fi
      shift 2 ;;
    -h | --help) usage; exit 0 ;;
    -*) refuse "unknown option $1" ;;
    *)
      [[ -z $given_input ]] || refuse "one input file at most: '$given_input' and '$1'"
      given_input=$1
      shift ;;
  esac
done
input=""
if [[ -n $given_input ]]; then
  [[ -e $given_input ]] || fail "$given_input: no such file"
  [[ -f $given_input ]] || fail "$given_input: not a file; expected an audio file (WAV, AIFF, FLAC, ...)"
  [[ -r $given_input ]] || fail "$given_input: cannot be read (permissions)"
  input=$(absolute "$given_input")
fi
cd "$root"
bash tools/deps.sh

echo "== building"
cmake --preset default >/dev/null
# hv_installable: everything `cmake --install` installs (the install rules
# add to it, cmake/install_plugin.cmake).
cmake --build --preset default --target hv_installable plughost
host=$root/build/default/tools/host/plughost

if [[ -n $input ]] && ! why=$("$host" wavinfo "$input" 2>&1 >/dev/null); then
  why=${why#"plughost: "}
  fail "$given_input: ${why#"$input: "}"
fi

# Where the install puts each part: the user's folders, or the prefix's.
# <company>/<plug-in name>: the factory presets' folder below a preset root.
preset_folder=$(cd build/default/presets && echo */*)
if [[ -n "$prefix" ]]; then
  install_args=(--prefix "$prefix")
  bundle=$prefix/lib/vst3/hv_example_fx_lp1.vst3
  lv2_bundle=$prefix/lib/lv2/hv_example_fx_lp1.lv2
  clap=$prefix/lib/clap/hv_example_fx_lp1.clap
  presets=$prefix/share/vst3/presets/$preset_folder
else
  install_args=()
  bundle=$HOME/.vst3/hv_example_fx_lp1.vst3
  lv2_bundle=$HOME/.lv2/hv_example_fx_lp1.lv2
  clap=$HOME/.clap/hv_example_fx_lp1.clap
  presets=$HOME/.vst3/presets/$preset_folder
fi
installed=("$bundle" "$clap")
for preset in build/default/presets/"$preset_folder"/*.vstpreset; do installed+=("$presets/${preset##*/}"); done
# The LV2 bundle where the build makes one (Linux with lv2-dev).
has_lv2=0
grep -q '^HV_LV2_BUNDLE_DIR:' build/default/CMakeCache.txt && has_lv2=1 && installed+=("$lv2_bundle")

echo "== installing"
# First into a scratch folder (DESTDIR), so that a rule that fails, or a
# part that is not where it is expected, stops the demo before it has put
# anything in place.
trial=$(mktemp -d)
trap 'rm -rf "$trial"' EXIT
DESTDIR=$trial/root cmake --install build/default "${install_args[@]}" >"$trial/log" 2>&1 ||
  { cat "$trial/log" >&2; fail "the install failed in a scratch folder; nothing was installed"; }
for path in "${installed[@]}"; do
  [[ -e $trial/root$path ]] || fail "the install does not make $path; nothing was installed"
  # ... and its folder, or the first one of its parents that exists, can be
  # written to.
  folder=${path%/*}
  while [[ ! -e $folder ]]; do folder=${folder%/*}; done
  [[ -w ${folder:-/} ]] || fail "cannot write in ${folder:-/} (for $path); nothing was installed"
done
rm -rf "$trial"
cmake --install build/default "${install_args[@]}"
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

# compare exits 1 when the files differ: that is a count to show, not a failure.
differing() { { "$host" compare "$1" "$2" || (($? == 1)); } | awk '$1 == "differing" { print $2 }'; }
# The same sweep and the same preset (by its label in presets.ttl) through
# the installed LV2 bundle.
lv2_text=""
if ((has_lv2)); then
  "$host" info "$lv2_bundle" | sed -n '1,3p;/presets:/,$p'
  "$host" render "$lv2_bundle" "$input" "$out/demo-lv2-output.wav" \
    --automate "Cutoff=0s:150,${half}s:12000,${seconds}s:150"
  "$host" render "$lv2_bundle" "$input" "$out/demo-lv2-warm-tape.wav" --preset "Warm Tape"
  lv2_text="
  LV2 output:       $out/demo-lv2-output.wav  ($(differing "$out/demo-output.wav" "$out/demo-lv2-output.wav") samples differ from the VST 3 render)
  LV2 with preset:  $out/demo-lv2-warm-tape.wav  (\"Warm Tape\"; $(differing "$out/demo-warm-tape.wav" "$out/demo-lv2-warm-tape.wav") samples differ from the VST 3 render)"
fi
# The same preset through the installed CLAP module, by the name its
# preset-discovery factory reports, loaded by its load key. (A CLAP host
# moves automation linearly in Hz, not through the octaves, so the sweep
# would be another curve.)
"$host" info "$clap" | sed -n '/presets:/,/activates/p' | sed '$d'
"$host" render "$clap" "$input" "$out/demo-clap-warm-tape.wav" --preset "Warm Tape"
clap_text="
  CLAP with preset: $out/demo-clap-warm-tape.wav  (\"Warm Tape\"; $(differing "$out/demo-warm-tape.wav" "$out/demo-clap-warm-tape.wav") samples differ from the VST 3 render)"

cat <<TEXT
== done
  installed VST 3:  $bundle
  installed LV2:    $( ((has_lv2)) && echo "$lv2_bundle" || echo "none (this build makes no LV2 bundle)")
  installed CLAP:   $clap
  factory presets:  $presets  ($(cd "$presets" && ls *.vstpreset | wc -l) .vstpreset files)
  input:            $input
  output:           $out/demo-output.wav  (Cutoff swept 150 Hz -> 12 kHz -> 150 Hz)
  with a preset:    $out/demo-warm-tape.wav  (the "Warm Tape" preset)
  plug-in state:    $out/demo-state.bin
  response plot:    $out/response.svg  (data: $out/response.csv)${lv2_text}${clap_text}
TEXT

#!/usr/bin/env bash
# The LV2 bundle of the default build (10-build-and-test.sh) as LV2 hosts and
# tools see it: the module's exports and libraries; the Turtle written again
# gives the same bytes; Debian's sord_validate finds no error and gives no
# warning against lv2-dev's schemas; lilv lists both plug-ins (mono and
# stereo), their ports, presets and summaries, without a warning, and the
# stereo one's ports in their stereo groups; lilv's lv2apply renders the
# same bits as plughost through the VST 3 module and through the LV2 bundle,
# and through the stereo plug-in a stereo file whose every channel is the
# mono plug-in's render of it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
build=$root/build/default
bundle=$build/hv_example_fx_lp1.lv2
uri=https://www.kelvaron.example/plugins/hv_example_fx_lp1
stereo_uri=${uri}_stereo
[[ -d "$bundle" ]] || { echo "lv2: no $bundle (run 10-build-and-test first)" >&2; exit 1; }

bash tools/check-lv2-module.sh "$bundle/hv_example_fx_lp1.so"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The same tables give the same bytes, run after run.
for run in 1 2; do
  mkdir "$scratch/ttl$run"
  "$build/src/lv2/hv_lv2ttl" "$scratch/ttl$run" hv_example_fx_lp1.so
  for file in manifest.ttl hv_example_fx_lp1.ttl hv_example_fx_lp1_stereo.ttl presets.ttl; do
    cmp "$scratch/ttl$run/$file" "$bundle/$file" || { echo "lv2: $file is not reproduced" >&2; exit 1; }
  done
done
echo "lv2: the Turtle is reproduced byte for byte"

# The schemas are lv2-dev's own files (not whatever else /usr/lib/lv2 holds).
mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$')
# Its one line is the count: anything else is an error or a warning.
validation=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1 || true)
if ! grep -qx 'Found 0 errors among [0-9]* files (checked [0-9]* restrictions)' <<<"$validation" ||
    [[ $(grep -c . <<<"$validation") != 1 ]]; then
  echo "$validation" >&2
  echo "lv2: sord_validate reports errors or warnings" >&2
  exit 1
fi
echo "lv2: sord_validate: $(grep '^Found' <<<"$validation")"

# lilv over this bundle and lv2-dev's bundles (the schemas give the plug-in
# classes), linked into a folder of the stage's own: nothing else the machine
# has installed (another version of the plug-in, a preset saved for it) may
# stand in for what is tested.
mkdir "$scratch/path"
ln -s "$bundle" "$scratch/path/"
mapfile -t schema_bundles < <(dpkg -L lv2-dev | grep '/[^/]*\.lv2$')
((${#schema_bundles[@]})) || { echo "lv2: dpkg -L lv2-dev lists no bundle" >&2; exit 1; }
ln -s "${schema_bundles[@]}" "$scratch/path/"
export LV2_PATH=$scratch/path
# lilv writes its errors and warnings to standard error: there must be none.
quiet() {
  local tool=$1
  shift
  "$tool" "$@" 2>"$scratch/$tool.err" || { cat "$scratch/$tool.err" >&2; echo "lv2: $tool failed" >&2; exit 1; }
  [[ ! -s "$scratch/$tool.err" ]] || { cat "$scratch/$tool.err" >&2; echo "lv2: $tool warns" >&2; exit 1; }
}
quiet lv2ls >"$scratch/lv2ls.out"
for listed in "$uri" "$stereo_uri"; do
  grep -qxF "$listed" "$scratch/lv2ls.out" || { echo "lv2: lv2ls does not list $listed" >&2; exit 1; }
done
expect() {
  grep -qE "$1" <<<"$info" || { echo "$info" >&2; echo "lv2: lv2info shows no '$1'" >&2; exit 1; }
}
# The stereo plug-in: its name, its five ports, each audio port in the group
# of its direction with its channel designated, and the same presets.
quiet lv2info "$stereo_uri" >"$scratch/lv2info-stereo.out"
info=$(cat "$scratch/lv2info-stereo.out")
expect '^\s*Name:\s+Halvane 1st-order lowpass example \(stereo\)$'
for symbol in in_l out_l cutoff in_r out_r; do expect "^\s*Symbol:\s+$symbol$"; done
for group in in out; do
  for channel in left right; do
    grep -A1 -E "^\s*Group:\s+${stereo_uri}#$group$" <<<"$info" |
      grep -qE "^\s*Designation:\s+http://lv2plug.in/ns/ext/port-groups#$channel$" ||
      { echo "$info" >&2; echo "lv2: no $channel port in the stereo plug-in's group $group" >&2; exit 1; }
  done
done
stereo_info=$info
quiet lv2info "$uri" >"$scratch/lv2info.out"
info=$(cat "$scratch/lv2info.out")
expect '^\s*Name:\s+Halvane 1st-order lowpass example$'
expect '^\s*Class:\s+Lowpass Filter Plugin$'
expect '^\s*Author:\s+Kelvaron$'
expect 'Optional Features:\s+http://lv2plug.in/ns/lv2core#hardRTCapable'
for symbol in in out cutoff; do expect "^\s*Symbol:\s+$symbol$"; done
expect '^\s*Minimum:\s+20\.0+$'
expect '^\s*Maximum:\s+20000\.0+$'
expect '^\s*Default:\s+1000\.0+$'
mapfile -t names < <("$build/tools/factorypresets/hv_factorypresets" | cut -f1)
((${#names[@]} > 0)) || { echo "lv2: hv_factorypresets lists no preset" >&2; exit 1; }
for name in "${names[@]}"; do expect "^\s+$name$"; done
mono_info=$info
info=$stereo_info
for name in "${names[@]}"; do expect "^\s+$name$"; done
info=$mono_info
echo "lv2: lilv lists both plug-ins (3 ports; 5 in two stereo groups) and ${#names[@]} presets each, without a warning"
# The summary and description lilv reads, as lv2info writes the plug-in's
# Turtle (Debian 12's lv2info lists neither): the core's texts, and a
# comment on the control.
quiet lv2info -p "$scratch/described.ttl" "$uri" >/dev/null
summary=$(sed -n 's/^#define dataProductDescription "\(.*\)"$/\1/p' src/plugin/description.h)
[[ -n $summary ]] || { echo "lv2: no dataProductDescription in src/plugin/description.h" >&2; exit 1; }
info=$(cat "$scratch/described.ttl")
expect "^\s*doap:shortdesc \"$summary\" ;$"
# The plug-in's description one tab in, the control's two (the texts
# themselves the Turtle test compares with the core's).
expect $'^\trdfs:comment "[^"]+"'
expect $'^\t\trdfs:comment "[^"]+"'
echo "lv2: lv2info -p gives the summary \"$summary\", the description and the control's comment"

# lv2apply (one sample per run) against plughost (blocks of 512), through
# either bundle.
host=$build/tools/host/plughost
compared=0
for rate in 44100 48000 96000; do
  "$host" generate "$scratch/in.wav" --rate "$rate" --seconds 0.5 --signal demo
  for cutoff in 20 200 1000 5000 20000; do
    lv2apply -i "$scratch/in.wav" -o "$scratch/lv2.wav" -c cutoff "$cutoff" "$uri" >/dev/null
    "$host" render "$build/hv_example_fx_lp1.vst3" "$scratch/in.wav" "$scratch/vst3.wav" --set "Cutoff=$cutoff"
    "$host" render "$bundle" "$scratch/in.wav" "$scratch/plughost-lv2.wav" --set "Cutoff=$cutoff"
    for ours in vst3 plughost-lv2; do
      # compare exits 0 only when every sample and the length agree.
      if ! result=$("$host" compare "$scratch/$ours.wav" "$scratch/lv2.wav" --max-lag 0); then
        echo "$result" >&2
        echo "lv2: lv2apply differs from plughost's $ours render at $cutoff Hz, $rate Hz" >&2
        exit 1
      fi
    done
    compared=$((compared + 1))
  done
done
echo "lv2: lv2apply renders the bits of plughost through either bundle ($compared renders)"

# lv2apply through the stereo plug-in: a stereo file (its right channel the
# left's signal backwards), each channel the bits of plughost's render of
# that channel through the mono plug-in.
compared=0
"$host" generate "$scratch/stereo.wav" --rate 48000 --seconds 0.5 --signal demo --channels 2
for cutoff in 20 200 1000 5000 20000; do
  lv2apply -i "$scratch/stereo.wav" -o "$scratch/lv2-stereo.wav" -c cutoff "$cutoff" "$stereo_uri" >/dev/null
  for channel in 1 2; do
    "$host" render "$bundle" "$scratch/stereo.wav" "$scratch/mono.wav" --set "Cutoff=$cutoff" --channel "$channel" \
      2>/dev/null
    if ! result=$("$host" compare "$scratch/lv2-stereo.wav" "$scratch/mono.wav" --channel "$channel" --max-lag 0); then
      echo "$result" >&2
      echo "lv2: lv2apply's stereo render differs from the mono plug-in's in channel $channel at $cutoff Hz" >&2
      exit 1
    fi
  done
  compared=$((compared + 1))
done
echo "lv2: lv2apply renders a stereo file through the stereo plug-in, each channel the mono plug-in's bits ($compared cutoffs)"

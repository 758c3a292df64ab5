#!/usr/bin/env bash
# A real DAW: Ardour 7 (headless) scans the merged VST 3 bundle (every
# platform's folder side by side, as shipped) and finds the x86-64 LV2
# bundle, puts each on a mono track after a Lua processor that makes white
# noise (tools/ardour/hv_test_noise.lua), and plays the tracks at two Cutoff
# values and with the factory preset "Warm Tape" loaded by Ardour itself,
# keeping what goes into each plug-in and what comes out
# (tools/ardour/hv_test_capture.lua). The stage passes when
#   - each of Ardour's outputs, of either format, equals bit for bit our own
#     host's render of that input through the VST 3 module with the same
#     Cutoff (vst3host render --set Cutoff=...) or the same preset
#     (--preset "bundle/presets/Warm Tape.vstpreset");
#   - the plug-in really filters there: the low Cutoff leaves far less of the
#     white noise than the high one, and both less than the input;
#   - a changed Cutoff changes Ardour's output.
# Bit-exact is possible because Ardour hands the plug-in the noise as it is
# and because the Cutoffs are chosen with normalized values that single
# precision holds exactly (0.25 and 0.625): Ardour keeps normalized
# parameter values as floats. Nothing is recorded or exported: Ardour 7.3's
# capture and export code race between threads and, on a busy machine, crash
# Ardour, with or without our plug-in.
#
# Ardour runs under gdb (tools/triage.sh). When it dies, every thread's stack
# is printed; a frame of our module or of our sources fails the stage at once,
# a crash wholly inside Ardour runs the session again (three tries at most),
# and so does an input that Ardour played almost silent. Everything else
# fails.
#
# HV_ARDOUR_BUNDLE=path tests another VST 3 bundle (e.g. a deliberately broken
# one), HV_ARDOUR_LV2_BUNDLE another LV2 bundle, HV_ARDOUR_PLUGIN the name
# both have in Ardour's scan, HV_ARDOUR_KEEP=1 keeps the work folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

ardour_lib=/usr/lib/ardour7
for tool in "$ardour_lib/luasession" "$ardour_lib/ardour-vst3-scanner" gdb; do
  command -v "$tool" >/dev/null || { echo "$tool is missing; tools/packages.txt lists its package"; exit 1; }
done

# By default Ardour gets the bundle a vendor ships, every platform's folder
# in it (tools/build-all.sh); it opens Contents/x86_64-linux.
if [[ -z "${HV_ARDOUR_BUNDLE:-}" ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target vst3host >/dev/null
  bash tools/build-all.sh >/dev/null
fi
bundle=$(cd "${HV_ARDOUR_BUNDLE:-build/all/hv_example_fx_lp1.vst3}" && pwd)
lv2_bundle=$(cd "${HV_ARDOUR_LV2_BUNDLE:-build/all/lv2/x86_64-linux/hv_example_fx_lp1.lv2}" && pwd)
plugin=${HV_ARDOUR_PLUGIN:-Halvane 1st-order lowpass example}
host=${HV_HOST:-$root/build/default/tools/host/vst3host}
[[ -x "$host" ]] || cmake --build --preset default --target vst3host >/dev/null

work=$(mktemp -d /tmp/hv-ardour.XXXXXX)
if [[ -n "${HV_ARDOUR_KEEP:-}" ]]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

# Ardour's configuration, cache, plug-in paths and the home folder where it
# looks for VST 3 presets (~/.vst3 among its VST 3 folders) stay inside the
# work folder. What the machine has installed cannot stand in for the bundles:
# LV2_PATH is the whole of lilv's search path, and Ardour adds
# /usr/local/lib/vst3 and /usr/lib/vst3 to VST3_PATH but, headless, takes a
# VST 3 plug-in only from its scan cache, which holds the scan below alone.
# LADSPA modules it loads into its own process from the system's folders
# whatever LADSPA_PATH says (see hide_system_plugins below).
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache VST3_PATH=$work/vst3 LV2_PATH=$work/lv2
vst3_presets="$HOME/.vst3/presets/Kelvaron/$plugin"
mkdir -p "$VST3_PATH" "$LV2_PATH" "$vst3_presets" "$work/out"
cp -R "$lv2_bundle" "$LV2_PATH/"
cp bundle/presets/*.vstpreset "$vst3_presets/"

# Headless Ardour reads only its scan cache, and trusts an entry only when the
# module is older than the cache file in whole seconds: the copy is back-dated.
cp -R "$bundle" "$VST3_PATH/"
find "$VST3_PATH" -exec touch -h -d '-2 minutes' {} +
LD_LIBRARY_PATH=$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "$ardour_lib/ardour-vst3-scanner" -q -f "$VST3_PATH/$(basename "$bundle")"
grep -rqs "name=\"$plugin\"" "$XDG_CACHE_HOME/ardour7/vst" ||
  { echo "Ardour's scanner did not record '$plugin'"; exit 1; }

# Cutoffs at normalized 0.25 and 0.625 of the 20 Hz .. 20 kHz log range.
low=$(awk 'BEGIN { printf "%.17g", 20 * exp(0.25 * log(1000)) }')
high=$(awk 'BEGIN { printf "%.17g", 20 * exp(0.625 * log(1000)) }')

# Ardour's own wrapper (ardour7-lua) only sets these and starts luasession;
# here gdb starts luasession.
luasession=("LD_LIBRARY_PATH=$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ARDOUR_DATA_PATH=/usr/share/ardour7
  ARDOUR_CONFIG_PATH=/etc/ardour7 "ARDOUR_DLL_PATH=$ardour_lib" "VAMP_PATH=$ardour_lib/vamp" "$ardour_lib/luasession")
mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts"
cp tools/ardour/hv_test_noise.lua tools/ardour/hv_test_capture.lua "$XDG_CONFIG_HOME/ardour7/scripts/"

# Ardour looks in these folders whatever the variables say, and loads every
# LADSPA module there into its own process: one that crashes would fail the
# stage. Where a mount namespace of its own is allowed (root, or user
# namespaces), luasession sees each of them empty.
system_plugins=()
for dir in /usr/local/lib64/ladspa /usr/local/lib/ladspa /usr/lib64/ladspa /usr/lib/ladspa \
    /usr/local/lib/vst3 /usr/lib/vst3 /usr/local/lib64/lxvst /usr/local/lib/lxvst /usr/lib64/lxvst \
    /usr/lib/lxvst /usr/local/lib64/linux_vst /usr/local/lib/linux_vst /usr/lib64/linux_vst /usr/lib/linux_vst \
    /usr/lib/vst /usr/local/lib/vst /usr/local/lib/lv2 /usr/lib/lv2; do
  [[ -d $dir ]] && system_plugins+=("$dir")
done
mkdir -p "$work/empty"
hide_system_plugins=()
for namespace in "unshare -m" "unshare -rm"; do
  # shellcheck disable=SC2016
  hide=($namespace --propagation private bash -c \
    'empty=$1; shift; while [[ $1 != -- ]]; do mount --bind "$empty" "$1" || exit 1; shift; done; shift; exec "$@"' \
    _ "$work/empty" "${system_plugins[@]}" --)
  if "${hide[@]}" true 2>/dev/null; then hide_system_plugins=("${hide[@]}"); break; fi
done
((${#hide_system_plugins[@]})) ||
  echo "ardour: no mount namespace here: Ardour sees the plug-ins of ${system_plugins[*]}"

# Marks of our code in a stack: the module's file name and our source folder.
module_name=$(basename "$bundle" .vst3)

# One session: Ardour plays the noise through both plug-ins, then the checks.
# Returns $hv_not_ours when Ardour failed by no fault of ours, so that
# hv_tries runs it again.
preset="Warm Tape"
steps=("$low" "$high" "preset=$preset")
session() {
  rm -rf "$work/session" "$work/out" "$work"/ours*.wav
  mkdir -p "$work/out"
  "${hide_system_plugins[@]}" timeout -k 10 150 bash -c 'source "$1"; shift; hv_under_gdb "$@"' _ tools/triage.sh "$work/ardour.log" \
    "$module_name" "$root/src/" -- "${luasession[@]}" "$root/tools/ardour/play_through_plugin.lua" \
    "$work/session" "$work/out" 1.5 "VST3=$plugin" "LV2=$plugin" play "${steps[@]}"
  local status=$?
  if ((status != 0)); then
    ((status == hv_not_ours)) && return "$hv_not_ours"
    ((status == hv_ours)) && return 1
    echo "Ardour failed (status $status):"
    grep -v '^MIDI\|^MTC' "$work/ardour.log" | tail -20
    return 1
  fi

  local failed=0 i format input rms_in ours result frames differing unpaired maxdiff what
  local -A rms
  for i in 1 2 3; do
    input=$work/out/VST3-$i-input.wav
    rms_in=$(report "$input" "$input" | field rms_a)
    if ! awk "BEGIN { exit !($rms_in > 0.1) }"; then
      echo "Ardour played an almost silent input (RMS $rms_in) into the plug-in: Ardour's fault, not ours"
      return "$hv_not_ours"
    fi
    ours=$work/ours$i.wav
    if ((i < 3)); then
      what=$(printf 'Cutoff %.2f Hz' "${steps[i - 1]}")
      "$host" render "$bundle" "$input" "$ours" --set "Cutoff=${steps[i - 1]}" --block 512 2>/dev/null
    else
      what="preset \"$preset\""
      "$host" render "$bundle" "$input" "$ours" --preset "bundle/presets/$preset.vstpreset" --block 512 2>/dev/null
    fi || { echo "vst3host render failed"; return 1; }
    for format in VST3 LV2; do
      result=$(report "$input" "$work/out/$format-$i-input.wav")
      differing=$(echo "$result" | field differing)
      unpaired=$(echo "$result" | unpaired)
      check "$format, $what: the plug-in got the same noise as the VST 3 one" "$differing == 0 && $unpaired == 0" ||
        failed=1
      result=$(report "$work/out/$format-$i.wav" "$ours")
      frames=$(echo "$result" | field compared)
      differing=$(echo "$result" | field differing)
      unpaired=$(echo "$result" | unpaired)
      maxdiff=$(echo "$result" | field max_abs_diff)
      rms[$format$i]=$(echo "$result" | field rms_a)
      check "$format, $what: $frames samples, $differing differ from our render (largest difference $maxdiff), $unpaired unpaired" \
        "$frames > 24000 && $differing == 0 && $unpaired == 0" || failed=1
    done
  done
  printf 'RMS: input %s, Cutoff low %s, Cutoff high %s\n' "$rms_in" "${rms[VST31]}" "${rms[VST32]}"
  check "the low Cutoff leaves under a third of the high one's noise" "${rms[VST31]} < ${rms[VST32]} / 3" || failed=1
  check "the high Cutoff leaves under half of the input's noise" "${rms[VST32]} < $rms_in / 2" || failed=1
  local changed
  changed=$(report "$work/out/VST3-1.wav" "$work/out/VST3-2.wav" | field max_abs_diff)
  check "a changed Cutoff changes Ardour's output (largest difference $changed)" "$changed > 0.01" || failed=1
  return $failed
}

field() { awk -v k="$1" '$1 == k { print $2 }'; }
# plughost compare's report; its exit 1 (the files differ) is a report like
# any other here, the fields say what differs; 2 (trouble) fails.
report() { "$host" compare "$@" || (($? == 1)); }
# The frames of either file that the report's comparison left without a partner.
unpaired() { awk '$1 == "unpaired" { print $2 + $3 }'; }
check() { if awk "BEGIN { exit !($2) }"; then echo "  ok   $1"; else echo "  FAIL $1"; return 1; fi; }

source tools/triage.sh
hv_tries 3 session

#!/usr/bin/env bash
# A real DAW: Ardour 7 (headless) scans the merged bundle (every platform's
# folder side by side, as shipped), records noise into a mono track that
# carries the plug-in, and exports it at two Cutoff values and with the
# plug-in deactivated (the exact input). The stage passes when
#   - each of Ardour's exports equals, bit for bit, our own host's render of
#     that input with the same Cutoff (vst3host render --set Cutoff=...);
#   - the plug-in really filters there: the low Cutoff leaves far less of the
#     white noise than the high one, and both less than the input;
#   - a changed Cutoff changes Ardour's output.
# Bit-exact is possible because Ardour's path is transparent here (a mono
# track into the master's left channel, unity gains, no fades, 32-bit float
# WAV export) and because the Cutoffs are chosen with normalized values that
# single precision holds exactly (0.25 and 0.625): Ardour keeps normalized
# parameter values as floats.
#
# HV_ARDOUR_BUNDLE=path tests another bundle (e.g. a deliberately broken one),
# HV_ARDOUR_PLUGIN its scanned name, HV_ARDOUR_KEEP=1 keeps the work folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

ardour_lib=/usr/lib/ardour7
for tool in ardour7-lua "$ardour_lib/ardour-vst3-scanner"; do
  command -v "$tool" >/dev/null || { echo "Ardour 7 is missing ($tool); tools/packages.txt lists it"; exit 1; }
done

# By default Ardour gets the bundle a vendor ships, every platform's folder
# in it (tools/build-all.sh); it opens Contents/x86_64-linux.
if [[ -z "${HV_ARDOUR_BUNDLE:-}" ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default --target vst3host >/dev/null
  bash tools/build-all.sh >/dev/null
fi
bundle=$(cd "${HV_ARDOUR_BUNDLE:-build/all/hv_example_fx_lp1.vst3}" && pwd)
plugin=${HV_ARDOUR_PLUGIN:-Halvane 1st-order lowpass example}
host=${HV_HOST:-$root/build/default/tools/host/vst3host}
[[ -x "$host" ]] || cmake --build --preset default --target vst3host >/dev/null

work=$(mktemp -d /tmp/hv-ardour.XXXXXX)
if [[ -n "${HV_ARDOUR_KEEP:-}" ]]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi

# Ardour's configuration, cache and plug-in path stay inside the work folder.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache VST3_PATH=$work/vst3
mkdir -p "$VST3_PATH" "$XDG_CONFIG_HOME/ardour7/export" "$work/out"

# Headless Ardour reads only its scan cache, and trusts an entry only when the
# module is older than the cache file in whole seconds: the copy is back-dated.
cp -R "$bundle" "$VST3_PATH/"
find "$VST3_PATH" -exec touch -h -d '-2 minutes' {} +
LD_LIBRARY_PATH=$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "$ardour_lib/ardour-vst3-scanner" -q -f "$VST3_PATH/$(basename "$bundle")"
grep -rqs "name=\"$plugin\"" "$XDG_CACHE_HOME/ardour7/vst" ||
  { echo "Ardour's scanner did not record '$plugin'"; exit 1; }

# Export preset: Ardour's own 32-bit float WAV format, no normalizing or dither.
preset=7d2c5b8e-1f4a-4e63-9c1d-3a6e8b2f4c70
cat > "$XDG_CONFIG_HOME/ardour7/export/hv-float.preset" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset" name="hv 32-bit float WAV">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
XML

# Cutoffs at normalized 0.25 and 0.625 of the 20 Hz .. 20 kHz log range.
low=$(awk 'BEGIN { printf "%.17g", 20 * exp(0.25 * log(1000)) }')
high=$(awk 'BEGIN { printf "%.17g", 20 * exp(0.625 * log(1000)) }')

timeout 150 ardour7-lua "$root/tools/ardour/export_through_plugin.lua" \
  "$work/session" "$work/out" "$plugin" "$preset" 1.5 "$low" "$high" >"$work/ardour.log" 2>&1 ||
  { echo "Ardour failed:"; grep -v '^MIDI\|^MTC' "$work/ardour.log" | tail -20; exit 1; }

find_wav() { local f; f=$(find "$work/out/$1" -name '*.wav' | head -1); [[ -n "$f" ]] || { echo "no export $1"; exit 1; }; echo "$f"; }
input=$(find_wav input)
field() { awk -v k="$1" '$1 == k { print $2 }'; }

failed=0
check() { if awk "BEGIN { exit !($2) }"; then echo "  ok   $1"; else echo "  FAIL $1"; failed=1; fi; }

declare -A rms
for i in 1 2; do
  hz=$([[ $i == 1 ]] && echo "$low" || echo "$high")
  ardour_out=$(find_wav "cut$i")
  ours=$work/ours$i.wav
  "$host" render "$bundle" "$input" "$ours" --set "Cutoff=$hz" --block 512 2>/dev/null
  report=$("$host" compare "$ardour_out" "$ours")
  frames=$(echo "$report" | field compared)
  differing=$(echo "$report" | field differing)
  maxdiff=$(echo "$report" | field max_abs_diff)
  rms[$i]=$(echo "$report" | field rms_a)
  printf 'Cutoff %.2f Hz: %s samples, %s differ from our render (largest difference %s)\n' "$hz" "$frames" "$differing" "$maxdiff"
  check "Ardour's export equals our render, bit for bit" "$frames > 24000 && $differing == 0"
done
rms_in=$("$host" compare "$input" "$input" | field rms_a)
printf 'RMS: input %s, Cutoff low %s, Cutoff high %s\n' "$rms_in" "${rms[1]}" "${rms[2]}"
check "the low Cutoff leaves under a third of the high one's noise" "${rms[1]} < ${rms[2]} / 3"
check "the high Cutoff leaves under half of the input's noise" "${rms[2]} < $rms_in / 2"
changed=$("$host" compare "$(find_wav cut1)" "$(find_wav cut2)" | field max_abs_diff)
check "a changed Cutoff changes Ardour's output (largest difference $changed)" "$changed > 0.01"
exit $failed

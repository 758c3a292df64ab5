#!/usr/bin/env bash
# The lived-in machine: plug-in folders given to plughost as users give them
# (VST3_PATH, LV2_PATH with /usr/lib/lv2, CLAP_PATH) holding our bundles, a
# bad module of every fault in each format whose code a scan loads (crash at
# load, crash in the factory, hang, standard output, leak), LV2 bundles whose
# module would crash, and the real plug-ins of Debian's packages
# (tools/packages.txt: x42, Calf, LSP, ZAM...). `plughost find` lists ours in
# every format and every plug-in lilv knows in /usr/lib/lv2, names each bad
# module with its fault, keeps its standard output to the list, and
# finishes: in the release build and under AddressSanitizer, with no
# sanitizer report. Builds what it needs in build/default and build/asan.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))

for pkg in x42-plugins calf-plugins lsp-plugins-lv2 zam-plugins; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
    { echo "lived-in: $pkg is not installed (tools/deps.sh installs it)" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "lived-in: $*" >&2; failures=$((failures + 1)); }

name="Halvane 1st-order lowpass example"
faults=(
  "vst3/crash-at-load.vst3|crashed while scanning: SIGSEGV"
  "vst3/crash-in-factory.vst3|crashed while scanning: SIGSEGV"
  "vst3/hang.vst3|no answer in 10 s"
  "vst3/print.vst3|wrote to its standard output while scanning"
  "vst3/leak.vst3|leaked [0-9]* bytes while scanning"
  "clap/crash-at-load.clap|crashed while scanning: SIGSEGV"
  "clap/crash-in-factory.clap|crashed while scanning: SIGSEGV"
  "clap/hang.clap|no answer in 10 s"
  "clap/print.clap|wrote to its standard output while scanning"
  "clap/leak.clap|leaked [0-9]* bytes while scanning"
  "lv2/dynamic-manifest.lv2|its manifest.ttl names a dynamic manifest"
)
# Every plug-in lilv itself finds in the system folder, by its own listing.
lilv_count=$(LV2_PATH=/usr/lib/lv2 lv2ls | wc -l)

scan() {
  local preset=$1 build=$root/build/$1
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j"$jobs" --target hv_host_tests >/dev/null
  local host=$build/tools/host/plughost bad=$build/tests/tools/bad_modules
  local here=$scratch/$preset
  mkdir -p "$here/home" "$here/vst3" "$here/lv2" "$here/clap" "$here/reports"
  cp -R "$build/hv_example_fx_lp1.vst3" "$bad"/vst3/*.vst3 "$here/vst3/"
  cp -R "$build/hv_example_fx_lp1.lv2" "$bad"/lv2/*.lv2 "$here/lv2/"
  cp "$build/hv_example_fx_lp1.clap" "$bad"/clap/*.clap "$here/clap/"

  local status=0
  env HOME="$here/home" VST3_PATH="$here/vst3:/usr/lib/vst3" LV2_PATH="$here/lv2:/usr/lib/lv2" \
    CLAP_PATH="$here/clap" ASAN_OPTIONS="detect_leaks=1:log_path=$here/reports/asan" \
    UBSAN_OPTIONS="print_stacktrace=1:log_path=$here/reports/ubsan" \
    timeout 300 "$host" find >"$here/out" 2>"$here/err" || status=$?
  ((status == 0)) || fail "$preset: find ended with status $status"
  # The hung modules started processes of their own: they end with them.
  # (Killed, they may take a moment to be gone.)
  local tries
  for ((tries = 0; tries < 50; tries++)); do
    pgrep -f "$here/(vst3|clap)/hang" >/dev/null || break
    sleep 0.1
  done
  if pgrep -f "$here/(vst3|clap)/hang" >/dev/null; then
    fail "$preset: processes of the hung modules outlive find: $(pgrep -af "$here/(vst3|clap)/hang" | head -3)"
    kill -KILL $(pgrep -f "$here/(vst3|clap)/hang") 2>/dev/null || true
  fi

  local format path
  for format in "VST 3|vst3/hv_example_fx_lp1.vst3" "LV2|lv2/hv_example_fx_lp1.lv2" "CLAP|clap/hv_example_fx_lp1.clap"; do
    path=$here/${format#*|}
    grep -qxF "${format%%|*}	$name	$path" "$here/out" || fail "$preset: ours is not listed as ${format%%|*}: $path"
  done
  local entry
  for entry in "${faults[@]}"; do
    path=$here/${entry%%|*}
    grep -q "^plughost: $path: ${entry#*|}" "$here/err" || fail "$preset: $path is not named with '${entry#*|}'"
  done
  grep -qxF "LV2	Crashing Pair Alpha	$here/lv2/crashing-pair.lv2" "$here/out" &&
    grep -qxF "LV2	Crashing Pair Beta	$here/lv2/crashing-pair.lv2" "$here/out" ||
    fail "$preset: the two plug-ins of crashing-pair.lv2 are not both listed"
  local listed calf
  listed=$(grep -c "^LV2	.*	/usr/lib/lv2/" "$here/out" || true)
  ((listed == lilv_count)) || fail "$preset: $listed LV2 plug-ins listed from /usr/lib/lv2, lilv knows $lilv_count"
  calf=$(grep -c "^LV2	Calf .*	/usr/lib/lv2/calf.lv2$" "$here/out" || true)
  ((calf > 1)) || fail "$preset: $calf Calf plug-ins listed from calf.lv2"
  for vendor in "^LV2	x42" "^LV2	LSP " "^LV2	.*	/usr/lib/lv2/Za" "^VST 3	.*	/usr/lib/vst3/Zam" "^CLAP	.*	/usr/lib/clap/Zam"; do
    grep -q "$vendor" "$here/out" || fail "$preset: nothing matches '$vendor' in the list"
  done
  # Standard output is the list alone: format, name, path.
  local stray
  stray=$(grep -v -E '^(VST 3|LV2|CLAP)	[^	]+	/[^	]*$' "$here/out" || true)
  [[ -z $stray ]] || fail "$preset: standard output holds more than the list: $(head -3 <<<"$stray")"
  # Every line of standard error is plughost's.
  stray=$(grep -v '^plughost: ' "$here/err" || true)
  [[ -z $stray ]] || fail "$preset: standard error holds what is not plughost's: $(head -3 <<<"$stray")"
  local report
  for report in "$here/reports"/*; do
    [[ -e $report ]] || continue
    echo "--- sanitizer report $report"
    head -40 "$report"
    fail "$preset: a sanitizer report"
  done
  echo "lived-in: $preset: $(wc -l <"$here/out") plug-ins listed ($(grep -c '^LV2' "$here/out") LV2, $calf of them Calf's), $(grep -c '^plughost: .*: ' "$here/err" || true) faults named on standard error"
}

scan default
scan asan
((failures == 0)) || { echo "lived-in: $failures failures" >&2; exit 1; }
echo "lived-in: every format lists ours, every bad module is named with its fault"

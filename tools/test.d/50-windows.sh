#!/usr/bin/env bash
# The Windows x64 DLL, cross-built with MinGW-w64: its export and import
# tables are checked, then the host-level tests built for Windows load it
# under Wine (headless, in a private prefix under build/) and drive it
# through its interface tables.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"

export WINEPREFIX=$root/build/wine/prefix
# Quiet, but the loader's own start-up errors stay: a program that Wine never
# started then says why (see tools/triage.sh).
export WINEDEBUG=-all,err+virtual,err+module
unset DISPLAY WAYLAND_DISPLAY

# The build already runs the test programs (to list their tests), so Wine
# is made ready first: the prefix is created once, then one wineserver,
# started before any test and kept until the stage ends, serves them all.
# (A server that a program starts gets -p0 from Debian's wrapper and leaves
# after every program, and a -p given to a running server is ignored: each
# gap between two tests would restart it, and a program starting just as it
# leaves fails.)
tools/wine-run.sh cmd /c exit 0 >/dev/null 2>&1 || { echo "windows: Wine does not start" >&2; exit 1; }
server=
for candidate in /usr/lib/wine/wineserver64 /usr/lib/x86_64-linux-gnu/wine/wineserver64 "$(command -v wineserver || true)"; do
  [[ -n "$candidate" && -x "$candidate" ]] && { server=$candidate; break; }
done
[[ -n "$server" ]] || { echo "windows: no wineserver" >&2; exit 1; }
"$server" -w
"$server" -p </dev/null >/dev/null 2>&1 || { echo "windows: the wineserver does not start" >&2; exit 1; }
trap '"$server" -k 2>/dev/null || true' EXIT
# Wine's own background programs (services.exe and the rest) live as long
# as that server, with the files of the program that started them: they
# are started here, on /dev/null, not by a test whose output ctest reads to
# its end.
tools/wine-run.sh cmd /c exit 0 </dev/null >/dev/null 2>&1 || { echo "windows: Wine does not start" >&2; exit 1; }

cmake --preset windows >/dev/null
cmake --build --preset windows

bundle=$root/build/windows/hv_example_fx_lp1.vst3
dll=$bundle/Contents/x86_64-win/hv_example_fx_lp1.vst3
failures=0
fail() { echo "windows: $*" >&2; failures=$((failures + 1)); }

# Export and import tables.
[[ -f $dll ]] || { echo "windows: no $dll" >&2; exit 1; }
[[ -d $bundle/Contents/Resources ]] || fail "no Contents/Resources in the bundle"
objdump=x86_64-w64-mingw32-objdump
table=$("$objdump" -p "$dll")
grep -q 'file format pei-x86-64' <<<"$table" || fail "not a PE32+ x86-64 file"
sed -n '/^Characteristics/,/^$/p' <<<"$table" | grep -qx $'\tDLL' || fail "not marked as a DLL"
export_name=$(awk '/^The Export Tables/ { e = 1 } e && $1 == "Name" { print $NF; exit }' <<<"$table")
[[ "$export_name" == hv_example_fx_lp1.vst3 ]] || fail "export directory names '$export_name'"
exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | awk '/^\t\[/ { print $NF }' | LC_ALL=C sort)
[[ "$exports" == $'DllMain\nGetPluginFactory' ]] || fail "exports: $(echo $exports)"
imports=$(awk '/DLL Name:/ { print $NF }' <<<"$table" | LC_ALL=C sort)
[[ "$imports" == $'KERNEL32.dll\nmsvcrt.dll' ]] || fail "imports: $(echo $imports)"
echo "windows: export directory $export_name: $(echo $exports)"
echo "windows: imports $(echo $imports)"

# Every build of the bundle writes moduleinfo.json, one of the module alone
# (as tools/build-all.sh makes it) too.
info=$bundle/Contents/Resources/moduleinfo.json
if [[ -s $info ]]; then
  saved=$root/build/windows/moduleinfo.json.before
  mv "$info" "$saved"
  cmake --build --preset windows --target hv_example_fx_lp1 >/dev/null
  cmp -s "$info" "$saved" || fail "a build of the module alone does not write the same moduleinfo.json"
  rm -f "$saved"
  echo "windows: moduleinfo.json written by a build of the module alone"
else
  fail "no $info"
fi
# The CLAP DLL of the same build: its exports and imports.
bash tools/check-clap-module.sh build/windows/hv_example_fx_lp1.clap || fail "the CLAP DLL (above)"
((failures == 0)) || exit 1


# The tests find the bundle through HV_BUNDLE, in Windows path form.
win_bundle="Z:${bundle//\//\\}"
source tools/triage.sh
HV_BUNDLE=$win_bundle hv_ctest build/windows --preset windows

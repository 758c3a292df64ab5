#!/usr/bin/env bash
# The Debian packages (tools/make-debs.sh, called by tools/build-all.sh), as
# a Linux user installs them:
# - made again from the same source, they are the same bytes, whatever the
#   umask, the times of the files they are made from and the folder the
#   source is in (a second build from nothing in a copy of it);
# - both provide lv2-plugin; lintian reports no error, no warning and no
#   hardening tag on either, and every module is built with the hardening
#   flags dpkg-buildflags gives;
# - the amd64 package installs with the README's line (taken from its
#   "Installing on Debian and Ubuntu" section), and then, with no path
#   variable set, lilv finds the LV2 plug-in with its presets, Ardour's scanner
#   records the VST 3 plug-in, the CLAP file is a CLAP module and the VST 3
#   presets are where VST 3 hosts look; purging it with the README's line
#   leaves none of its files;
# - the arm64 package holds AArch64 modules only, which pass the module
#   checks and, unpacked as they are, pass the host-level tests under
#   qemu-user (the render hash among them); the amd64 package's pass them
#   natively.
# The machine keeps nothing of it: the package is purged on any exit.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
unset LIBRARY_PATH

bash tools/build-all.sh >/dev/null
all=$root/build/all
package=hv-example-fx-lp1
amd64=$(ls "$all"/${package}_*_amd64.deb)
arm64=$(ls "$all"/${package}_*_arm64.deb)
work=$(mktemp -d /tmp/hv-debian.XXXXXX)
installed=0
cleanup() {
  if ((installed)); then
    dpkg --purge "$package" >/dev/null 2>&1 || echo "debian: could not purge $package" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Stopped from outside, it still purges: the signal ends the shell through
# exit, which runs the trap above.
trap 'exit 130' INT TERM HUP
failures=0
fail() { echo "debian: $*" >&2; failures=$((failures + 1)); }
machine() { readelf -h "$1" 2>/dev/null | awk -F: '/Machine:/ { gsub(/^ +/, "", $2); print $2 }'; }

echo "--- the same bytes again"
# Packed again under another umask, after every file it reads got a new time.
find "$all/hv_example_fx_lp1.vst3" "$all/lv2" "$all/clap" "$all/presets" -exec touch -h {} +
(umask 077 && bash tools/make-debs.sh "$work/again" >/dev/null)
for deb in "$amd64" "$arm64"; do
  cmp "$deb" "$work/again/$(basename "$deb")" || fail "$(basename "$deb") differs when packed again"
done
# Built again from nothing, from a copy of the source in another folder
# with new file times and without the history, the commit's time given as
# SOURCE_DATE_EPOCH as a package builder gives it.
copy=$work/source
mkdir -p "$copy"
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -C "$copy" -xf - --touch
  epoch=$(git log -1 --format=%ct)
else
  tar --exclude=./build -cf - . | tar -C "$copy" -xf - --touch
  epoch=$(find src bundle LICENSE -type f -printf '%T@\n' | sort -n | tail -1 | cut -d. -f1)
fi
(cd "$copy" && umask 077 && SOURCE_DATE_EPOCH=$epoch bash tools/build-all.sh default aarch64-linux >"$work/rebuild.log" 2>&1) ||
  { cat "$work/rebuild.log"; fail "the copy of the source does not build"; }
for deb in "$amd64" "$arm64"; do
  cmp "$deb" "$copy/build/all/$(basename "$deb")" || fail "$(basename "$deb") differs when built again elsewhere"
done
rm -rf "$copy"
((failures == 0)) && echo "debian: $(basename "$amd64") $(sha256sum <"$amd64" | cut -c1-16), $(basename "$arm64") $(sha256sum <"$arm64" | cut -c1-16), the same packed twice and built twice"

echo "--- the control fields"
# Each package holds an LV2 bundle, so it provides the virtual package LV2
# hosts recommend.
for deb in "$amd64" "$arm64"; do
  provides=$(dpkg-deb -f "$deb" Provides)
  [[ $provides == lv2-plugin ]] || fail "$(basename "$deb") provides '$provides', not lv2-plugin"
done
echo "debian: both packages provide lv2-plugin"

echo "--- lintian"
# Every tag it finds is shown (info and pedantic ones too); errors and
# warnings fail.
# Its own status counts, not the filter's (which fails when lintian finds
# nothing at all).
lintian --fail-on error,warning -I -L +pedantic "$amd64" "$arm64" >"$work/lintian.log" 2>&1 ||
  fail "lintian reports an error or a warning"
tags=$(grep -v 'running with root privileges' "$work/lintian.log" || true)
[[ -n $tags ]] && echo "$tags" | sed 's/^/lintian: /'
echo "debian: lintian, $(grep -c '^E:' <<<"$tags" || true) errors, $(grep -c '^W:' <<<"$tags" || true) warnings"
# Its hardening tags fail whatever their level (hardening-no-fortify-functions
# is an information).
grep -q ' hardening-' <<<"$tags" && fail "lintian finds modules without Debian's hardening"

echo "--- Debian's hardening flags"
# Those dpkg-buildflags gives a package's build with all hardening on, for
# the CPU's Debian architecture, less those that are no hardening (the
# optimization, the debug information and the path map are the build's
# own). On arm64 the stack protector is left out (cmake/module_flags.cmake
# says why).
hardening_flags() {
  local arch=$1 kind=$2 word
  for word in $(DEB_HOST_ARCH=$arch DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$kind"); do
    case $word in
      -g | -O2 | -ffile-prefix-map=* | -fdebug-prefix-map=*) ;;
      -fstack-protector-strong) [[ $arch == arm64 ]] || echo "$word" ;;
      *) echo "$word" ;;
    esac
  done
}
# Every object of each packaged module is compiled with the compiler's, and
# the module linked with the linker's, as ninja runs them.
for build in amd64:build/default arm64:build/aarch64-linux; do
  arch=${build%%:*} dir=${build#*:}
  compile_flags=$(hardening_flags "$arch" CPPFLAGS; hardening_flags "$arch" CXXFLAGS)
  link_flags=$(hardening_flags "$arch" LDFLAGS)
  for target in hv_example_fx_lp1 hv_example_fx_lp1_lv2 hv_example_fx_lp1_clap; do
    commands=$(ninja -C "$dir" -t commands "$target")
    link=$(grep -E -- ' -shared .*-o ' <<<"$commands" | tail -1 || true)
    [[ -n $link ]] || { fail "no link command of $target in $dir"; continue; }
    for flag in $link_flags; do
      [[ " $link " == *" $flag "* ]] || fail "$target ($arch) is linked without $flag"
    done
    for object in $(tr ' ' '\n' <<<"$link" | grep '\.o$'); do
      compile=$(grep -F -- "-o $object " <<<"$commands" | head -1 || true)
      [[ -n $compile ]] || { fail "no command compiles $object ($arch)"; continue; }
      for flag in $compile_flags; do
        [[ " $compile " == *" $flag "* ]] || fail "$object ($arch) is compiled without $flag"
      done
    done
  done
  echo "debian: the $arch modules are built with $(echo $compile_flags $link_flags)"
done

echo "--- the arm64 package"
dpkg-deb -x "$arm64" "$work/arm64"
contents=$(dpkg-deb -c "$arm64" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }')
grep -q x86_64 <<<"$contents" && fail "the arm64 package holds an x86-64 folder: $(grep x86_64 <<<"$contents")"
elves=0
while IFS= read -r -d '' file; do
  readelf -h "$file" >/dev/null 2>&1 || continue
  elves=$((elves + 1))
  [[ "$(machine "$file")" == AArch64 ]] || fail "${file#"$work/arm64"} is built for '$(machine "$file")'"
done < <(find "$work/arm64" -type f -print0)
((elves == 3)) || fail "the arm64 package holds $elves ELF files, not the 3 modules"
a=$work/arm64/usr/lib
HV_MODULE_FILE=$a/vst3/hv_example_fx_lp1.vst3/Contents/aarch64-linux/hv_example_fx_lp1.so \
  HV_CLAP_FILE=$a/clap/hv_example_fx_lp1.clap bash tools/test.d/30-module-symbols.sh || fail "the arm64 modules' checks"
bash tools/check-lv2-module.sh "$a/lv2/hv_example_fx_lp1.lv2/hv_example_fx_lp1.so" || fail "the arm64 LV2 module's checks"
echo "debian: the arm64 package's host-level tests under qemu-user, loading its unpacked files"
cmake --build --preset aarch64-linux >/dev/null
source tools/triage.sh
HV_BUNDLE=$a/vst3/hv_example_fx_lp1.vst3 HV_LV2_BUNDLE=$a/lv2/hv_example_fx_lp1.lv2 \
  HV_CLAP_MODULE=$a/clap/hv_example_fx_lp1.clap HV_CTEST_QUIET=1 \
  hv_ctest build/aarch64-linux --preset aarch64-linux || fail "the arm64 package's modules under qemu-user"

echo "--- the amd64 package, unpacked"
dpkg-deb -x "$amd64" "$work/amd64"
x=$work/amd64/usr/lib
for file in "$x/vst3/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so" \
    "$x/lv2/hv_example_fx_lp1.lv2/hv_example_fx_lp1.so" "$x/clap/hv_example_fx_lp1.clap"; do
  [[ "$(machine "$file")" == "Advanced Micro Devices X86-64" ]] || fail "${file#"$work/amd64"} is built for '$(machine "$file")'"
done
[[ -z "$(find "$work/amd64" -name '*aarch64*')" ]] || fail "the amd64 package holds an AArch64 folder"
HV_MODULE_FILE=$x/vst3/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so \
  HV_CLAP_FILE=$x/clap/hv_example_fx_lp1.clap bash tools/test.d/30-module-symbols.sh || fail "the amd64 modules' checks"
bash tools/check-lv2-module.sh "$x/lv2/hv_example_fx_lp1.lv2/hv_example_fx_lp1.so" || fail "the amd64 LV2 module's checks"
echo "debian: the amd64 package's host-level tests, loading its unpacked files"
cmake --build --preset default >/dev/null
HV_BUNDLE=$x/vst3/hv_example_fx_lp1.vst3 HV_LV2_BUNDLE=$x/lv2/hv_example_fx_lp1.lv2 \
  HV_CLAP_MODULE=$x/clap/hv_example_fx_lp1.clap HV_CTEST_QUIET=1 \
  hv_ctest build/default --preset default -j6 || fail "the amd64 package's modules"

echo "--- the amd64 package, installed"
# One install at a time on this machine, whichever worktree runs the stage.
exec 9>/tmp/hv-debian-install.lock
flock -w 900 9 || { fail "another run holds /tmp/hv-debian-install.lock"; exit 1; }
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
  fail "$package is installed already; the stage installs and purges its own"
  exit 1
fi
# The package's paths, and which of them the machine had before (the shared
# folders: /usr/lib, /usr/share/doc ...), to tell what purging must remove.
dpkg-deb -c "$amd64" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +\./, ""); print }' | sed 's|/$||' | grep . >"$work/paths"
while IFS= read -r path; do [[ -e $path ]] && echo "$path"; done <"$work/paths" >"$work/before"
# The README's install and purge lines, run as shown from the top of the
# tree; apt answers its own questions, and waits for another apt.
readme_line() {
  awk -v verb="$1" '/^## / { on = /^## Installing on Debian/; next }
    on && $1 == "apt" && $2 == verb { sub(/^ +/, ""); sub(/[ \t]+#.*$/, ""); print; exit }' README.md
}
install_line=$(readme_line install)
purge_line=$(readme_line purge)
[[ -n $install_line && -n $purge_line ]] ||
  { fail "README's 'Installing on Debian and Ubuntu' shows no 'apt install' or no 'apt purge' line"; exit 1; }
[[ "$(awk '{ print $NF }' <<<"$install_line")" -ef "$amd64" ]] ||
  { fail "README installs '$(awk '{ print $NF }' <<<"$install_line")'; the build makes $amd64"; exit 1; }
[[ "$(awk '{ print $NF }' <<<"$purge_line")" == "$package" ]] ||
  { fail "README purges '$(awk '{ print $NF }' <<<"$purge_line")', not $package"; exit 1; }
printf '%s\n' 'APT::Get::Assume-Yes "true";' 'DPkg::Lock::Timeout "600";' >"$work/apt.conf"
readme_apt() { APT_CONFIG=$work/apt.conf DEBIAN_FRONTEND=noninteractive bash -c "$1" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }; }
installed=1
readme_apt "$install_line" || { fail "'$install_line' failed"; exit 1; }
echo "debian: installed with README's '$install_line'"
unset VST3_PATH LV2_PATH CLAP_PATH
# A home of its own, so that nothing in the user's ~/.lv2, ~/.vst3 or
# ~/.clap stands in for the installed files.
export HOME=$work/home XDG_CACHE_HOME=$work/cache XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_CACHE_HOME" "$XDG_CONFIG_HOME"

uri=https://www.kelvaron.example/plugins/hv_example_fx_lp1
lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info=$(lv2info "$uri" 2>&1) || fail "lv2info $uri: $info"
grep -q 'file:///usr/lib/lv2/hv_example_fx_lp1.lv2/' <<<"$info" || fail "lilv takes the plug-in from elsewhere than /usr/lib/lv2"
# lv2info lists the presets' labels below "Presets:", up to a blank line;
# they are the factory presets' table, one each.
listed=$(awk '/^\tPresets:/ { on = 1; next } on && /^[ \t]*$/ { exit } on { sub(/^[ \t]+/, ""); print }' <<<"$info" | LC_ALL=C sort)
factory_names=$("$root/build/default/tools/factorypresets/hv_factorypresets" | cut -f1 | LC_ALL=C sort)
[[ -n $factory_names && "$listed" == "$factory_names" ]] ||
  fail "lv2info lists the presets '$(echo $listed)', not the factory presets '$(echo $factory_names)'"
echo "debian: lilv finds $uri in /usr/lib/lv2 with its $(grep -c . <<<"$listed") presets"
# The stereo plug-in beside it, in the same bundle, with the same presets.
stereo_uri=${uri}_stereo
lv2ls | grep -qx "$stereo_uri" || fail "lv2ls does not list $stereo_uri"
info=$(lv2info "$stereo_uri" 2>&1) || fail "lv2info $stereo_uri: $info"
grep -q 'file:///usr/lib/lv2/hv_example_fx_lp1.lv2/' <<<"$info" || fail "lilv takes the stereo plug-in from elsewhere"
listed=$(awk '/^\tPresets:/ { on = 1; next } on && /^[ \t]*$/ { exit } on { sub(/^[ \t]+/, ""); print }' <<<"$info" | LC_ALL=C sort)
[[ "$listed" == "$factory_names" ]] || fail "lv2info lists the stereo plug-in's presets '$(echo $listed)'"
echo "debian: lilv finds $stereo_uri in /usr/lib/lv2 with its $(grep -c . <<<"$listed") presets"

ardour_lib=/usr/lib/ardour7
LD_LIBRARY_PATH=$ardour_lib${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH} \
  "$ardour_lib/ardour-vst3-scanner" -q -f /usr/lib/vst3/hv_example_fx_lp1.vst3 || fail "Ardour's scanner failed"
grep -rqs 'name="Halvane 1st-order lowpass example"' "$XDG_CACHE_HOME/ardour7/vst" &&
  echo "debian: Ardour's scanner records the plug-in in /usr/lib/vst3" || fail "Ardour's scanner did not record the plug-in"

bash tools/check-clap-module.sh /usr/lib/clap/hv_example_fx_lp1.clap || fail "the installed CLAP file"

# Our own host, told no path, finds all three where their hosts look: the
# CLAP file and the LV2 bundle with the stereo plug-in too.
found=$(build/default/tools/host/plughost find "Halvane 1st-order lowpass example" 2>/dev/null | cut -f1-3) ||
  fail "plughost finds no installed plug-in"
name="Halvane 1st-order lowpass example"
expected=$(printf '%s\t%s\t%s\n' CLAP "$name" /usr/lib/clap/hv_example_fx_lp1.clap \
  CLAP "$name (stereo)" /usr/lib/clap/hv_example_fx_lp1.clap LV2 "$name" /usr/lib/lv2/hv_example_fx_lp1.lv2 \
  LV2 "$name (stereo)" /usr/lib/lv2/hv_example_fx_lp1.lv2 "VST 3" "$name" /usr/lib/vst3/hv_example_fx_lp1.vst3)
[[ "$found" == "$expected" ]] && echo "debian: plughost finds the CLAP, LV2 and VST 3 plug-ins in /usr/lib (stereo too)" ||
  fail "plughost finds '$found', not the three installed formats with the stereo plug-ins"
factory="/usr/share/vst3/presets/Kelvaron/Halvane 1st-order lowpass example"
for preset in bundle/presets/*.vstpreset; do
  cmp -s "$preset" "$factory/$(basename "$preset")" || fail "no factory preset $factory/$(basename "$preset")"
done

readme_apt "$purge_line" || fail "'$purge_line' failed"
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed' || installed=0
echo "debian: purged with README's '$purge_line'"
left=$(while IFS= read -r path; do
  [[ -e $path ]] && ! grep -qxF "$path" "$work/before" && echo "$path"
done <"$work/paths" || true)
[[ -z $left ]] || fail "purging left $(wc -l <<<"$left") paths behind: $(echo $left)"
echo "debian: purging removed all $(($(wc -l <"$work/paths") - $(wc -l <"$work/before"))) paths the package added"
((failures == 0))

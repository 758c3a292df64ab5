#!/usr/bin/env bash
# The macOS x86_64 bundle, cross-built with clang 14 and ld64.lld-14 against
# the system-library stand-in (cmake/macos-stub), then checked in its binary
# form: an x86_64 MH_BUNDLE for macOS 10.13 that loads libSystem alone,
# exports exactly the four entry points and imports only what the stub lists.
# It cannot run here; the Linux and Windows stages run the same sources.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
unset LIBRARY_PATH  # keep host library folders out of the cross link

objdump=$(command -v llvm-objdump-14 || command -v llvm-objdump)
nm=$(command -v llvm-nm-14 || command -v llvm-nm)

cmake --preset macos >/dev/null
cmake --build --preset macos

bundle=build/macos/hv_example_fx_lp1.vst3
binary=$bundle/Contents/MacOS/hv_example_fx_lp1
stub=cmake/macos-stub/usr/lib/libSystem.B.tbd
failures=0
fail() { echo "macos: $*" >&2; failures=$((failures + 1)); }

# Bundle layout.
[[ -f $binary ]] || { echo "macos: no $binary" >&2; exit 1; }
[[ -d $bundle/Contents/Resources ]] || fail "no Contents/Resources"
[[ "$(cat "$bundle/Contents/PkgInfo" 2>/dev/null)" == "BNDL????" ]] || fail "Contents/PkgInfo is not BNDL????"
plist_value() {  # the <string> after <key>$1</key>
  awk -v key="<key>$1</key>" 'index($0, key) { getline; gsub(/^[ \t]*<string>|<\/string>[ \t]*$/, ""); print; exit }' \
    "$bundle/Contents/Info.plist"
}
for pair in CFBundleExecutable=hv_example_fx_lp1 CFBundlePackageType=BNDL \
            CFBundleShortVersionString=1.3.0.1 CFBundleVersion=1.3.0.1; do
  key=${pair%%=*} want=${pair#*=}
  got=$(plist_value "$key")
  [[ "$got" == "$want" ]] || fail "Info.plist $key is '$got', not '$want'"
done
[[ -n "$(plist_value CFBundleIdentifier)" ]] || fail "Info.plist has no CFBundleIdentifier"

# Mach-O header: 64-bit x86_64 bundle.
header=$("$objdump" --macho --private-header "$binary" | awk '$1 == "MH_MAGIC_64"')
[[ -n "$header" ]] || fail "not a 64-bit Mach-O file"
read -r _ cputype _ _ filetype _ <<<"$header"
[[ "$cputype" == X86_64 ]] || fail "cputype $cputype, not X86_64"
[[ "$filetype" == BUNDLE ]] || fail "filetype $filetype, not BUNDLE (MH_BUNDLE)"

# Load commands: minimum macOS 10.13, one library: libSystem.
commands=$("$objdump" --macho --private-headers "$binary")
minimum=$(awk '/cmd LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }
               /cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; exit }' <<<"$commands")
[[ "$minimum" == 10.13 || "$minimum" == 10.13.0 ]] || fail "minimum macOS is '$minimum', not 10.13"
dylib_commands=$(grep -cE 'cmd LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$' <<<"$commands" || true)
libraries=$(awk '/cmd LC_.*_DYLIB$/ { d = 1 } d && $1 == "name" { print $2; d = 0 }' <<<"$commands")
[[ "$dylib_commands" == 1 && "$libraries" == /usr/lib/libSystem.B.dylib ]] ||
  fail "libraries loaded: $(echo $libraries) (want /usr/lib/libSystem.B.dylib alone)"

# No static constructors or destructors: nothing runs at load but dyld.
sections=$("$objdump" --macho --section-headers "$binary")
if grep -qE '__mod_(init|term)_func|__init_offsets' <<<"$sections"; then
  fail "the bundle carries static constructors or destructors"
fi

# Exports, from the symbol table and from the trie that dyld reads.
want_exports=$'_GetPluginFactory\n_TCharToD\n_bundleEntry\n_bundleExit'
exports=$("$nm" --extern-only --defined-only --just-symbol-name "$binary" | LC_ALL=C sort)
[[ "$exports" == "$want_exports" ]] || fail "exported symbols: $(echo $exports)"
trie=$("$objdump" --macho --exports-trie "$binary" | awk '$NF ~ /^_/ { print $NF }' | LC_ALL=C sort)
[[ "$trie" == "$want_exports" ]] || fail "exports trie: $(echo $trie)"

# Imports: every undefined symbol is one the stand-in lists.
stub_symbols=$(sed -n '/symbols:/,/\]/p' "$stub" | tr -d "[]',:" | tr ' ' '\n' | grep -v '^symbols$' | grep . | LC_ALL=C sort -u)
imports=$("$nm" --undefined-only --just-symbol-name "$binary" | LC_ALL=C sort -u)
unknown=$(LC_ALL=C comm -23 <(echo "$imports") <(echo "$stub_symbols"))
[[ -z "$unknown" ]] || fail "imports not in the stand-in: $(echo $unknown)"

echo "macos: $binary"
echo "macos: MH_BUNDLE $cputype, minimum macOS $minimum, loads $(echo $libraries)"
echo "macos: exports $(echo $exports)"
echo "macos: imports $(echo $imports)"
((failures == 0))

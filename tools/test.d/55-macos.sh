#!/usr/bin/env bash
# The macOS universal bundle, cross-built with clang 14 and ld64.lld-14
# against the system-library stand-in (cmake/macos-stub), then checked in its
# binary form: one Mach-O file with an x86_64 slice for macOS 10.13 and an
# arm64 slice for macOS 11.0, each an MH_BUNDLE that loads libSystem alone,
# exports exactly the four entry points, imports only what the stub lists and
# holds no fused multiply-add; the arm64 slice carries a valid ad-hoc code
# signature (macOS loads no unsigned arm64 code). It cannot run here; the
# Linux x86-64, Linux AArch64 and Windows stages run the same sources.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."
unset LIBRARY_PATH  # keep host library folders out of the cross link

objdump=$(command -v llvm-objdump-14 || command -v llvm-objdump)
nm=$(command -v llvm-nm-14 || command -v llvm-nm)
lipo=$(command -v llvm-lipo-14 || command -v llvm-lipo)

cmake --preset macos >/dev/null
cmake --build --preset macos

bundle=build/macos/hv_example_fx_lp1.vst3
binary=$bundle/Contents/MacOS/hv_example_fx_lp1
stub=cmake/macos-stub/usr/lib/libSystem.B.tbd
# The product version, as the build took it from the project.
version=$(awk -F= '/^CMAKE_PROJECT_VERSION:/ { print $2 }' build/macos/CMakeCache.txt)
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
            "CFBundleShortVersionString=$version" "CFBundleVersion=$version"; do
  key=${pair%%=*} want=${pair#*=}
  got=$(plist_value "$key")
  [[ "$got" == "$want" ]] || fail "Info.plist $key is '$got', not '$want'"
done
[[ -n "$(plist_value CFBundleIdentifier)" ]] || fail "Info.plist has no CFBundleIdentifier"

# One file, two slices.
archs=$(echo $("$lipo" -archs "$binary" 2>/dev/null || true))
[[ "$archs" == "x86_64 arm64" ]] || fail "architectures '$archs', not 'x86_64 arm64'"
stub_symbols=$(sed -n '/symbols:/,/\]/p' "$stub" | tr -d "[]',:" | tr ' ' '\n' | grep -v '^symbols$' | grep . | LC_ALL=C sort -u)
want_exports=$'_GetPluginFactory\n_TCharToD\n_bundleEntry\n_bundleExit'
work=$(mktemp -d /tmp/hv-macos.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Big-endian 32-bit word at a byte offset of a file (code signatures are
# big-endian whatever the CPU).
be32() { echo $((16#$(od -An -tx1 -j "$2" -N4 "$1" | tr -d ' \n'))); }

# The ad-hoc signature: an embedded-signature blob whose code directory is
# flagged ad hoc and holds the SHA-256 of every page up to its code limit,
# which is what macOS checks when it maps the pages.
check_signature() {  # slice file, load commands
  local slice=$1 commands=$2
  local dataoff
  dataoff=$(awk '/cmd LC_CODE_SIGNATURE/ { c = 1 } c && $1 == "dataoff" { print $2; exit }' <<<"$commands")
  [[ -n "$dataoff" ]] || { fail "arm64: no LC_CODE_SIGNATURE"; return; }
  [[ $(be32 "$slice" "$dataoff") == $((16#fade0cc0)) ]] || { fail "arm64: no embedded signature at $dataoff"; return; }
  local count cd="" i
  count=$(be32 "$slice" $((dataoff + 8)))
  for ((i = 0; i < count; i++)); do
    if [[ $(be32 "$slice" $((dataoff + 12 + 8 * i))) == 0 ]]; then
      cd=$((dataoff + $(be32 "$slice" $((dataoff + 16 + 8 * i)))))
    fi
  done
  [[ -n "$cd" && $(be32 "$slice" "$cd") == $((16#fade0c02)) ]] || { fail "arm64: no code directory"; return; }
  local flags hash_offset slots limit hash_type page_size
  flags=$(be32 "$slice" $((cd + 12)))
  hash_offset=$(be32 "$slice" $((cd + 16)))
  slots=$(be32 "$slice" $((cd + 28)))
  limit=$(be32 "$slice" $((cd + 32)))
  read -r hash_size hash_type _ page_shift < <(od -An -tu1 -j $((cd + 36)) -N4 "$slice")
  page_size=$((1 << page_shift))
  ((flags & 2)) || fail "arm64: the signature is not ad hoc (flags $flags)"
  [[ $hash_size == 32 && $hash_type == 2 ]] || { fail "arm64: code directory hashes are not SHA-256"; return; }
  ((limit == dataoff)) || fail "arm64: the signature covers $limit bytes, the code ends at $dataoff"
  ((slots == (limit + page_size - 1) / page_size)) || fail "arm64: $slots page hashes for $limit bytes"
  local page bad=0 want got code=$slice.code
  head -c "$limit" "$slice" >"$code"
  for ((page = 0; page < slots; page++)); do
    want=$(od -An -tx1 -j $((cd + hash_offset + 32 * page)) -N32 "$slice" | tr -d ' \n')
    got=$(dd if="$code" bs="$page_size" skip="$page" count=1 status=none | sha256sum | cut -d' ' -f1)
    [[ "$want" == "$got" ]] || bad=$((bad + 1))
  done
  ((bad == 0)) || fail "arm64: $bad of $slots page hashes do not match the code"
  echo "macos: arm64 ad-hoc signature, $slots pages of $page_size bytes, hashes match"
}

for arch in x86_64 arm64; do
  case $arch in
    x86_64) want_cpu=X86_64 want_min=10.13 ;;
    arm64) want_cpu=ARM64 want_min=11.0 ;;
  esac
  slice=$work/$arch
  "$lipo" -thin "$arch" "$binary" -output "$slice" 2>/dev/null || { fail "no $arch slice"; continue; }

  # Mach-O header: a 64-bit bundle for the slice's CPU.
  header=$("$objdump" --macho --private-header "$slice" | awk '$1 == "MH_MAGIC_64"')
  [[ -n "$header" ]] || fail "$arch: not a 64-bit Mach-O file"
  read -r _ cputype _ _ filetype _ <<<"$header"
  [[ "$cputype" == "$want_cpu" ]] || fail "$arch: cputype $cputype, not $want_cpu"
  [[ "$filetype" == BUNDLE ]] || fail "$arch: filetype $filetype, not BUNDLE (MH_BUNDLE)"

  # Load commands: the minimum macOS, one library: libSystem.
  commands=$("$objdump" --macho --private-headers "$slice")
  minimum=$(awk '/cmd LC_VERSION_MIN_MACOSX/ { v = 1 } v && $1 == "version" { print $2; exit }
                 /cmd LC_BUILD_VERSION/ { b = 1 } b && $1 == "minos" { print $2; exit }' <<<"$commands")
  [[ "$minimum" == "$want_min" || "$minimum" == "$want_min.0" ]] || fail "$arch: minimum macOS is '$minimum', not $want_min"
  dylib_commands=$(grep -cE 'cmd LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$' <<<"$commands" || true)
  libraries=$(awk '/cmd LC_.*_DYLIB$/ { d = 1 } d && $1 == "name" { print $2; d = 0 }' <<<"$commands")
  [[ "$dylib_commands" == 1 && "$libraries" == /usr/lib/libSystem.B.dylib ]] ||
    fail "$arch: libraries loaded: $(echo $libraries) (want /usr/lib/libSystem.B.dylib alone)"

  # No static constructors or destructors: nothing runs at load but dyld.
  sections=$("$objdump" --macho --section-headers "$slice")
  if grep -qE '__mod_(init|term)_func|__init_offsets' <<<"$sections"; then
    fail "$arch: the bundle carries static constructors or destructors"
  fi

  # Exports, from the symbol table and from the trie that dyld reads.
  exports=$("$nm" --extern-only --defined-only --just-symbol-name "$slice" | LC_ALL=C sort)
  [[ "$exports" == "$want_exports" ]] || fail "$arch: exported symbols: $(echo $exports)"
  trie=$("$objdump" --macho --exports-trie "$slice" | awk '$NF ~ /^_/ { print $NF }' | LC_ALL=C sort)
  [[ "$trie" == "$want_exports" ]] || fail "$arch: exports trie: $(echo $trie)"

  # Imports: every undefined symbol is one the stand-in lists.
  imports=$("$nm" --undefined-only --just-symbol-name "$slice" | LC_ALL=C sort -u)
  unknown=$(LC_ALL=C comm -23 <(echo "$imports") <(echo "$stub_symbols"))
  [[ -z "$unknown" ]] || fail "$arch: imports not in the stand-in: $(echo $unknown)"

  tools/no-fused-multiply-add.sh "$objdump" "$slice" || fail "$arch: in the module"

  if [[ $arch == arm64 ]]; then
    check_signature "$slice" "$commands"
  fi
  echo "macos: $arch: MH_BUNDLE $cputype, minimum macOS $minimum, loads $(echo $libraries)"
  echo "macos: $arch: exports $(echo $exports)"
  echo "macos: $arch: imports $(echo $imports)"
done

echo "macos: $binary ($archs)"
# The CLAP bundle of the same build: its layout, slices, exports and libraries.
bash tools/check-clap-module.sh build/macos/hv_example_fx_lp1.clap || fail "the CLAP bundle (above)"
((failures == 0))

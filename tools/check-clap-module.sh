#!/usr/bin/env bash
# The CLAP module as a host loads it exports exactly clap_entry and needs
# nothing but the C and math libraries, like the VST 3 module: no C++
# runtime, no libgcc_s, no static constructor.
#
#   tools/check-clap-module.sh MODULE.clap
#
# A Windows DLL is checked for its export table (clap_entry alone, under the
# file's name) and imports (KERNEL32.dll and msvcrt.dll, as the VST 3 DLL);
# a macOS bundle for its layout and each slice's exports and libraries.
set -euo pipefail
module=$1
fail=0

if [[ -d "$module" ]]; then
  binary=$module/Contents/MacOS/hv_example_fx_lp1
  [[ -f "$binary" ]] || { echo "CLAP bundle: no $binary"; exit 1; }
  grep -q '<string>hv_example_fx_lp1</string>' "$module/Contents/Info.plist" ||
    { echo "CLAP bundle: Info.plist names no hv_example_fx_lp1"; fail=1; }
  nm=$(command -v llvm-nm-14 || command -v llvm-nm)
  objdump=$(command -v llvm-objdump-14 || command -v llvm-objdump)
  lipo=$(command -v llvm-lipo-14 || command -v llvm-lipo)
  archs=$("$lipo" -archs "$binary" | xargs)
  [[ "$archs" == "x86_64 arm64" ]] || { echo "CLAP bundle: slices '$archs'"; fail=1; }
  for arch in $archs; do
    exported=$("$nm" -g --defined-only --arch="$arch" "$binary" | awk '{print $NF}')
    [[ "$exported" == _clap_entry ]] || { echo "CLAP bundle ($arch): exports $(echo $exported)"; fail=1; }
    libs=$("$objdump" --macho --dylibs-used --arch="$arch" "$binary" | awk 'NR > 1 { print $1 }')
    [[ "$libs" == /usr/lib/libSystem.B.dylib ]] || { echo "CLAP bundle ($arch): links $(echo $libs)"; fail=1; }
  done
  ((fail == 0)) && echo "CLAP bundle: slices $archs, each exports _clap_entry only and links libSystem alone"
  exit $fail
fi
[[ -f "$module" ]] || { echo "missing CLAP module: $module"; exit 1; }

if [[ "$(head -c 2 "$module")" == MZ ]]; then
  table=$(x86_64-w64-mingw32-objdump -p "$module")
  grep -q 'file format pei-x86-64' <<<"$table" || { echo "CLAP DLL: not a PE32+ x86-64 file"; fail=1; }
  name=$(awk '/^The Export Tables/ { e = 1 } e && $1 == "Name" { print $NF; exit }' <<<"$table")
  [[ "$name" == hv_example_fx_lp1.clap ]] || { echo "CLAP DLL: export directory names '$name'"; fail=1; }
  exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | awk '/^\t\[/ { print $NF }')
  [[ "$exports" == clap_entry ]] || { echo "CLAP DLL: exports $(echo $exports)"; fail=1; }
  imports=$(awk '/DLL Name:/ { print $NF }' <<<"$table" | LC_ALL=C sort)
  [[ "$imports" == $'KERNEL32.dll\nmsvcrt.dll' ]] || { echo "CLAP DLL: imports $(echo $imports)"; fail=1; }
  ((fail == 0)) && echo "CLAP DLL: exports clap_entry only, imports $(echo $imports)"
  exit $fail
fi

source "$(dirname "${BASH_SOURCE[0]}")/elf-module-checks.sh"
elf_module_checks "$module" "CLAP module" clap_entry || fail=1
# clap_entry is the interface's table itself: initialized data, not code.
kind=$(nm -D --defined-only "$module" | awk '$NF == "clap_entry" { print $2 }')
[[ "$kind" == D || "$kind" == R ]] || { echo "CLAP module: clap_entry is of kind '$kind', not data"; fail=1; }

# What the module takes from the C library at all: the instance's one heap
# block, the parameter law's exp and log, the text routines' memset and
# strlen, and the yield of the state side's wait for the spin flag (main
# thread only). Nothing that locks or waits is reachable from process (the
# real-time tests count its heap calls). The stack protector's
# __stack_chk_fail (x86-64, cmake/module_flags.cmake) runs only once a
# frame's guard is overwritten, and ends the process.
imported=$(elf_module_imports "$module")
allowed=" calloc exp free log malloc memcpy memset sched_yield strlen __stack_chk_fail "
for name in $imported; do
  [[ "$allowed" == *" $name "* ]] || { echo "CLAP module: imports $name"; fail=1; }
done

((fail == 0)) && echo "CLAP module: exports clap_entry only, needs libc.so.6 and libm.so.6 only, imports $imported"
exit $fail

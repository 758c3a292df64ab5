#!/usr/bin/env bash
# The LV2 module as a host loads it exports exactly lv2_descriptor and needs
# nothing but the C and math libraries, like the VST 3 module: no C++
# runtime, no libgcc_s, no static constructor.
#
#   tools/check-lv2-module.sh MODULE.so
set -euo pipefail
module=$1
[[ -f "$module" ]] || { echo "missing LV2 module: $module"; exit 1; }

source "$(dirname "${BASH_SOURCE[0]}")/elf-module-checks.sh"
fail=0
elf_module_checks "$module" "LV2 module" lv2_descriptor || fail=1

# What the module takes from the C library at all: the instance's one heap
# block and the log of the plain-to-normalized law, which the parameter
# tables' object brings along. A control port carries plain values, so the
# other law's exp (inline where a format converts) is not in the module. No lock, wait, sleep, yield or
# system call can be reached from run (the real-time tests count the heap).
# The stack protector's __stack_chk_fail (x86-64, cmake/module_flags.cmake)
# runs only once a frame's guard is overwritten, and ends the process.
imported=$(elf_module_imports "$module")
if [[ "$(tr ' ' '\n' <<<"$imported" | grep -vx __stack_chk_fail | xargs)" != "calloc free log" ]]; then
  echo "LV2 module: imports differ from calloc, free and log: $imported"
  fail=1
fi

((fail == 0)) && echo "LV2 module: exports lv2_descriptor only, needs libc.so.6 and libm.so.6 only, imports $imported"
exit $fail

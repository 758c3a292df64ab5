#!/usr/bin/env bash
# The LV2 module as a host loads it exports exactly lv2_descriptor and needs
# nothing but the C and math libraries, like the VST 3 module: no C++
# runtime, no libgcc_s, no static constructor.
#
#   tools/check-lv2-module.sh MODULE.so
set -euo pipefail
module=$1
[[ -f "$module" ]] || { echo "missing LV2 module: $module"; exit 1; }

fail=0
exported=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
if [[ "$exported" != lv2_descriptor ]]; then
  echo "LV2 module: exported symbols differ from lv2_descriptor:"
  echo "$exported"
  fail=1
fi

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
if [[ "$needed" != "$(printf '%s\n' libc.so.6 libm.so.6 | sort)" ]]; then
  echo "LV2 module: needed libraries differ from libc.so.6 and libm.so.6:"
  echo "$needed"
  fail=1
fi

undefined=$(nm -D --undefined-only "$module" | awk '{print $NF}' | grep -v -E '@GLIBC_[0-9.]+$' || true)
undefined=$(echo "$undefined" | grep -v -E '^(__gmon_start__|_ITM_(de)?registerTMCloneTable|__cxa_finalize@.*)$' || true)
if [[ -n "$undefined" ]]; then
  echo "LV2 module: symbols not from the C library:"
  echo "$undefined"
  fail=1
fi

# What the module takes from the C library at all: the instance's one heap
# block and the parameter law's exp and log. No lock, wait, sleep, yield or
# system call can be reached from run (the real-time tests count the heap).
imported=$(nm -D --undefined-only "$module" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' | sort | xargs)
if [[ "$imported" != "calloc exp free log" ]]; then
  echo "LV2 module: imports differ from calloc, exp, free and log: $imported"
  fail=1
fi

init_size=$((16#$(readelf -W -S "$module" | awk '$2 == ".init_array" { print $6 }' | grep . || echo 0)))
if ((${init_size:-0} > 8)); then
  echo "LV2 module: static constructors (.init_array of ${init_size} bytes)"
  fail=1
fi

((fail == 0)) && echo "LV2 module: exports lv2_descriptor only, needs libc.so.6 and libm.so.6 only, imports $imported"
exit $fail

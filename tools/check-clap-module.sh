#!/usr/bin/env bash
# The CLAP module as a host loads it exports exactly clap_entry and needs
# nothing but the C and math libraries, like the VST 3 module: no C++
# runtime, no libgcc_s, no static constructor.
#
#   tools/check-clap-module.sh MODULE.clap
set -euo pipefail
module=$1
[[ -f "$module" ]] || { echo "missing CLAP module: $module"; exit 1; }

fail=0
exported=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
if [[ "$exported" != clap_entry ]]; then
  echo "CLAP module: exported symbols differ from clap_entry:"
  echo "$exported"
  fail=1
fi
# clap_entry is the interface's table itself: initialized data, not code.
kind=$(nm -D --defined-only "$module" | awk '$NF == "clap_entry" { print $2 }')
[[ "$kind" == D || "$kind" == R ]] || { echo "CLAP module: clap_entry is of kind '$kind', not data"; fail=1; }

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
if [[ "$needed" != "$(printf '%s\n' libc.so.6 libm.so.6 | sort)" ]]; then
  echo "CLAP module: needed libraries differ from libc.so.6 and libm.so.6:"
  echo "$needed"
  fail=1
fi

undefined=$(nm -D --undefined-only "$module" | awk '{print $NF}' | grep -v -E '@GLIBC_[0-9.]+$' || true)
undefined=$(echo "$undefined" | grep -v -E '^(__gmon_start__|_ITM_(de)?registerTMCloneTable|__cxa_finalize@.*)$' || true)
if [[ -n "$undefined" ]]; then
  echo "CLAP module: symbols not from the C library:"
  echo "$undefined"
  fail=1
fi

# What the module takes from the C library at all: the instance's one heap
# block, the parameter law's exp and log, the text routines' memset and
# strlen, and the yield of the state side's wait for the spin flag (main
# thread only). Nothing that locks or waits is reachable from process (the
# real-time tests count its heap calls).
imported=$(nm -D --undefined-only "$module" | awk '$1 == "U" { sub(/@.*/, "", $2); print $2 }' | sort | xargs)
allowed=" calloc exp free log memcpy memset sched_yield strlen "
for name in $imported; do
  [[ "$allowed" == *" $name "* ]] || { echo "CLAP module: imports $name"; fail=1; }
done

init_size=$((16#$(readelf -W -S "$module" | awk '$2 == ".init_array" { print $6 }' | grep . || echo 0)))
if ((${init_size:-0} > 8)); then
  echo "CLAP module: static constructors (.init_array of ${init_size} bytes)"
  fail=1
fi

((fail == 0)) && echo "CLAP module: exports clap_entry only, needs libc.so.6 and libm.so.6 only, imports $imported"
exit $fail

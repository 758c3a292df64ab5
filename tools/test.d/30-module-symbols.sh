#!/usr/bin/env bash
# The module a host loads exports exactly its four entries and needs nothing
# but the C and math libraries: no C++ runtime, no libgcc_s. Checks the bundle
# that the default build (10-build-and-test.sh) produced, and its CLAP module
# (HV_CLAP_FILE, or the default build's when HV_MODULE_FILE is not given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
module="${HV_MODULE_FILE:-$root/build/default/hv_example_fx_lp1.vst3/Contents/x86_64-linux/hv_example_fx_lp1.so}"
[[ -f "$module" ]] || { echo "missing module: $module"; exit 1; }
[[ -d "$(dirname "$module")/../Resources" ]] || { echo "missing Contents/Resources in the bundle"; exit 1; }

fail=0
exported=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort)
expected=$(printf '%s\n' GetPluginFactory ModuleEntry ModuleExit TCharToD | sort)
if [[ "$exported" != "$expected" ]]; then
  echo "exported symbols differ:"
  diff <(echo "$expected") <(echo "$exported") || true
  fail=1
fi

needed=$(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
if [[ "$needed" != "$(printf '%s\n' libc.so.6 libm.so.6 | sort)" ]]; then
  echo "needed libraries differ from libc.so.6 and libm.so.6:"
  echo "$needed"
  fail=1
fi

# Every symbol the module takes from elsewhere must come from those two.
undefined=$(nm -D --undefined-only "$module" | awk '{print $NF}' | grep -v -E '@GLIBC_[0-9.]+$' || true)
undefined=$(echo "$undefined" | grep -v -E '^(__gmon_start__|_ITM_(de)?registerTMCloneTable|__cxa_finalize@.*)$' || true)
if [[ -n "$undefined" ]]; then
  echo "symbols not from the C library:"
  echo "$undefined"
  fail=1
fi

# No static constructors: the one .init_array entry a module may carry is the
# C runtime's own (frame_dummy). A second one (say, libgcc's choice of atomic
# instructions on AArch64) would run code at load.
init_size=$((16#$(readelf -W -S "$module" | awk '$2 == ".init_array" { print $6 }' | grep . || echo 0)))
if ((${init_size:-0} > 8)); then
  echo "the module carries static constructors (.init_array of ${init_size} bytes)"
  fail=1
fi

((fail == 0)) && echo "module: 4 exports, needs libc.so.6 and libm.so.6 only"

clap="${HV_CLAP_FILE:-}"
[[ -z "$clap" && -z "${HV_MODULE_FILE:-}" ]] && clap=$root/build/default/hv_example_fx_lp1.clap
if [[ -n "$clap" ]]; then
  bash "$root/tools/check-clap-module.sh" "$clap" || fail=1
fi
exit $fail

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

source "$root/tools/elf-module-checks.sh"
fail=0
elf_module_checks "$module" module GetPluginFactory ModuleEntry ModuleExit TCharToD || fail=1
((fail == 0)) && echo "module: 4 exports, needs libc.so.6 and libm.so.6 only"

clap="${HV_CLAP_FILE:-}"
[[ -z "$clap" && -z "${HV_MODULE_FILE:-}" ]] && clap=$root/build/default/hv_example_fx_lp1.clap
if [[ -n "$clap" ]]; then
  bash "$root/tools/check-clap-module.sh" "$clap" || fail=1
fi
exit $fail

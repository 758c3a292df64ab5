#!/usr/bin/env bash
# The core (src/dsp, src/plugin) knows no format, and no format folder
# includes another's (tools/check-includes.sh). The checker is first shown
# to catch each kind of fault in a small tree of its own.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
check=$root/tools/check-includes.sh

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
plant() {  # plant FILE LINE: a tree with one include, which must fail
  rm -rf "$scratch/src"
  mkdir -p "$scratch/src/dsp" "$scratch/src/plugin" "$scratch/src/vst3" "$scratch/src/lv2"
  touch "$scratch/src/plugin/engine.h" "$scratch/src/vst3/vst3_abi.h" "$scratch/src/lv2/ports.h"
  printf '%s\n' "$2" >"$scratch/src/$1"
}
faults=(
  'plugin/parameters.h|#include "../vst3/vst3_abi.h"'
  'dsp/hv_lp1.h|#include "vst3/vst3_abi.h"'
  'plugin/engine.cpp|#include <lv2/core/lv2.h>'
  'vst3/module.cpp|#include "../lv2/ports.h"'
  'lv2/plugin.cpp|  #  include "vst3/vst3_abi.h"'
)
for fault in "${faults[@]}"; do
  plant "${fault%%|*}" "${fault#*|}"
  if bash "$check" "$scratch/src" >/dev/null; then
    echo "layers: the checker misses: src/${fault%%|*}: ${fault#*|}" >&2
    exit 1
  fi
done
allowed=(
  'lv2/plugin.cpp|#include "../plugin/engine.h"'
  'lv2/plugin.cpp|#include <lv2/core/lv2.h>'
  'vst3/module.cpp|#include "vst3_abi.h"'
)
for fine in "${allowed[@]}"; do
  plant "${fine%%|*}" "${fine#*|}"
  bash "$check" "$scratch/src" >/dev/null ||
    { echo "layers: the checker refuses: src/${fine%%|*}: ${fine#*|}" >&2; exit 1; }
done

bash "$check"
echo "layers: the core includes no format, no format another"

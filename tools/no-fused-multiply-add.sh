#!/usr/bin/env bash
# Fails when the disassembly of the given objects holds a fused multiply-add:
# x86-64 FMA3 (vfmadd231ss, vfnmsub132ps, ...) or AArch64 (fmadd, fmsub,
# fnmadd, fnmsub on scalars, fmla, fmls on vectors). One fused operation
# rounds once where the code rounds twice, and changes bits.
# Usage: tools/no-fused-multiply-add.sh OBJDUMP FILE...  (OBJDUMP: objdump,
# aarch64-linux-gnu-objdump, or "llvm-objdump --arch=arm64" as one word list)
set -euo pipefail
read -r -a objdump <<<"$1"
shift
found=$("${objdump[@]}" -d --no-show-raw-insn "$@" |
  grep -E '\s(vfn?m(add|sub)[0-9]{3}[sp][sd]|fn?m(add|sub)|fml[as])\s' || true)
if [[ -n "$found" ]]; then
  echo "fused multiply-add found:"
  head -5 <<<"$found"
  exit 1
fi

#!/usr/bin/env bash
# Runs a Linux AArch64 program under qemu-user, with the cross toolchain's
# libraries as its root for the dynamic loader.
# Usage: tools/qemu-run.sh prog [args]. The exit status is the program's.
set -euo pipefail
qemu=${HV_QEMU:-$(command -v qemu-aarch64-static || command -v qemu-aarch64 || true)}
[[ -n "$qemu" ]] || { echo "qemu-run: no qemu-aarch64-static found" >&2; exit 127; }
export QEMU_LD_PREFIX=${QEMU_LD_PREFIX:-/usr/aarch64-linux-gnu}
exec "$qemu" "$@"

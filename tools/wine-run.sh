#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet, in the project's own
# Wine prefix (created on first use). Usage: tools/wine-run.sh prog.exe [args]
# The exit status is the program's.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
wine=${HV_WINE:-}
if [[ -z "$wine" ]]; then
  for w in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
    [[ -n "$w" && -x "$w" ]] && { wine=$w; break; }
  done
fi
[[ -n "$wine" ]] || { echo "wine-run: no wine64 found" >&2; exit 127; }
export WINEPREFIX=${WINEPREFIX:-$root/build/wine/prefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
unset DISPLAY WAYLAND_DISPLAY
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Concurrent first runs (ctest -j) create the prefix once.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [[ -f "$WINEPREFIX/system.reg" ]] || "$wine" wineboot --init >/dev/null 2>&1 || true
  flock -u 9
fi
exec "$wine" "$@"

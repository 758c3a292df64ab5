#!/usr/bin/env bash
# Installs the Debian packages listed in tools/packages.txt that are missing.
# Runs apt-get only when something is missing, so a prepared machine is quick.
# When another install holds apt's locks, it waits for it (up to ten minutes)
# instead of failing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
missing=()
while read -r pkg _; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done < "$here/packages.txt"
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # The dpkg lock is waited for by apt itself; the package lists' lock is
  # not, so a failed run whose error names a lock is tried again.
  lock_wait=(-o DPkg::Lock::Timeout=600)
  apt_retrying() {
    local log attempt
    log=$(mktemp)
    for attempt in $(seq 60); do
      if apt-get "${lock_wait[@]}" "$@" 2>"$log"; then cat "$log" >&2; rm -f "$log"; return 0; fi
      cat "$log" >&2
      grep -q 'Could not get lock\|Unable to lock' "$log" || { rm -f "$log"; return 1; }
      echo "waiting for another package install to finish"
      sleep 10
    done
    rm -f "$log"
    return 1
  }
  apt_retrying update -q
  apt_retrying install -y -q "${missing[@]}"
fi

#!/usr/bin/env bash
# Runs every test of the project on this machine: installs what is missing,
# then runs each stage in tools/test.d in order. Stops at the first failure.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
cd "$root"
bash "$here/deps.sh" || { echo "installing dependencies failed"; exit 1; }

passed=0
failed=0
for stage in "$here"/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  echo "=== $name"
  start=$SECONDS
  if bash "$stage"; then
    passed=$((passed + 1))
    echo "=== $name passed ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    echo "=== $name FAILED ($((SECONDS - start)) s)"
    break
  fi
done
echo "stages: $passed passed, $failed failed"
((failed == 0))

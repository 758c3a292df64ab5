#!/usr/bin/env bash
# Runs the project's tests on this machine: installs what is missing, then
# runs the stages in tools/test.d in order and stops at the first failure.
#
#   bash tools/test.sh             every stage
#   bash tools/test.sh --list      the stages, one a line
#   bash tools/test.sh 50 fuzz     only the stages named, by number or name
#                                  (50-windows, 75-fuzz), in their order
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
cd "$root"

stages=("$here"/test.d/*.sh)
if [[ "${1:-}" == --list ]]; then
  for stage in "${stages[@]}"; do basename "$stage" .sh; done
  exit 0
fi
if [[ "${1:-}" == -h || "${1:-}" == --help ]]; then
  sed -n '2,8s/^# \{0,1\}//p' "${BASH_SOURCE[0]}"
  exit 0
fi

# A stage is named by its whole name, its number or the words after the number.
names() {
  [[ "$2" == "$1" || "$2" == "${1%%-*}" || "$2" == "${1#*-}" ]]
}
selected=()
for stage in "${stages[@]}"; do
  name=$(basename "$stage" .sh)
  (($# == 0)) && selected+=("$stage") && continue
  for want; do names "$name" "$want" && selected+=("$stage") && break; done
done
for want; do
  found=0
  for stage in "${stages[@]}"; do names "$(basename "$stage" .sh)" "$want" && found=1; done
  ((found)) || { echo "no stage '$want' (bash tools/test.sh --list shows them)"; exit 2; }
done

bash "$here/deps.sh" || { echo "installing dependencies failed"; exit 1; }

# Each stage runs in a home of its own, empty, without the caller's plug-in
# paths and XDG folders: no test reads the user's plug-ins (~/.lv2, LV2_PATH
# ...) or writes into the user's home by accident. A stage that tests where
# hosts look makes up those folders itself; 62-debian installs in the
# system's. git keeps the user's own settings (safe.directory among them).
real_git_config=${GIT_CONFIG_GLOBAL:-}
for candidate in "$HOME/.gitconfig" "${XDG_CONFIG_HOME:-$HOME/.config}/git/config"; do
  [[ -z $real_git_config && -f $candidate ]] && real_git_config=$candidate
done
stage_home=
trap 'rm -rf "$stage_home"' EXIT
trap 'exit 130' INT TERM HUP
run_stage() {
  stage_home=$(mktemp -d "${TMPDIR:-/tmp}/hv-test-home.XXXXXX") || return 1
  local status=0
  (
    export HOME=$stage_home
    [[ -n $real_git_config ]] && export GIT_CONFIG_GLOBAL=$real_git_config
    unset LV2_PATH CLAP_PATH VST3_PATH VST_PATH LXVST_PATH LADSPA_PATH DSSI_PATH \
      XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME XDG_STATE_HOME
    exec bash "$1"
  ) || status=$?
  rm -rf "$stage_home"
  stage_home=
  return "$status"
}

passed=0
failed=0
for stage in "${selected[@]}"; do
  name=$(basename "$stage" .sh)
  echo "=== $name"
  start=$SECONDS
  if run_stage "$stage"; then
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

#!/usr/bin/env bash
# Coverage-guided fuzzing of the module through its tables (tests/fuzz): each
# libFuzzer target (clang, AddressSanitizer, UndefinedBehaviorSanitizer) runs
# for a bounded time from its seed corpus and its kept crashes. A crash, leak,
# timeout or out-of-memory input is copied to tests/fuzz/regressions/<target>/,
# where the normal test suite replays it from then on, and fails the stage.
#
# HV_FUZZ_SECONDS sets the time per target (default 60). With 6 cores or more
# the three targets run side by side, each with several worker processes;
# with fewer they run one after another, each using every core, so the stage
# stays within about four minutes on two cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
seconds=${HV_FUZZ_SECONDS:-60}
targets=(state text session)
cores=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(( cores < 6 ? cores : 6 ))"

run=$root/build/fuzz/fuzz-run
rm -rf "$run"
mkdir -p "$run"

if (( cores >= 6 )); then
  side_by_side=1
  workers=$(( cores / 3 < 4 ? cores / 3 : 4 ))
else
  side_by_side=0
  workers=$cores
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

fuzz_one() {
  local target=$1
  local corpus=$run/corpus-$target
  mkdir -p "$corpus"
  cp tests/fuzz/corpus/"$target"/* "$corpus"/
  find tests/fuzz/regressions/"$target" -type f ! -name '.*' -exec cp {} "$corpus"/ \;
  local fork=()
  (( workers > 1 )) && fork=(-fork="$workers")
  build/fuzz/tests/fuzz/hv_fuzz_"$target" "${fork[@]}" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=4096 -malloc_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$run/$target-" "$corpus" >"$run/$target.log" 2>&1 || true
}

if (( side_by_side )); then
  for target in "${targets[@]}"; do fuzz_one "$target" & done
  wait
else
  for target in "${targets[@]}"; do fuzz_one "$target"; done
fi

total=0
found=0
for target in "${targets[@]}"; do
  log=$run/$target.log
  # The last progress line carries the execution count (#N), in fork mode
  # summed over the workers.
  execs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  execs=${execs:-0}
  total=$(( total + execs ))
  kept=0
  for artifact in "$run/$target"-crash-* "$run/$target"-leak-* "$run/$target"-timeout-* "$run/$target"-oom-*; do
    [[ -e "$artifact" ]] || continue
    name=$(basename "$artifact")
    cp "$artifact" tests/fuzz/regressions/"$target"/"${name#"$target"-}"
    kept=$(( kept + 1 ))
  done
  echo "fuzz $target: $execs executions in ${seconds} s, $kept failing inputs kept"
  if (( kept )); then
    found=$(( found + kept ))
    grep -E 'FUZZ CHECK FAILED|ERROR: |runtime error|SUMMARY' "$log" | head -20 || true
  fi
done
echo "fuzz total: $total executions, $found failing inputs"
if (( found )); then
  echo "failing inputs were copied to tests/fuzz/regressions/: replay one with"
  echo "  build/fuzz/tests/fuzz/hv_fuzz_<target> tests/fuzz/regressions/<target>/<file>"
  exit 1
fi

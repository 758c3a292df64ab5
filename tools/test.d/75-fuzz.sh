#!/usr/bin/env bash
# Coverage-guided fuzzing of the module through its tables (tests/fuzz): each
# libFuzzer target (clang, AddressSanitizer, UndefinedBehaviorSanitizer) runs
# for a bounded time from its seed corpus and its kept crashes. A crash, leak,
# timeout or out-of-memory input is copied to tests/fuzz/regressions/<target>/,
# where the normal test suite replays it from then on, and fails the stage.
#
# HV_FUZZ_SECONDS sets the time per target (default 60). With 6 cores or more
# the four targets (the VST 3 module's state, text and session, the CLAP module's
# session) run side by side, each in up to four processes; with fewer they run
# one after another, each using every core, so the stage
# stays within about four minutes on two cores.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
seconds=${HV_FUZZ_SECONDS:-60}
targets=(state text session clap_session)
cores=$(nproc)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(( cores < 6 ? cores : 6 ))"

run=$root/build/fuzz/fuzz-run
rm -rf "$run"
mkdir -p "$run"

if (( cores >= 6 )); then
  side_by_side=1
  workers=$(( cores / ${#targets[@]} < 4 ? cores / ${#targets[@]} : 4 ))
  (( workers > 0 )) || workers=1
else
  side_by_side=0
  workers=$cores
fi

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# Each target runs as independent fuzzing processes (libFuzzer's -jobs) that
# share one working corpus; each writes its own log, fuzz-<job>.log, in the
# target's folder.
fuzz_one() {
  local target=$1
  local work=$run/$target
  mkdir -p "$work/corpus"
  cp tests/fuzz/corpus/"$target"/* "$work/corpus"/
  find tests/fuzz/regressions/"$target" -type f ! -name '.*' -exec cp {} "$work/corpus"/ \;
  ( cd "$work" &&
    HV_FUZZ_STATS=$work/stats "$root"/build/fuzz/tests/fuzz/hv_fuzz_"$target" \
      -jobs="$workers" -workers="$workers" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=4096 -malloc_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$work/" corpus >"$work/main.log" 2>&1 ) || true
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
  work=$run/$target
  execs=$(cat "$work"/fuzz-*.log 2>/dev/null | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
  total=$(( total + execs ))
  kept=0
  for artifact in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
    [[ -e "$artifact" ]] || continue
    cp "$artifact" tests/fuzz/regressions/"$target"/
    kept=$(( kept + 1 ))
  done
  echo "fuzz $target: $execs executions in ${seconds} s ($workers processes), $kept failing inputs kept"
  # What the checks saw, added up over the processes.
  if [[ -s $work/stats ]]; then
    awk '{ n[$1] += $2 } END { for (k in n) printf "  %-48s %d\n", k, n[k] }' "$work/stats" | sort
  fi
  if (( kept )); then
    found=$(( found + kept ))
    cat "$work"/fuzz-*.log | grep -E 'FUZZ CHECK FAILED|ERROR: |runtime error|SUMMARY' | head -20 || true
  fi
done
echo "fuzz total: $total executions, $found failing inputs"
if (( found )); then
  echo "failing inputs were copied to tests/fuzz/regressions/: replay one with"
  echo "  build/fuzz/tests/fuzz/hv_fuzz_<target> tests/fuzz/regressions/<target>/<file>"
  exit 1
fi

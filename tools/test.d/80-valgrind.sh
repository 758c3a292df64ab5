#!/usr/bin/env bash
# valgrind memcheck over the host-level suite of the optimized g++ build
# (build/default, made by the first stage; made here if it is missing): every
# test program, and the fuzz targets' replays of their corpora and kept
# crashes. Fails on any leak (definite or indirect), invalid read or write,
# use of uninitialised memory, or failing test.
#
# Left out under valgrind:
# - hv_realtime_tests counts allocator calls by interposing malloc, which
#   valgrind replaces with its own allocator;
# - stress tests (the concurrency stress runs under ThreadSanitizer);
# - ProcessorAudio.FloatingPointModeIsScopedToProcess and
#   ProcessorAudio.UnderflowAtTheSmallestNormalStaysBelowTheSignal: valgrind's
#   CPU does not flush subnormals under FTZ/DAZ, which those tests measure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
build=${HV_VALGRIND_BUILD:-build/default}

if ! command -v valgrind >/dev/null; then
  echo "valgrind is missing (tools/packages.txt lists it)"
  exit 1
fi
# HV_VALGRIND_BUILD names another, already built, non-sanitizer build.
if [[ -z ${HV_VALGRIND_BUILD:-} ]]; then
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$(( $(nproc) < 6 ? $(nproc) : 6 ))"
fi

skip_programs='^(hv_realtime_tests|hv_sync_stress)$'
gtest_filter='-*Stress*:ProcessorAudio.FloatingPointModeIsScopedToProcess:ProcessorAudio.UnderflowAtTheSmallestNormalStaysBelowTheSignal'

logs=$build/valgrind
rm -rf "$logs"
mkdir -p "$logs"

jobs=()
while IFS= read -r program; do
  name=$(basename "$program")
  [[ $name =~ $skip_programs ]] && continue
  case $name in
    hv_fuzz_*)
      target=${name#hv_fuzz_}
      jobs+=("$name|$program tests/fuzz/corpus/$target tests/fuzz/regressions/$target") ;;
    *)
      jobs+=("$name|$program --gtest_filter=$gtest_filter") ;;
  esac
done < <(find "$build/tests" -maxdepth 2 -type f -executable -name 'hv_*' ! -name '*.so' | sort)

if ((${#jobs[@]} == 0)); then
  echo "no test programs in $build/tests"
  exit 1
fi

run_one() {
  local name=${1%%|*} command=${1#*|}
  local start=$SECONDS status=0
  # shellcheck disable=SC2086
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect --errors-for-leak-kinds=definite,indirect \
    --track-origins=yes --suppressions=tools/valgrind/gtest.supp \
    --log-file="$logs/$name.valgrind" $command >"$logs/$name.out" 2>&1 || status=$?
  echo "$status $name $((SECONDS - start))"
}
export -f run_one
export logs

results=$(printf '%s\n' "${jobs[@]}" | xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {})

failed=0
passed=0
while read -r status name seconds; do
  if [[ $status == 0 ]]; then
    passed=$((passed + 1))
    echo "valgrind $name: clean (${seconds} s)"
  else
    failed=$((failed + 1))
    echo "valgrind $name: FAILED with status $status (${seconds} s)"
    grep -E '^==[0-9]+== (Invalid|Conditional|Use of|Syscall|Mismatched|.*definitely lost|.*indirectly lost|  (at|by) )' \
      "$logs/$name.valgrind" | head -40 || true
    grep -E '^\[  FAILED  \]' "$logs/$name.out" | head -20 || true
  fi
done <<<"$results"
echo "valgrind: $passed programs clean, $failed failed"
((failed == 0))

# Sourced by the test stages: tells a failure that is the plug-in's from one
# that belongs to a host or an emulator we only borrow, and tries the latter
# again. Anything it cannot place is ours and fails at once.
#
#   hv_tries N CMD...        runs CMD up to N times while it returns
#                            $hv_not_ours; any other status is final
#   hv_under_gdb LOG MARK... -- [NAME=VALUE...] CMD...
#                            runs CMD under gdb, output to LOG, with the
#                            variables given set for CMD alone; when it dies,
#                            prints every thread's stack. Returns CMD's status,
#                            or $hv_not_ours when the crash has no frame that
#                            matches a MARK (a fixed string: our module's file
#                            name, our source folder), $hv_ours when one does
#   hv_ctest DIR ARGS...     ctest ARGS with DIR's test log: a failed test
#                            whose output holds no line but an emulator's
#                            own never started its program, and is run again
#                            (three tries in all); any other failure is final.
#                            HV_CTEST_QUIET=1 prints only the summary when
#                            every test passes.

hv_not_ours=75
hv_ours=70

hv_tries() {
  local tries=$1 try status
  shift
  for ((try = 1; ; try++)); do
    # In a list, so that a failure comes back here even under set -e.
    "$@" && status=0 || status=$?
    ((status == hv_not_ours)) || return "$status"
    ((try < tries)) || { echo "triage: $try tries, each failed by no fault of ours; giving up"; return 1; }
    echo "triage: try $try of $tries failed by no fault of ours (above); trying again"
  done
}

# After "thread apply all bt" for people, one line per frame for the triage:
# the file the frame's code is in (a shared library or the program) and, where
# there is debug information, its source file. Frames of a stripped module
# have no name in a backtrace, and frames with debug information show no
# library, so neither text alone tells whose code it is.
hv_gdb_frames='python
for thread in gdb.selected_inferior().threads():
    thread.switch()
    frame = gdb.newest_frame()
    while frame is not None:
        code = gdb.solib_name(frame.pc()) or gdb.current_progspace().filename
        symtab = frame.find_sal().symtab
        print("triage-frame %d: %s %s" % (thread.num, code, symtab.fullname() if symtab else ""))
        frame = frame.older()
end'

hv_under_gdb() {
  local log=$1 marks=() status
  shift
  while (($#)) && [[ $1 != -- ]]; do marks+=("$1"); shift; done
  shift
  local settings=()
  while [[ $1 == [A-Za-z_]*=* ]]; do settings+=(-ex "set environment $1"); shift; done
  echo "$hv_gdb_frames" >"$log.frames"
  gdb -q -nx -batch -return-child-result \
    -iex 'set debuginfod enabled off' -iex 'set pagination off' -iex 'set print thread-events off' \
    "${settings[@]}" -ex 'handle SIGPIPE nostop noprint pass' -ex run -ex 'thread apply all bt' \
    -x "$log.frames" --args "$@" >"$log" 2>&1
  status=$?
  rm -f "$log.frames"
  # "Thread N "name" received signal ..." in a program with threads.
  local stacks
  stacks=$(sed -n '/^\(Program\|Thread .*\) received signal\|^Program terminated with signal/,$p' "$log")
  [[ -n $stacks ]] || return "$status"
  echo "triage: $(basename "$1") died; every thread's stack:"
  grep -v '^triage-frame ' <<<"$stacks"
  local mark ours=""
  for mark in "${marks[@]}"; do
    ours+=$(grep '^triage-frame ' <<<"$stacks" | grep -F -- "$mark")
  done
  if [[ -n $ours ]]; then
    echo "triage: these frames are ours, so the crash is ours:"
    sort -u <<<"$ours" | sed 's/^triage-frame /  thread /'
    return "$hv_ours"
  fi
  echo "triage: no frame above is ours: the crash is $(basename "$1")'s own"
  return "$hv_not_ours"
}

# Lines that Wine or qemu-user print of their own when they cannot start a
# program: Wine's loader (at times it cannot map its shared user data, or its
# server leaves as a program connects) and qemu.
hv_emulator_line='^(wine: |wine client error|([0-9a-f]+:)?err:|qemu-[a-z0-9_]+: )'

# The failed tests of the last ctest run (its console output OUT, DIR's test
# log) that exited with a failure status and printed no line but an
# emulator's own, one a line. Fails when any failed test printed anything
# else (its program ran), crashed or timed out.
hv_unstarted_failures() {
  local dir=$1 out=$2 failed
  failed=$(sed -n '/^The following tests FAILED:/,$p' "$out" | sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (\([^()]*\))$/\2 \1/p')
  [[ -n $failed ]] || return 1
  grep -qv '^Failed ' <<<"$failed" && return 1
  sed 's/^Failed //' <<<"$failed" | awk -v emulator="$hv_emulator_line" '
    FNR == NR { wanted[$0] = 1; next }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); printed = 0; next }
    /^<end of output>$/ { inside = 0; next }
    inside && /[^ \t\r]/ && $0 !~ emulator { printed = 1; next }
    /^Output:$/ { getline; inside = 1; next }
    /^Test Failed\.$/ && (name in wanted) { if (printed) loud = 1; else print name }
    END { exit loud }
  ' - "$dir/Testing/Temporary/LastTest.log"
}

hv_ctest() {
  local dir=$1 out try unstarted status
  shift
  out=$(mktemp)
  for try in 1 2 3; do
    local again=()
    ((try == 1)) || again=(--rerun-failed)
    ctest --output-on-failure "${again[@]}" "$@" >"$out" 2>&1 && status=0 || status=$?
    if ((status == 0)); then
      if [[ ${HV_CTEST_QUIET:-} == 1 ]]; then grep -E 'tests passed|tests failed' "$out"; else cat "$out"; fi
      rm -f "$out"
      return 0
    fi
    cat "$out"
    unstarted=$(hv_unstarted_failures "$dir" "$out") && [[ -n $unstarted ]] || break
    ((try < 3)) || break
    echo "triage: these tests printed nothing of their own: their programs never started; running them again:"
    echo "$unstarted"
  done
  rm -f "$out"
  return 1
}

#!/usr/bin/env bash
# Usage: write_errors.sh CASE ROW SYSTEM status=STATUS stderr=STANDARD_ERROR run=RUN
#                        [FAULT_LIBRARY] -- COMMAND [ARG...]
#
# Runs COMMAND, a program built for SYSTEM (posix or windows), as the row ROW
# (FILE:LINE) of the write-error cases has it run for the case CASE: RUN,
# its "run as" field, and checks that it ends with the exit status STATUS
# and the standard error STANDARD_ERROR, its fields (tests/write_errors.cases
# says how they read; each named, as CTest drops an empty argument), each
# newline written as CR LF for Windows.
# A run that fails an allocation (FAULT_ALLOC_NTH, FAULT_ALLOC_FROM) ends so
# only where the program makes that allocation: one that makes none after
# main has started never runs out, and the case holds for it as it says, by
# its premise: the test passes, saying so (such a test requires
# faults.count, which checks that the library counts an allocation).
# FAULT_LIBRARY is what the row's LD_PRELOAD gets, so it must hold no space
# or colon: a name relative to the current folder will do.
set -u -o pipefail
case=$1
row=$2
system=$3
want_status=${4#status=}
want_stderr=${5#stderr=}
run=${6#run=}
shift 6
faults=
if [ "$1" != -- ]; then
    faults=$1
    shift
fi
shift
program=$(basename "${!#}")
[ -e "${!#}" ] || { echo "FAIL: $program is not built: build it with ${DEMOS_BUILD_COMMAND:-cmake --build}"; exit 1; }

printf -v expected '%b' "$want_stderr"
if [ "$system" = windows ]; then
    expected=${expected//$'\n'/$'\r\n'}
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# An ignored SIGPIPE is inherited, so that a write to a pipe without a
# reader fails with EPIPE instead of ending the program by the signal.
trap '' PIPE
(eval "$run") </dev/null 2>"$work/stderr"
status=$?

# How many allocations the program makes after main, counted by the fault
# library, idle, on a run that ends normally: the run above may end through
# _Exit, which writes no report.
if [[ $run == *FAULT_ALLOC_* ]]; then
    FAULT_REPORT=$work/report LD_PRELOAD=$faults "$@" </dev/null >/dev/null 2>&1
    if read -r allocations _ <"$work/report" 2>/dev/null && [ "$allocations" -eq 0 ]; then
        echo "ok: $program, $case: no allocation after main, so none failed: it never runs out"
        exit 0
    fi
fi
# The lines that name each block's origin, under an annotation, are the
# origins' tests' to check, not these.
stderr=$(sed '/^          [^ ]/d' "$work/stderr"; printf x)
stderr=${stderr%x}
if [ "$status" -ne "$want_status" ] || { [ "$want_stderr" != - ] && [ "$stderr" != "$expected" ]; }; then
    echo "FAIL: $program, $case ($row): exit status $status, expected $want_status; standard error, expected '$want_stderr':"
    printf '%s' "$stderr" | sed -n l
    exit 1
fi
echo "ok: $program, $case: status $status, standard error '$want_stderr'"

#!/usr/bin/env bash
# Usage: write_errors.sh TABLE ROW LF|CRLF [FAULT_LIBRARY] -- COMMAND [ARG...]
#
# Runs COMMAND as the ROW-th case of the table TABLE (counted from 1, among
# the lines that are cases) has it run, and checks that it ends with the
# exit status and the standard error that the row gives, with each newline
# written as the third argument says: CRLF for programs built for Windows.
# FAULT_LIBRARY is what the row's LD_PRELOAD gets, so it must hold no space
# or colon: a name relative to the current folder will do.
set -u -o pipefail
table=$1
row=$2
line_ends=$3
shift 3
faults=
if [ "$1" != -- ]; then
    faults=$1
    shift
fi
shift
name=$(basename "${!#}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

trim() {
    local text=$1
    text=${text#"${text%%[![:space:]]*}"}
    printf '%s' "${text%"${text##*[![:space:]]}"}"
}

line=$(grep -E '^[a-z]' "$table" | sed -n "${row}p")
IFS='|' read -r case _ _ _ want_status want_stderr run <<<"$line"
case=$(trim "$case")
want_status=$(trim "$want_status")
want_stderr=$(trim "$want_stderr")
printf -v expected '%b' "$want_stderr"
if [ "$line_ends" = CRLF ]; then
    expected=${expected//$'\n'/$'\r\n'}
fi

# An ignored SIGPIPE is inherited, so that a write to a pipe without a
# reader fails with EPIPE instead of ending the program by the signal.
trap '' PIPE
(eval "$run") </dev/null 2>"$work/stderr"
status=$?

stderr=$(cat "$work/stderr"; printf x)
stderr=${stderr%x}
if [ "$status" -ne "$want_status" ] || { [ "$want_stderr" != - ] && [ "$stderr" != "$expected" ]; }; then
    echo "FAIL: $name, $case: exit status $status, expected $want_status; standard error, expected '$want_stderr':"
    printf '%s' "$stderr" | sed -n l
    exit 1
fi
echo "ok: $name, $case: status $status, standard error '$want_stderr'"

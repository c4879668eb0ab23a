#!/usr/bin/env bash
# Usage: write_errors.sh PROGRAM
#
# Runs PROGRAM with standard output that cannot take its text, case by case,
# and checks that the run ends with status 1 and, where standard error is
# open, with exactly one line naming the reason. The control cases show that
# output which did arrive still ends with status 0 and nothing on standard
# error.
set -u
program=$1
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A pipe whose only reader has already gone: the read end is opened beside
# the write end and closed again before the program starts.
mkfifo "$work/pipe"
exec 3<>"$work/pipe" 4>"$work/pipe" 3<&-

# Children inherit an ignored SIGPIPE, so a write to the dead pipe fails
# with EPIPE instead of killing the program.
trap '' PIPE

run_case() {
    exec </dev/null
    case $1 in
    full) "$program" >/dev/full 2>"$work/stderr" ;;
    closed) "$program" >&- 2>"$work/stderr" ;;
    broken-pipe) "$program" >&4 2>"$work/stderr" ;;
    both-closed) "$program" >&- 2>&- ;;
    dev-null) "$program" >/dev/null 2>"$work/stderr" ;;
    live-pipe)
        "$program" 2>"$work/stderr" | cat >/dev/null
        return "${PIPESTATUS[0]}"
        ;;
    esac
}

failures=0
# case | expected status | expected standard error ("-": closed, not checked)
while IFS='|' read -r case want_status want_stderr; do
    : >"$work/stderr"
    (run_case "$case")
    status=$?
    if [ -n "$want_stderr" ]; then
        printf '%s\n' "$want_stderr" >"$work/want"
    else
        : >"$work/want"
    fi
    if [ "$status" -ne "$want_status" ]; then
        echo "FAIL: $name, $case: exit status $status, expected $want_status"
        failures=$((failures + 1))
    elif [ "$want_stderr" != "-" ] && ! cmp -s "$work/want" "$work/stderr"; then
        echo "FAIL: $name, $case: standard error is not '$want_stderr' and one newline, but:"
        cat -A "$work/stderr"
        failures=$((failures + 1))
    else
        echo "ok: $name, $case: status $status, standard error '$(cat "$work/stderr")'"
    fi
done <<'CASES'
full|1|write error: No space left on device
closed|1|write error: Bad file descriptor
broken-pipe|1|write error: Broken pipe
both-closed|1|-
dev-null|0|
live-pipe|0|
CASES
exit $((failures > 0))

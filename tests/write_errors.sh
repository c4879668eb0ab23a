#!/usr/bin/env bash
# Usage: write_errors.sh CASES CASE [--faults LIBRARY] [--any-reason] -- COMMAND [ARG...]
#
# Runs COMMAND as the write-error case CASE of the table CASES prescribes
# (see that file) and checks its exit status and standard error. A run that
# has not ended after 10 seconds is killed and fails the case: no program
# may hang at the end of its output. --faults names the fault library that
# the fault cases preload; --any-reason accepts any reason in a "write
# error: " line, for programs whose C runtime chooses the reason.
set -u
shopt -s extglob
table=$1
case=$2
shift 2
faults=
any_reason=false
while [ "$#" -gt 0 ]; do
    case $1 in
    --faults) faults=$2; shift 2 ;;
    --any-reason) any_reason=true; shift ;;
    --) shift; break ;;
    *) echo "write_errors.sh: unknown option $1" >&2; exit 2 ;;
    esac
done
name=$(basename "${!#}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

row=$(grep -E "^$case +\|" "$table") || { echo "FAIL: no case $case in $table"; exit 1; }
IFS='|' read -r _ _ want_status want_stderr <<<"$row"
want_status=${want_status//[[:space:]]/}
want_stderr=${want_stderr##+([[:space:]])}
want_stderr=${want_stderr%%+([[:space:]])}
if $any_reason && [[ $want_stderr == 'write error: '* ]]; then
    want_stderr='write error: +([!\n])\n'
fi
printf -v pattern '%b' "$want_stderr"

# A pipe whose only reader has already gone: the read end is opened beside
# the write end and closed again before the program starts.
mkfifo "$work/pipe"
exec 3<>"$work/pipe" 4>"$work/pipe" 3<&-

# Children inherit an ignored SIGPIPE, so a write to the dead pipe fails
# with EPIPE instead of killing the program.
trap '' PIPE

# Runs the command as the case has it; "exec" so that the watchdog below
# stops the program itself.
run_case() {
    exec </dev/null 2>"$work/stderr"
    case $case in
    full) exec "$@" >/dev/full ;;
    closed) exec "$@" >&- ;;
    broken-pipe) exec "$@" >&4 ;;
    both-closed) exec "$@" >&- 2>&- ;;
    close-fails) FAULT_CLOSE_EIO=1 LD_PRELOAD=$faults exec "$@" >"$work/stdout" ;;
    write-takes-nothing) FAULT_WRITE_NOTHING=1 LD_PRELOAD=$faults exec "$@" >"$work/stdout" ;;
    nothing-taken) FAULT_WRITE_NOTHING=12 LD_PRELOAD=$faults exec "$@" >"$work/stdout" ;;
    closed-out-of-memory) FAULT_ALLOC_NTH=1 LD_PRELOAD=$faults exec "$@" >&- ;;
    dev-null) exec "$@" >/dev/null ;;
    live-pipe)
        "$@" | cat >/dev/null
        exit "${PIPESTATUS[0]}"
        ;;
    *) echo "no way to run case $case" >&2; exit 99 ;;
    esac
}

# Each background job gets a process group of its own, so that the watchdog
# can stop all of it.
set -m
run_case "$@" &
job=$!
(sleep 10 && : >"$work/hung" && kill -KILL -"$job") </dev/null >/dev/null 2>&1 &
watchdog=$!
disown "$watchdog" # the shell need not report that it was stopped
wait "$job"
status=$?
kill -KILL -"$watchdog" 2>/dev/null

if [ -e "$work/hung" ]; then
    echo "FAIL: $name, $case: still running after 10 s, killed"
    exit 1
fi
stderr=$(cat "$work/stderr"; printf x)
stderr=${stderr%x}
if [ "$status" -ne "$want_status" ]; then
    echo "FAIL: $name, $case: exit status $status, expected $want_status; standard error:"
    printf '%s' "$stderr" | sed -n l
    exit 1
fi
if [ "$want_stderr" != "-" ] && [[ $stderr != $pattern ]]; then
    echo "FAIL: $name, $case: standard error does not match '$want_stderr':"
    printf '%s' "$stderr" | sed -n l
    exit 1
fi
echo "ok: $name, $case: status $status, standard error '${stderr%$'\n'}'"

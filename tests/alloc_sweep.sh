#!/usr/bin/env bash
# Usage: alloc_sweep.sh EXPECTED FAULT_LIBRARY -- COMMAND [ARG...]
#
# Runs COMMAND with the fault library preloaded and idle: it must complete,
# exactly as without the library, handing its whole text to the system in
# one write, and the library counts the heap allocations made once main has
# started. Then, for every N from 1 to that count plus one, it runs COMMAND
# in three ways:
#   once:           the N-th allocation fails, and no other;
#   for good:       the N-th and every later allocation fails;
#   stderr closed:  the N-th allocation fails, with standard error closed.
# Every run must end in one of two ways:
#   complete:  standard output is EXPECTED, standard error empty, status 0
#              (the failed allocation was one the program could do without);
#   exhausted: standard output is a prefix of EXPECTED, standard error is
#              exactly "out of memory", status 1. Such a run with standard
#              error open is made once more with both streams in one file,
#              where the message must come after all of that output.
# With standard error closed, nothing is said about it, and nothing may end
# up in standard output instead. At least one run must end exhausted: a
# sweep that injected nothing proves nothing. A program that makes no
# allocation after main has none to fail, and never runs out: the sweep
# says so, and passes (its test requires faults.count, which checks that
# the library counts an allocation where one is made).
#
# FAULT_LIBRARY is given to LD_PRELOAD as it is, so it must hold no space
# or colon: a name relative to the current folder will do.
set -u
expected=$1
library=$2
shift 3
name=$(basename "${!#}")
[ -e "${!#}" ] || { echo "FAIL: $name is not built: build it with ${DEMOS_BUILD_COMMAND:-cmake --build}"; exit 1; }
[ -e "$expected" ] || {
    echo "FAIL: $name: there is no expected text $expected: write it from the program with" \
        "${DEMOS_BUILD_COMMAND:-cmake --build} --target update_expected, and read it through"
    exit 1
}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

printf 'out of memory\n' >"$work/message"
expected_text=$(cat "$expected"; printf x)
expected_text=${expected_text%x}

command=("$@")

# Runs the command with the given fault variables.
run() {
    env "$@" FAULT_REPORT="$work/report" LD_PRELOAD="$library" "${command[@]}" </dev/null
}

# Whether standard output holds the beginning of the expected text (or all).
output_is_prefix() {
    local text
    text=$(cat "$work/stdout"; printf x)
    text=${text%x}
    [[ $expected_text == "$text"* ]]
}

# Whether the last run wrote the whole text and ended with 0, with nothing on
# standard error if it was open: completed true|false.
completed() {
    [ "$status" -eq 0 ] && cmp -s "$expected" "$work/stdout" && { ! $1 || [ ! -s "$work/stderr" ]; }
}

# Counts the last run as complete or exhausted, or reports it as failed.
sort_run() {
    local how=$1 stderr_open=$2
    if completed "$stderr_open"; then
        complete=$((complete + 1))
        return
    fi
    if [ "$status" -eq 1 ] && output_is_prefix &&
        { ! $stderr_open || cmp -s "$work/message" "$work/stderr"; }; then
        exhausted=$((exhausted + 1))
        return
    fi
    echo "FAIL: $name, $how: status $status, $(wc -c <"$work/stdout" | tr -d ' ') bytes of output, standard error:"
    $stderr_open && sed -n l "$work/stderr"
    failed=$((failed + 1))
    return 1
}

run FAULT_ALLOC_NTH=0 >"$work/stdout" 2>"$work/stderr"
status=$?
if ! completed true; then
    echo "FAIL: $name does not complete with the fault library loaded and idle (status $status)"
    if ! difference=$(cmp "$expected" "$work/stdout" 2>&1); then
        # cmp: "A B differ: byte N, line L", or "cmp: EOF on B after byte N, line L".
        line=$(sed -nE 's/.*line ([0-9]+).*/\1/p' <<<"$difference")
        echo "  its text differs from $expected: ${difference#*: }"
        if [ -n "$line" ]; then
            echo "  expected line $line: '$(sed -n "${line}p" "$expected")'"
            echo "  actual line $line:   '$(sed -n "${line}p" "$work/stdout")'"
        fi
    fi
    [ -s "$work/stderr" ] && { echo "  standard error:"; sed -n l "$work/stderr"; }
    exit 1
fi
read -r count writes <"$work/report" || {
    echo "FAIL: $library reported no allocation count for $name"
    exit 1
}
if [ "$writes" -ne 1 ]; then
    echo "FAIL: $name wrote its text in $writes writes, not in one"
    exit 1
fi
if [ "$count" -eq 0 ]; then
    echo "$name: no allocation after main, so none to fail: it never runs out of storage"
    exit 0
fi

complete=0
exhausted=0
again=0
failed=0
for ((nth = 1; nth <= count + 1; nth++)); do
    for variable in FAULT_ALLOC_NTH FAULT_ALLOC_FROM; do
        how="allocation $nth of $count failing ($variable)"
        run "$variable=$nth" >"$work/stdout" 2>"$work/stderr"
        status=$?
        if sort_run "$how" true && [ "$status" -eq 1 ]; then
            cat "$work/stdout" "$work/message" >"$work/ordered"
            again=$((again + 1))
            run "$variable=$nth" >"$work/stdout" 2>&1
            if ! cmp -s "$work/ordered" "$work/stdout"; then
                echo "FAIL: $name, $how: the message is not written after the pending output"
                sed -n l "$work/stdout"
                failed=$((failed + 1))
            fi
        fi
    done
    run FAULT_ALLOC_NTH="$nth" >"$work/stdout" 2>&-
    status=$?
    sort_run "allocation $nth of $count failing, standard error closed" false
done

echo "$name: $count allocations after main; $((3 * (count + 1) + again)) runs: $complete complete, $exhausted exhausted storage, $again of those again with both streams in one file; $failed failed"
if [ "$exhausted" -eq 0 ]; then
    echo "FAIL: no run of $name ended in exhausted storage, so no failure was injected"
    failed=$((failed + 1))
fi
exit $((failed > 0))

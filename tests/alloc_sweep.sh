#!/usr/bin/env bash
# Usage: alloc_sweep.sh EXPECTED FAULT_LIBRARY PROGRAM
#
# Counts the heap allocations PROGRAM makes once main has started, then runs
# it once for every N from 1 to that count plus one with the N-th of them
# failing. Every run must end in one of two ways:
#   complete:  standard output is EXPECTED, standard error empty, status 0
#              (the failed allocation was one the program could do without);
#   exhausted: standard output is a prefix of EXPECTED, standard error is
#              exactly "out of memory", status 1, and with both streams in one
#              file the message comes after all of that output.
# At least one run must end exhausted: a sweep that injected nothing proves
# nothing.
set -u
expected=$1
library=$2
program=$3
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf 'out of memory\n' >"$work/message"
expected_text=$(cat "$expected"; printf x)
expected_text=${expected_text%x}

# Whether a file holds the beginning of the expected text (or all of it).
is_prefix() {
    local text
    text=$(cat "$1"; printf x)
    text=${text%x}
    [[ $expected_text == "$text"* ]]
}

# Runs the program with the N-th allocation failing (0: none).
run_failing() {
    FAULT_ALLOC_NTH=$1 FAULT_ALLOC_REPORT="$work/count" LD_PRELOAD="$library" "$program" </dev/null
}

# Whether the last run wrote the whole text, nothing else, and ended with 0.
completed() {
    [ "$status" -eq 0 ] && [ ! -s "$work/stderr" ] && cmp -s "$expected" "$work/stdout"
}

run_failing 0 >"$work/stdout" 2>"$work/stderr"
status=$?
if ! completed; then
    echo "FAIL: $name does not complete with the library preloaded and nothing failing (status $status)"
    cat "$work/stderr"
    exit 1
fi
if [ ! -s "$work/count" ]; then
    echo "FAIL: $library reported no allocation count for $name"
    exit 1
fi
count=$(cat "$work/count")

complete=0
exhausted=0
failures=0
for ((nth = 1; nth <= count + 1; nth++)); do
    run_failing "$nth" >"$work/stdout" 2>"$work/stderr"
    status=$?
    size=$(wc -c <"$work/stdout" | tr -d ' ')
    if completed; then
        complete=$((complete + 1))
        continue
    fi
    if [ "$status" -eq 1 ] && cmp -s "$work/message" "$work/stderr" && is_prefix "$work/stdout"; then
        run_failing "$nth" >"$work/both" 2>&1
        cat "$work/stdout" "$work/message" >"$work/ordered"
        if cmp -s "$work/ordered" "$work/both"; then
            exhausted=$((exhausted + 1))
            continue
        fi
        echo "FAIL: $name, allocation $nth: the message is not written after the pending output"
        sed -n l "$work/both"
        failures=$((failures + 1))
        continue
    fi
    echo "FAIL: $name, allocation $nth of $count failing: status $status, $size bytes of output, standard error:"
    sed -n l "$work/stderr"
    failures=$((failures + 1))
done

echo "$name: $count allocations after main; $((count + 1)) runs: $complete complete, $exhausted exhausted storage, $failures undefined"
if [ "$exhausted" -eq 0 ]; then
    echo "FAIL: no run of $name ended in exhausted storage, so no failure was injected"
    failures=$((failures + 1))
fi
exit $((failures > 0))

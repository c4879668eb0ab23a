#!/usr/bin/env bash
# Usage: golden.sh EXPECTED COMMAND [ARG...]
#
# Runs COMMAND and passes when its standard output is EXPECTED to the byte,
# its standard error is empty and its exit status is 0. On failure it shows
# what differed, with every line end marked by $ so trailing spaces show.
set -u
expected=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$@" >"$work/stdout" 2>"$work/stderr" </dev/null
status=$?

failed=0
if ! cmp -s "$expected" "$work/stdout"; then
    echo "FAIL: standard output differs from $expected ($(wc -c <"$work/stdout") bytes, expected $(wc -c <"$expected")):"
    diff -u --label expected --label actual "$expected" "$work/stdout" | cat -A
    failed=1
fi
if [ -s "$work/stderr" ]; then
    echo "FAIL: standard error is not empty:"
    cat -A "$work/stderr"
    failed=1
fi
if [ "$status" -ne 0 ]; then
    echo "FAIL: exit status $status, expected 0"
    failed=1
fi
[ "$failed" -eq 0 ] && echo "ok: $(basename "${!#}") wrote $(wc -c <"$expected") expected bytes, nothing on standard error, status 0"
exit "$failed"

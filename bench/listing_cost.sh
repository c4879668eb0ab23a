#!/usr/bin/env bash
# Usage: bench/listing_cost.sh BUILD_DIR
#
# Prints what heap_listing takes to list two records, in wall time and most
# memory resident (GNU time's -v): the run of 1 000 000 lines, each with
# blocks allocated and freed, and a record of 1 000 000 blocks all in use at
# once, from one statement. Its memory grows with the blocks in use, not
# with the record.
# cmake --preset default &&
# cmake --build build/default --target bench_lines_explained heap_listing &&
# bench/listing_cost.sh build/default
set -eu
[ "$#" -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
bench=$1/bench
list=$1/explain/heap_listing
[ -x "$bench/bench_lines_explained" ] || bench=$1/bench/${CONFIG:-RelWithDebInfo}
[ -x "$list" ] || list=$1/explain/${CONFIG:-RelWithDebInfo}/heap_listing
[ -x "$bench/bench_lines_explained" ] && [ -x "$list" ] ||
    { echo "no bench_lines_explained or heap_listing in $1: build them first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for -v" >&2; exit 1; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-22s %12s %9s %12s\n' run "record (B)" seconds "max RSS (kB)"
for run in "many 1000000" "in-use 1000000"; do
    if [ "${run%% *}" = many ]; then
        HEAP_RECORD=$work/record "$bench/bench_lines_explained" $run >/dev/null 2>&1
    else
        awk -v n="${run#* }" 'BEGIN {
            print "heap record 2"; print "O 1 bench/lines.cpp:21\tstd::list<int>::push_back"
            for (i = 1; i <= n; i++) print "+24 1"
            print "O 2 bench/lines.cpp:24\tstd::list<int>::pop_front"
            for (i = 1; i <= n; i++) print "-" i " 2"
            print "X" }' >"$work/record"
    fi
    /usr/bin/time -v -o "$work/time" "$list" bench "$work/record" "$root" "$work/listing"
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
        for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    printf '%-22s %12s %9s %12s\n' "$run" "$(wc -c <"$work/record")" "$seconds" "$rss"
done

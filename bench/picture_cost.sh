#!/usr/bin/env bash
# Usage: bench/picture_cost.sh BUILD_DIR
#
# Prints what heap_picture takes to draw two runs' records, in wall time,
# most memory resident (GNU time's -v) and the size of the picture: one of
# 1 000 000 lines, each with blocks allocated and freed, and one of a line
# of 20 MB. Both should be bounded: the first in tens of MB, linear in time,
# the second as small as a short run's.
# cmake --preset default &&
# cmake --build build/default --target bench_lines_explained heap_picture &&
# bench/picture_cost.sh build/default
set -eu
[ "$#" -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
bench=$1/bench
draw=$1/explain/heap_picture
[ -x "$bench/bench_lines_explained" ] || bench=$1/bench/${CONFIG:-RelWithDebInfo}
[ -x "$draw" ] || draw=$1/explain/${CONFIG:-RelWithDebInfo}/heap_picture
[ -x "$bench/bench_lines_explained" ] && [ -x "$draw" ] ||
    { echo "no bench_lines_explained or heap_picture in $1: build them first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for -v" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-22s %12s %9s %12s %10s\n' run "record (B)" seconds "max RSS (kB)" "SVG (B)"
for run in "many 1000000" "many 100000" "wide 20000000"; do
    HEAP_RECORD=$work/record "$bench/bench_lines_explained" $run >/dev/null 2>&1
    /usr/bin/time -v -o "$work/time" "$draw" bench "$work/record" "$work/svg"
    seconds=$(awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); s = 0;
        for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time")
    rss=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time")
    printf '%-22s %12s %9s %12s %10s\n' "$run" "$(wc -c <"$work/record")" "$seconds" "$rss" \
        "$(wc -c <"$work/svg")"
done

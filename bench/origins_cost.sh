#!/usr/bin/env bash
# Usage: bench/origins_cost.sh [RUNS] BUILD_DIR
#
# Prints the mean wall time of one run, plain and explained, and the one
# against the other: of bench_million (a million blocks, each named by its
# statement, a walk of frame pointers finding it), of bench_million
# strings (a third of them a long string's, which the library's unwinder
# finds), and of the three programs, whose cost is the fixed one of
# reading the debug information:
# cmake --preset default && cmake --build build/default &&
# bench/origins_cost.sh build/default
set -eu
runs=10
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    runs=$1
    shift
fi
[ "$#" -eq 1 ] || { echo "usage: $0 [RUNS] BUILD_DIR" >&2; exit 2; }
build=$1
[ -x "$build/bench/bench_million_explained" ] ||
    { echo "no bench_million in $build: build it first" >&2; exit 1; }

TIMEFORMAT=%3R
mean() {
    "$@" >/dev/null 2>&1 # warm the page cache
    local seconds
    seconds=$({ time for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done; } 2>&1)
    awk -v s="$seconds" -v runs="$runs" 'BEGIN { printf "%.1f", s * 1000 / runs }'
}
printf '%-24s %12s %12s %9s\n' run "plain ms" "explained ms" "× plain"
row() {
    local name=$1 plain=$2 explained=$3
    shift 3
    local p e
    p=$(mean "$plain" "$@")
    e=$(mean "$explained" "$@")
    awk -v n="$name" -v p="$p" -v e="$e" \
        'BEGIN { printf "%-24s %12.1f %12.1f %9.1f\n", n, p, e, e / (p > 0 ? p : 0.1) }'
}
row "a million blocks" "$build/bench/bench_million" "$build/bench/bench_million_explained"
row "a million, strings" "$build/bench/bench_million" "$build/bench/bench_million_explained" strings
for demo in list_demo deque_demo vector_demo; do
    row "$demo" "$build/$demo/$demo" "$build/explain/${demo}_explained"
done

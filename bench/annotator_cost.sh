#!/usr/bin/env bash
# Usage: bench/annotator_cost.sh [RUNS] BUILD_DIR
#
# Prints the mean wall time of one run of bench_blocks (100 000 blocks under
# 100 lines), plain, explained, and explained with its record written, and
# each against the plain one; and, where valgrind is installed, the
# instructions one run takes, which a busy machine does not change:
# cmake --preset default &&
# cmake --build build/default --target bench_blocks bench_blocks_explained &&
# bench/annotator_cost.sh build/default
set -eu
runs=50
if [[ ${1:-} =~ ^[0-9]+$ ]]; then
    runs=$1
    shift
fi
[ "$#" -eq 1 ] || { echo "usage: $0 [RUNS] BUILD_DIR" >&2; exit 2; }
bench=$1/bench
[ -x "$bench/bench_blocks_explained" ] || bench=$1/bench/${CONFIG:-RelWithDebInfo}
[ -x "$bench/bench_blocks_explained" ] || { echo "no bench_blocks in $1: build it first" >&2; exit 1; }
record=$(mktemp)
trap 'rm -f "$record"' EXIT

TIMEFORMAT=%3R
mean() {
    "$@" >/dev/null 2>&1 # warm the page cache
    local seconds
    seconds=$({ time for ((i = 0; i < runs; i++)); do "$@" >/dev/null 2>&1; done; } 2>&1)
    awk -v s="$seconds" -v runs="$runs" 'BEGIN { printf "%.2f", s * 1000 / runs }'
}
# The instructions callgrind counts in one run, or "-" without valgrind.
instructions() {
    command -v valgrind >/dev/null || { echo -; return; }
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        awk '/refs:/ { gsub(",", "", $NF); print $NF }'
}
plain=$(mean "$bench/bench_blocks")
plain_instructions=$(instructions "$bench/bench_blocks")
printf '%-12s %10s %8s %14s %8s\n' build "ms/run" "× plain" instructions "× plain"
for build in plain explained recorded; do
    case $build in
    plain) run=("$bench/bench_blocks") ;;
    explained) run=("$bench/bench_blocks_explained") ;;
    recorded) run=(env HEAP_RECORD="$record" "$bench/bench_blocks_explained") ;;
    esac
    ms=$plain
    [ "$build" = plain ] || ms=$(mean "${run[@]}")
    # valgrind follows no env: the variable is given to valgrind itself.
    if [ "$build" = recorded ]; then
        count=$(HEAP_RECORD="$record" instructions "$bench/bench_blocks_explained")
    else
        count=$(instructions "${run[@]}")
    fi
    awk -v b="$build" -v ms="$ms" -v p="$plain" -v n="$count" -v pn="$plain_instructions" \
        'BEGIN { printf "%-12s %10.2f %8.2f %14s %8s\n", b, ms, ms / p, n,
                 n == "-" ? "-" : sprintf("%.2f", n / pn) }'
done

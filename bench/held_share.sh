#!/usr/bin/env bash
# Usage: bench/held_share.sh BUILD_DIR [MIB...]
#
# Prints how many 16-byte blocks the probe tests/probes/held.cpp holds
# before operator new gives up, plain and explained, under each limit of the
# address space given in MiB (by default 64 to 1024, in steps of 32), and
# the explained build's share of the plain count, which the annotator's
# table of blocks keeps at 5/9 or more past the fixed cost of the debug
# information the explained build reads (at small limits, a large part of
# them where the C library's is installed); then the least share of all. Linux
# only (prlimit, from util-linux):
# cmake --preset default &&
# cmake --build build/default --target probe_held probe_held_explained &&
# bench/held_share.sh build/default
set -eu
[ "$#" -ge 1 ] || { echo "usage: $0 BUILD_DIR [MIB...]" >&2; exit 2; }
tests=$1/tests
shift
[ -x "$tests/probe_held_explained" ] || tests=$tests/${CONFIG:-RelWithDebInfo}
[ -x "$tests/probe_held_explained" ] || { echo "no probe_held in $tests: build it first" >&2; exit 1; }
command -v prlimit >/dev/null || { echo "no prlimit to limit the address space" >&2; exit 1; }
limits=("$@")
[ "${#limits[@]}" -gt 0 ] || mapfile -t limits < <(seq 64 32 1024)

# The blocks the probe held at first under a limit of $2 MiB.
held() {
    prlimit --as=$(($2 * 1024 * 1024)) "$1" 2>/dev/null | cut -d' ' -f1
}
printf '%8s %12s %12s %8s\n' MiB plain explained share
least=
for limit in "${limits[@]}"; do
    plain=$(held "$tests/probe_held" "$limit")
    explained=$(held "$tests/probe_held_explained" "$limit")
    share=$(awk -v e="$explained" -v p="$plain" 'BEGIN { printf "%.1f", e * 100 / p }')
    printf '%8s %12s %12s %7s%%\n' "$limit" "$plain" "$explained" "$share"
    least=$(awk -v l="${least:-101}" -v s="$share" 'BEGIN { print (s < l ? s : l) }')
done
echo "least share: $least%"

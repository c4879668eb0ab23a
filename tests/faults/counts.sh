#!/usr/bin/env bash
# Usage: counts.sh FAULT_LIBRARY -- COMMAND [ARG...]
#
# Runs COMMAND, a program that allocates once main has started, with the
# fault library preloaded and idle: the library must report a count of
# allocations above 0. The sweep and the out-of-memory cases take a count
# of 0 to mean a program that never runs out, and pass it; they require
# this check, so that a library that counts nothing fails here first.
set -u
library=$1
shift 2
name=$(basename "${!#}")
report=$(mktemp) || exit 1
trap 'rm -f "$report"' EXIT
FAULT_REPORT=$report LD_PRELOAD=$library "$@" </dev/null >/dev/null || {
    echo "FAIL: $name ended with status $? with the fault library loaded and idle"
    exit 1
}
read -r count _ <"$report"
if ! [ "${count:-0}" -gt 0 ] 2>/dev/null; then
    echo "FAIL: $library counted '${count:-}' allocations for $name, which allocates after main"
    exit 1
fi
echo "ok: $library counts what $name allocates after main: $count"

#!/usr/bin/env bash
# Two programs on the batch rows of bench/batch.sh side by side: RUNS runs of each in turn on one
# core (CPU, default 3), the medians of their wall times as rows per second, and the instructions
# of one run of each on the first 20,000 rows counted by valgrind (repeatable where times on a
# shared machine are not; this machine's perf has no hardware counters).
#   bench/pair.sh OLD NEW [OPTION...]       # e.g. bench/pair.sh /tmp/old/orifice build/orifice --report
#   ROWS=100000 RUNS=9 TEMPS=20 CPU=3       # TEMPS: the rows at 20 temperatures only
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
old="$(realpath "$1")" new="$(realpath "$2")"
shift 2
rows="${ROWS:-100000}" runs="${RUNS:-9}" cpu="${CPU:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The generator of bench/batch.sh, with its rows.
sed -n '/^conditions() {/,/^}/p' "$root/bench/batch.sh" >"$work/conditions.sh"
# shellcheck disable=SC1091
source "$work/conditions.sh"
conditions "$rows" "${TEMPS:-0}" >"$work/rows.csv"
once() {  # once PROGRAM OPTION...: the wall time of one run, s
    rm -f "$work/PRN"
    local s e
    s=$(date +%s.%N)
    (cd "$work" && taskset -c "$cpu" "$@" --batch rows.csv --output /dev/null 2>/dev/null) || true
    e=$(date +%s.%N)
    awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}
: >"$work/old" && : >"$work/new"
for _ in $(seq "$runs"); do
    once "$old" "$@" >>"$work/old"
    once "$new" "$@" >>"$work/new"
done
head -n 20001 "$work/rows.csv" >"$work/count.csv"
instructions() {
    rm -f "$work/PRN"
    (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" --batch count.csv \
        --output /dev/null 2>&1 >/dev/null | awk '/Collected/ { print $4 }')
}
for p in old new; do
    prog=$old
    [ "$p" = new ] && prog=$new
    sort -n "$work/$p" | awk -v n="$rows" -v p="$p" -v i="$(instructions "$prog" "$@")" '{ t[NR] = $1 }
        END { printf "%s: %8.0f rows/s (median of %d, %.0f to %.0f), %.0f instructions a row\n",
              p, n / t[int((NR + 1) / 2)], NR, n / t[NR], n / t[1], i / 20000 }'
done

#!/usr/bin/env bash
# One job on several cores: the batch on the 1,000,000 rows of bench/batch.sh with --jobs 1 and
# --jobs N, and orifice.size of many tags in one call with threads=1 and threads=N, each pair run
# in turn RUNS times pinned to the same N cores (CPUS); the medians as rows (tags) per second and
# their ratio, the peak memory of each batch, and whether the two batches wrote the same bytes.
# The machine's load (uptime) is printed before and after: other work on those cores shows in it.
# Goals: --jobs 4 at least 3.5 times the rows/s of --jobs 1, the same bytes; threads=4 at least
# 3.5 times threads=1.
#   bench/jobs.sh                  # N=4 CPUS=4-7 ROWS=1000000 TAGS=200000 RUNS=5
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/${BUILD:-build}"
program="${PROGRAM:-$build/orifice}"
n="${N:-4}" cpus="${CPUS:-4-7}" rows="${ROWS:-1000000}" tags="${TAGS:-200000}" runs="${RUNS:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed -n '/^conditions() {/,/^}/p' "$here/batch.sh" >"$work/conditions.sh"
# shellcheck disable=SC1091
source "$work/conditions.sh"
conditions "$rows" >"$work/rows.csv"
echo "load before: $(uptime | sed 's/.*load average: //')"

seconds() {  # seconds COMMAND...: the wall time of one run pinned to the cores
    local s e
    s=$(date +%s.%N)
    taskset -c "$cpus" "$@" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }

: >"$work/one" && : >"$work/many"
for _ in $(seq "$runs"); do
    seconds "$program" --batch "$work/rows.csv" --output /dev/null --jobs 1 >>"$work/one"
    seconds "$program" --batch "$work/rows.csv" --output /dev/null --jobs "$n" >>"$work/many"
done
taskset -c "$cpus" "$program" --batch "$work/rows.csv" --output "$work/one.csv" --jobs 1 2>/dev/null || true
taskset -c "$cpus" "$program" --batch "$work/rows.csv" --output "$work/many.csv" --jobs "$n" 2>/dev/null || true
same=$(cmp -s "$work/one.csv" "$work/many.csv" && echo "the same bytes" || echo "DIFFERENT bytes")
peak() { { /usr/bin/time -f %M taskset -c "$cpus" "$program" --batch "$work/rows.csv" --output /dev/null --jobs "$1" 2>&1 >/dev/null || true; } | tail -n 1; }
awk -v r="$rows" -v n="$n" -v c="$cpus" -v a="$(median <"$work/one")" -v b="$(median <"$work/many")" \
    -v p1="$(peak 1)" -v pn="$(peak "$n")" -v same="$same" -v runs="$runs" 'BEGIN {
    printf "batch, %d rows on cores %s (medians of %d):\n", r, c, runs
    printf "  --jobs 1: %8.0f rows/s (%.3f s), peak %d KB\n", r / a, a, p1
    printf "  --jobs %d: %8.0f rows/s (%.3f s), peak %d KB; %.2f times --jobs 1 (goal 3.5), %s\n",
           n, r / b, b, pn, a / b, same
}'

if [ -f "$build/python/interpreter" ]; then
    python="$(cat "$build/python/interpreter")"
    : >"$work/py1" && : >"$work/pyn"
    for _ in $(seq "$runs"); do
        PYTHONPATH="$build/python" taskset -c "$cpus" "$python" "$here/python_bench.py" many 1 "$tags" 1 | awk '{ print $2 }' >>"$work/py1"
        PYTHONPATH="$build/python" taskset -c "$cpus" "$python" "$here/python_bench.py" many 1 "$tags" "$n" | awk '{ print $2 }' >>"$work/pyn"
    done
    sort -n "$work/py1" | awk -v t="$tags" -v n="$n" -v b="$(sort -n "$work/pyn" | median)" '{ r[NR] = $1 }
        END { a = r[int((NR + 1) / 2)]
              printf "orifice.size, %d tags in one call:\n  threads=1: %8.0f tags/s\n", t, a
              printf "  threads=%d: %8.0f tags/s; %.2f times threads=1 (goal 3.5)\n", n, b, b / a }'
else
    echo "orifice.size: skipped, the Python module is off in $build"
fi
echo "load after: $(uptime | sed 's/.*load average: //')"

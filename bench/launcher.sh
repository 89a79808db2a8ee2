#!/usr/bin/env bash
# What the launcher ./orifice adds to the program's own start when there is nothing to rebuild:
# the median wall time of RUNS starts of `./orifice --version` against `build-program/orifice
# --version`, one after the other.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${RUNS:-21}"
"$root/orifice" --version >/dev/null  # builds the program if it is missing or stale
median() {  # median wall time in ms of RUNS runs of the command given
    for _ in $(seq "$runs"); do
        s=$(date +%s%N)
        "$@" >/dev/null
        e=$(date +%s%N)
        echo $(((e - s) / 1000))
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.2f", t[int((NR + 1) / 2)] / 1000 }'
}
direct=$(median "$root/build-program/orifice" --version)
launched=$(median "$root/orifice" --version)
awk -v d="$direct" -v l="$launched" 'BEGIN {
    printf "program alone %.2f ms, through ./orifice %.2f ms: the launcher adds %.1f ms (goal: under 100 ms)\n", d, l, l - d
}'

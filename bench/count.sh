#!/usr/bin/env bash
# Instructions of one calculation, one tag's core steps and one library size() per tap type, and
# of size() at 20 temperatures in turn, counted by valgrind (bench/count.cpp): repeatable on a
# shared machine. Needs valgrind.
#   bench/count.sh            # N=2000; BUILD=dir for another build directory of the source root
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/${BUILD:-build}"
n="${N:-2000}"
cmake --build "$build" --target count >/dev/null
count() {  # count WHAT ITAP N: the instructions of the whole run
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/bench/count" "$@" 2>&1 |
        awk '/Collected/ { print $4 }'
}
printf '%-6s %12s %12s %12s %12s %14s\n' ITAP calculation steps "size()" "size() 20 T" "size()/calc"
for itap in 1 2 3 4; do
    row=()
    for what in calc steps size size20; do
        base=$(count "$what" "$itap" 0)
        all=$(count "$what" "$itap" "$n")
        row+=($(( (all - base) / n )))
    done
    awk -v i="$itap" -v a="${row[0]}" -v b="${row[1]}" -v c="${row[2]}" -v d="${row[3]}" \
        'BEGIN { printf "%-6s %12d %12d %12d %12d %14.2f\n", i, a, b, c, d, c / a }'
done

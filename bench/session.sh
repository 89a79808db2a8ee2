#!/usr/bin/env bash
# Process benchmark: the wall time and peak resident memory of a scripted session of the program
# (bench/session.txt: one calculation of each tap type, each report on the console, then STOP)
# against a C++ program that only starts and exits (bench/trivial.cpp, built with the program's
# own compile and link options). bench/launch starts both by posix_spawn, in pairs, and takes the
# medians. Goals: the session within 1.3 times the trivial program's wall time and within 2 MB
# of its peak memory.
#
#   bench/session.sh                  # builds build/ (preset default) when needed; RUNS=21
#   RUNS=201 bench/session.sh
#   BUILD=build-other bench/session.sh                # another build directory
#   PROGRAM=/path/to/orifice bench/session.sh         # measure another build of the program
set -euo pipefail
export LC_ALL=C
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
runs="${RUNS:-21}"
build="$root/${BUILD:-build}"
session="$here/session.txt"

if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ -n "${BUILD:-}" ]; then
        cmake -S "$root" -B "$build" -G Ninja >/dev/null
    else
        (cd "$root" && cmake --preset default >/dev/null)
    fi
fi
cmake --build "$build" --target orifice trivial launch >/dev/null
program="${PROGRAM:-$build/orifice}"
trivial="$build/bench/trivial"

# The program writes PRN only when asked to print; it runs in a directory of its own anyway.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
status=0
"$program" <"$session" >"$work/screen" 2>"$work/errors" || status=$?
if [ "$status" -ne 0 ] || ! grep -q "Stop - Program terminated." "$work/screen"; then
    echo "the scripted session did not end with STOP (exit status $status):" >&2
    cat "$work/errors" >&2
    exit 1
fi

"$build/bench/launch" "$runs" "$session" "$trivial" "$program" >"$work/medians"
read -r _ trivial_us trivial_kb < <(sed -n 1p "$work/medians")
read -r _ program_us program_kb < <(sed -n 2p "$work/medians")

echo "process benchmark (medians of $runs runs in pairs, started by posix_spawn)"
printf '  %-34s %8s us %8s KB\n' "trivial C++ program" "$trivial_us" "$trivial_kb" \
    "scripted session (4 calculations)" "$program_us" "$program_kb"
verdict() { if [ "$1" = 1 ]; then echo "goal met"; else echo "goal missed"; fi; }
ratio="$(awk -v p="$program_us" -v t="$trivial_us" 'BEGIN { printf "%.2f", p / t }')"
echo "  wall time: $ratio times the trivial program's (goal 1.3):" \
     "$(verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 1.3) }')")"
extra=$((program_kb - trivial_kb))
echo "  peak memory: $extra KB above the trivial program's (goal 2048 KB):" \
     "$(verdict "$((extra <= 2048))")"

#!/usr/bin/env bash
# Process benchmark: the wall time and peak resident memory of a scripted session of the program
# (bench/session.txt: one calculation of each tap type, each report on the console, then STOP),
# measured in the same run as a C++ program that only starts and exits (bench/trivial.cpp).
# Goals: the session within 1.5 times the trivial program's wall time and within 2 MB of its
# peak memory.
#
#   bench/session.sh            # builds build/ when needed; RUNS=200 by default
#   RUNS=1000 bench/session.sh
#   PROGRAM=/path/to/orifice bench/session.sh   # measure another build of the program
set -euo pipefail
export LC_ALL=C  # a decimal point in the clock readings
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
runs="${RUNS:-200}"
session="$here/session.txt"

if [ ! -f "$root/build/CMakeCache.txt" ]; then
    (cd "$root" && cmake --preset default >/dev/null)
fi
cmake --build "$root/build" --target orifice trivial -j 2 >/dev/null
program="${PROGRAM:-$root/build/orifice}"
trivial="$root/build/bench/trivial"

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

# Wall time of one run, in microseconds. hyperfine runs the programs without a shell when it can
# feed them their input itself (version 1.16 and later); through a shell, the few milliseconds of a
# run are too close to the shell's own time for its correction to hold.
if command -v hyperfine >/dev/null 2>&1 && hyperfine --help 2>/dev/null | grep -q -- '--input'; then
    tool="hyperfine, median of $runs runs each"
    hyperfine -N --warmup 20 --runs "$runs" --style none --input "$session" --output null \
        --export-json "$work/times.json" "$trivial" "$program" \
        >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log" >&2; exit 1; }
    mapfile -t medians < <(grep -o '"median": *[0-9.e+-]*' "$work/times.json" | sed 's/.*: *//')
    trivial_us="$(awk -v s="${medians[0]}" 'BEGIN { printf "%.0f", s * 1e6 }')"
    program_us="$(awk -v s="${medians[1]}" 'BEGIN { printf "%.0f", s * 1e6 }')"
else
    # Each run timed on its own, the two programs in turn, so that a change in the machine's
    # load reaches both alike; the median of each program's runs stands for it.
    tool="shell loop, median of $runs runs each"
    times_t=()
    times_p=()
    for ((i = 0; i < runs + 10; i++)); do
        for which in t p; do
            if [ "$which" = t ]; then bin="$trivial"; else bin="$program"; fi
            start="${EPOCHREALTIME/./}"
            "$bin" <"$session" >/dev/null 2>&1 || true
            end="${EPOCHREALTIME/./}"
            if [ "$i" -ge 10 ]; then  # the first runs only warm the caches
                if [ "$which" = t ]; then times_t+=($((end - start))); else times_p+=($((end - start))); fi
            fi
        done
    done
    median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
    trivial_us="$(median "${times_t[@]}")"
    program_us="$(median "${times_p[@]}")"
fi

# Peak resident memory in KB: the least of a few runs.
peak_kb() {
    local best="" kb
    if [ ! -x /usr/bin/time ]; then
        echo "?"
        return
    fi
    for i in 1 2 3 4 5; do
        kb="$(/usr/bin/time -f '%M' "$1" <"$session" 2>&1 >/dev/null | tail -n 1)"
        if [ -z "$best" ] || [ "$kb" -lt "$best" ]; then best="$kb"; fi
    done
    echo "$best"
}
trivial_kb="$(peak_kb "$trivial")"
program_kb="$(peak_kb "$program")"

echo "process benchmark ($tool)"
printf '  %-34s %8s us %8s KB\n' "trivial C++ program" "$trivial_us" "$trivial_kb" \
    "scripted session (4 calculations)" "$program_us" "$program_kb"
verdict() { if [ "$1" = 1 ]; then echo "goal met"; else echo "goal missed"; fi; }
ratio="$(awk -v p="$program_us" -v t="$trivial_us" 'BEGIN { printf "%.2f", p / t }')"
echo "  wall time: $ratio times the trivial program's (goal 1.5):" \
     "$(verdict "$(awk -v r="$ratio" 'BEGIN { print (r <= 1.5) }')")"
if [ "$program_kb" != "?" ]; then
    extra=$((program_kb - trivial_kb))
    echo "  peak memory: $extra KB above the trivial program's (goal 2048 KB):" \
         "$(verdict "$((extra <= 2048))")"
else
    echo "  peak memory: /usr/bin/time is not installed (Debian package time)"
fi

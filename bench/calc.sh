#!/usr/bin/env bash
# Calculation benchmark: one whole calculation per tap type against its floor, the chain of the
# square roots, exponentials and logarithms it cannot avoid (bench/calc_bench.cpp). The
# repetitions of all benchmarks are interleaved at random, so that a change of the machine's load
# reaches each alike; the medians give the ratios. Goal: tap types 1 to 3 at most 1.25 times
# their floor. Tap type 4 is shown, not bound: its cost is roundings and divisions. Beside them,
# one tag sized by the core's steps and by the library's size() (goal: size() at most 1.2 times
# the calculation of its tap type).
#
#   bench/calc.sh                 # builds build/ (preset default) when needed; REPS=21
#   BUILD=build-other REPS=41 bench/calc.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/${BUILD:-build}"
reps="${REPS:-21}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ -n "${BUILD:-}" ]; then
        cmake -S "$root" -B "$build" -G Ninja >/dev/null
    else
        (cd "$root" && cmake --preset default >/dev/null)
    fi
fi
cmake --build "$build" --target calc_bench >/dev/null
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench/calc_bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.05 --benchmark_format=json >"$json" 2>/dev/null

python3 - "$json" "$reps" <<'EOF'
import json, statistics, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b["run_type"] == "iteration"]
times = {}
for b in runs:
    times.setdefault(b["run_name"], []).append(b["real_time"])
median = {name: statistics.median(t) for name, t in times.items()}
print("calculation benchmark (medians of %s interleaved repetitions, ns)" % sys.argv[2])
print("  ITAP  calculation  floor chain  its additions  floor  calculation/floor")
for itap in range(1, 5):
    calc = median["Calculation/ITAP:%d" % itap]
    chain = median["Floor/ITAP:%d" % itap]
    glue = median["Glue/ITAP:%d" % itap]
    floor = chain - glue
    goal = "" if itap == 4 else ("  goal met" if calc / floor <= 1.25 else "  goal missed")
    print("  %4d  %11.0f  %11.0f  %13.0f  %5.0f  %17.2f%s" % (itap, calc, chain, glue, floor,
                                                            calc / floor, goal))
print("one tag sized: the core's steps and the library's size() without the report page (ns)")
print("  ITAP  calculation  steps  size()  size()/calculation")
for itap in range(1, 5):
    calc = median["Calculation/ITAP:%d" % itap]
    steps = median["Steps/ITAP:%d" % itap]
    size = median["Size/ITAP:%d" % itap]
    goal = "  goal met" if size / calc <= 1.2 else "  goal missed"
    print("  %4d  %11.0f  %5.0f  %6.0f  %18.2f%s" % (itap, calc, steps, size, size / calc, goal))
EOF

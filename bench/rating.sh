#!/usr/bin/env bash
# Rating benchmark: one rating (DP at QMAX, QMAX at DP) against one legacy sizing of the same tap
# type, on the worked example (bench/calc_bench.cpp), repetitions interleaved at random, ratios
# of the medians. Goal: each rating at most 3 times the sizing.
#
#   bench/rating.sh               # needs a configured build/ (cmake --preset default); REPS=21
#   BUILD=build-other REPS=41 bench/rating.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/${BUILD:-build}"
cmake --build "$build" --target calc_bench >/dev/null
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench/calc_bench" --benchmark_filter="Calculation|DpAtQmax|QmaxAtDp" --benchmark_repetitions="${REPS:-21}" --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.05 --benchmark_format=json >"$json" 2>/dev/null

python3 - "$json" <<'PY'
import json, statistics, sys
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["run_type"] == "iteration":
        times.setdefault(b["run_name"], []).append(b["real_time"])
median = {name: statistics.median(t) for name, t in times.items()}
print("  ITAP  sizing ns  DP at QMAX ns  ratio  QMAX at DP ns  ratio")
for itap in range(1, 5):
    size, dp, q = (median["%s/ITAP:%d" % (n, itap)] for n in ("Calculation", "DpAtQmax", "QmaxAtDp"))
    print("  %4d  %9.0f  %13.0f  %5.2f  %13.0f  %5.2f" % (itap, size, dp, dp / size, q, q / size))
PY

#!/usr/bin/env bash
# The Python module on the worked example: orifice.size one tag a call against the C++ call
# (bench/size_bench.cpp), per tap type; many tags in one call over the four tap types; and beside
# them, in the same run, the peer's bore solve (Debian's python3-fluids), when it is installed.
# Goals: a call at most 5 us above the C++ call; at least 200,000 tags per second in one call.
# Every figure is of one thread: the module sizes a call's tags one after the other.
#
#   bench/python.sh               # builds build/ (preset default) when needed; REPS=11 TAGS=100000
#   BUILD=build-other REPS=21 bench/python.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/${BUILD:-build}"
reps="${REPS:-11}" tags="${TAGS:-100000}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    if [ -n "${BUILD:-}" ]; then
        cmake -S "$root" -B "$build" -G Ninja -DORIFICE_BENCH=ON >/dev/null
    else
        (cd "$root" && cmake --preset default >/dev/null)
    fi
fi
if [ ! -f "$build/python/interpreter" ]; then
    echo "python.sh: the Python module is off in $build (Debian: apt-get install pybind11-dev python3-dev)" >&2
    exit 1
fi
cmake --build "$build" --target size_bench _orifice >/dev/null
python="$(cat "$build/python/interpreter")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bench/size_bench" --benchmark_repetitions="$reps" --benchmark_min_time=0.1 \
    --benchmark_format=json >"$work/cpp.json" 2>/dev/null
PYTHONPATH="$build/python" "$python" "$here/python_bench.py" one "$reps" >"$work/one.txt"
PYTHONPATH="$build/python" "$python" "$here/python_bench.py" many "$reps" "$tags" >"$work/many.txt"
: >"$work/peer.txt"
for peer in "$python" /usr/bin/python3; do
    if [ -x "$(command -v "$peer")" ] && "$peer" -c 'import fluids' 2>/dev/null; then
        "$peer" "$here/python_bench.py" peer "$reps" >"$work/peer.txt"
        break
    fi
done

python3 - "$work" "$reps" "$tags" <<'PY'
import json, pathlib, statistics, sys
work, reps, tags = pathlib.Path(sys.argv[1]), sys.argv[2], int(sys.argv[3])
runs = [b for b in json.loads((work / "cpp.json").read_text())["benchmarks"] if b["run_type"] == "iteration"]
cpp = {}
for b in runs:
    cpp.setdefault(b["run_name"].split("/")[-1], []).append(b["real_time"])
one = dict(line.split() for line in (work / "one.txt").read_text().splitlines())
print(f"orifice.size, one tag a call, worked example (medians of {reps} repetitions, ns)")
print("  ITAP  C++ size()  orifice.size  difference  goal: at most 5000")
for itap in range(1, 5):
    c = statistics.median(cpp[f"ITAP:{itap}"])
    p = float(one[f"one/ITAP:{itap}"])
    print(f"  {itap:4}  {c:10.0f}  {p:12.0f}  {p - c:10.0f}  {'met' if p - c <= 5000 else 'missed'}")
rate = float((work / "many.txt").read_text().split()[1])
print(f"orifice.size, {tags} tags in one call over the four tap types: {rate:,.0f} tags/s"
      f" (goal: at least 200,000: {'met' if rate >= 200000 else 'missed'})")
peer = (work / "peer.txt").read_text().split()
if peer:
    print(f"peer, fluids differential_pressure_meter_solver, ISO 5167 orifice, corner taps:"
          f" {float(peer[1]):.0f} ns a bore (d = {peer[2]} mm)")
else:
    print("peer: skipped, python3-fluids is not installed (Debian: apt-get install python3-fluids)")
PY

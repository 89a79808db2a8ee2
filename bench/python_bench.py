"""The Python module's benchmarks, each on one thread but many's THREADS (bench/python.sh and
bench/jobs.sh run them):

    python_bench.py one REPS           orifice.size, one tag a call, per tap type: ns a call
    python_bench.py many REPS TAGS [THREADS]
                                       orifice.size of TAGS tags in one call (on THREADS
                                       threads, default 1): tags per second
    python_bench.py peer REPS          the peer's ISO 5167 bore solve (fluids): ns a solve

Each prints one line a measurement, "name median", the median over REPS repetitions. The
conditions are the worked example's (tests/worked_example.hpp): air, dry, at 20 deg C and
1000 mmH2O gauge, 1000 Nm3/h at 2500 mmH2O in a 100 mm pipe, 800 Nm3/h on average.
"""
import statistics
import sys
import time
import timeit

AIR = dict(qmax=1000, qav=800, normal_density=1.293, temperature=20, pressure_unit=2, pressure=1000,
           compressibility=1, viscosity=0.018, kappa=1.4, pipe_material=1, pipe_bore=100,
           plate_material=6, differential_pressure=2500)


def per_call(function, reps):
    """The median time of one call over reps repetitions of about 0.1 s each, ns."""
    timer = timeit.Timer(function)
    number = max(1, int(timer.autorange()[0] / 2))
    return statistics.median(timer.repeat(reps, number)) / number * 1e9


def one(reps):
    import orifice
    for tap in (1, 2, 3, 4):
        keywords = dict(AIR, tap=tap)
        print(f"one/ITAP:{tap} {per_call(lambda: orifice.size(**keywords), reps):.0f}")


def many(reps, tags, threads=1):
    import orifice
    # The worked example over the four tap types, one after the other.
    keywords = dict(AIR, tap=[1 + i % 4 for i in range(tags)])
    rates = []
    for _ in range(reps):
        start = time.perf_counter()
        results = orifice.size(**keywords, threads=threads)
        rates.append(tags / (time.perf_counter() - start))
        del results
    print(f"many {statistics.median(rates):.0f}")


def peer(reps):
    # fluids (Debian: python3-fluids): ISO 5167-2:2003 orifice, corner taps, the bore solved for
    # the worked example's mass flow; SI units, the legacy conditions converted as --iso2003
    # converts them (GAMMA1 1.3214 Kg/m3 from the report).
    from fluids.flow_meter import ISO_5167_ORIFICE, differential_pressure_meter_solver
    p1 = (1000 + 10332) * 9.80665
    p2 = p1 - 2500 * 9.80665

    def solve():
        return differential_pressure_meter_solver(D=0.1, rho=1.3214, mu=0.018e-3, k=1.4, P1=p1, P2=p2,
                                                  m=1000 * 1.293 / 3600, meter_type=ISO_5167_ORIFICE,
                                                  taps="corner")
    print(f"peer {per_call(solve, reps):.0f} {solve() * 1000:.4f}")


if __name__ == "__main__":
    what, reps = sys.argv[1], int(sys.argv[2])
    if what == "many":
        many(reps, int(sys.argv[3]), int(sys.argv[4]) if len(sys.argv) > 4 else 1)
    else:
        {"one": one, "peer": peer}[what](reps)

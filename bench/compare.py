#!/usr/bin/env python3
"""Random whole sessions of two builds of the program, compared byte for byte.

Each session is a file of answers: the print question, the identification, the sixteen
conditions (every tap type, dry and wet gas, both pressure units, values from ordinary to
extreme: pressures near vacuum, differential pressures beyond the line pressure, tiny and huge
flows, bores and viscosities), then the check screen, and a report, amendments or a new
calculation, up to four calculations, ending with STOP. Both programs get the same answers in a
fresh directory each; standard output, standard error, the exit status and PRN must agree.

    bench/compare.py OLD NEW [--sessions 3000] [--seed 1] [--keep DIR]

--keep DIR writes every session that differs as DIR/NNNN/in with the outputs of OLD (out, err,
status, prn), the layout of tests/golden-sessions.
"""
import argparse
import collections
import os
import random
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor


def field(x):
    """A number as a 10-byte F10.0 answer."""
    if isinstance(x, str):
        return x
    for digits in range(7, 0, -1):
        for fmt in ("%.{}G", "%.{}E"):
            s = (fmt.format(digits)) % x
            if len(s) <= 10:
                return s
    return "%.1E" % x


def spread(r, lo, hi):
    """Log-uniform between lo and hi."""
    import math
    return math.exp(r.uniform(math.log(lo), math.log(hi)))


def pick(r, ordinary, extremes, p_extreme=0.04):
    return r.choice(extremes) if r.random() < p_extreme else ordinary()


def conditions(r):
    gas = r.choice([1, 2])
    tap = r.choice([1, 2, 3, 4])
    qmax = pick(r, lambda: spread(r, 1, 1e6), [1e-30, 1e-6, 0.001, 9.9e9, 1e30, 3.4e38])
    qav = pick(r, lambda: qmax * r.uniform(0.05, 1.2), [1e-30, qmax, qmax * 10, 1e30])
    gamman = pick(r, lambda: spread(r, 0.08, 30), [1e-20, 1e-6, 1000, 1e20])
    lines = [str(gas), str(tap), field(qmax), field(qav), field(gamman)]
    if gas == 2:
        lines.append(field(pick(r, lambda: r.uniform(0, 100), [0, 100, 150, 1e4, 1e30])))
    t1 = pick(r, lambda: r.uniform(-40, 350), [-273.15, -273.16, -300, 0, 210, 374, 600, 1000, 1e4])
    lines.append(field(t1))
    unit = r.choice([1, 2])
    lines.append(str(unit))
    if unit == 1:  # Kg/cm2 gauge
        p = pick(r, lambda: r.uniform(-0.9, 50), [-1.0332, -1.03, -1, -2, 0, 1e4, 1e30])
    else:
        p = pick(r, lambda: r.uniform(-9000, 5e5), [-10332, -10331, -10300, -2e4, 0, 1e8, 1e30])
    lines.append(field(p))
    lines.append(field(pick(r, lambda: r.uniform(0.7, 1.3), [1e-30, 1e-3, 100, 1e30])))
    lines.append(field(pick(r, lambda: spread(r, 0.005, 0.1), [1e-30, 1e-9, 10, 1e30])))
    lines.append(field(pick(r, lambda: r.uniform(1.0, 1.7), [1e-30, 0.01, 0.5, 1, 100, 1e30])))
    lines.append(str(r.randint(1, 9)))
    lines.append(field(pick(r, lambda: spread(r, 10, 2000), [1e-30, 0.01, 1, 58.62, 1e5, 1e30])))
    lines.append(str(r.randint(1, 9)))
    lines.append(field(pick(r, lambda: spread(r, 10, 50000), [1e-30, 1e-3, 1e6, 1e8, 1e30])))
    return lines


def amendment(r):
    item = r.randint(1, 6)
    if item == 1:
        q = spread(r, 1, 1e6)
        return ["1", field(q), field(q * r.uniform(0.05, 1.2))]
    if item == 2:
        return ["2", field(pick(r, lambda: spread(r, 10, 50000), [1e-3, 1e8, 1e30]))]
    if item == 3:
        return ["3", field(pick(r, lambda: spread(r, 10, 2000), [0.01, 1e5]))]
    if item == 4:
        unit = r.choice([1, 2])
        p = r.uniform(-0.9, 50) if unit == 1 else r.uniform(-9000, 5e5)
        return ["4", str(unit), field(p)]
    return [str(item), str(r.randint(1, 9))]


def session(r):
    words = ["FE-1", "TAG", "JOB-2024", "AIR", "N2", "STEAM GAS", ""]
    lines = [r.choice(["1", "2"])] + [r.choice(words) for _ in range(3)]
    lines += conditions(r)
    calculations = r.randint(1, 4)
    for calc in range(calculations):
        lines.append("")  # the check screen's pause
        if calc == calculations - 1:
            lines += ["1", "", "3"]  # the report (paper set, or a pause on the console), STOP
            break
        then = r.choice(["amend", "report, amend", "report, new"])
        if then == "amend":
            lines += ["3"] + amendment(r)
        elif then == "report, amend":
            lines += ["1", "", "1"] + amendment(r)
        else:  # a new calculation from the print question
            lines += ["1", "", "2", r.choice(["1", "2"])] + [r.choice(words) for _ in range(3)]
            lines += conditions(r)
    return "\n".join(lines) + "\n"


def run(program, answers):
    with tempfile.TemporaryDirectory() as d:
        p = subprocess.run([program], input=answers.encode("latin-1"), cwd=d,
                           capture_output=True, timeout=60)
        prn = os.path.join(d, "PRN")
        data = open(prn, "rb").read() if os.path.isfile(prn) else None
        return p.stdout, p.stderr, p.returncode, data


def main():
    a = argparse.ArgumentParser()
    a.add_argument("old")
    a.add_argument("new")
    a.add_argument("--sessions", type=int, default=3000)
    a.add_argument("--seed", type=int, default=1)
    a.add_argument("--keep")
    o = a.parse_args()
    o.old, o.new = os.path.abspath(o.old), os.path.abspath(o.new)  # each run has its own directory
    r = random.Random(o.seed)
    inputs = [session(r) for _ in range(o.sessions)]

    def both(answers):
        return run(o.old, answers), run(o.new, answers)

    with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        results = list(pool.map(both, inputs))
    endings = collections.Counter()
    differ = []
    for i, (answers, (old, new)) in enumerate(zip(inputs, results)):
        out, err, status, prn = old
        reports = out.count(b"Qcal") + (prn or b"").count(b"Qcal")
        kind = "stop" if status == 0 else ("math error" if b"MATH" in err or b"MATH" in out
                                           else "status %d" % status)
        endings[kind] += 1
        endings["reports"] += reports
        endings["with PRN"] += prn is not None
        if old != new:
            differ.append(i)
            if o.keep:
                d = os.path.join(o.keep, "%04d" % (len(differ)))
                os.makedirs(d, exist_ok=True)
                open(os.path.join(d, "in"), "w", encoding="latin-1").write(answers)
                open(os.path.join(d, "out"), "wb").write(out)
                open(os.path.join(d, "err"), "wb").write(err)
                open(os.path.join(d, "status"), "w").write("%d\n" % status)
                if prn is not None:
                    open(os.path.join(d, "prn"), "wb").write(prn)
    print("%d sessions (seed %d): %s" % (len(inputs), o.seed,
          ", ".join("%s %d" % kv for kv in sorted(endings.items()))))
    print("%d differ%s" % (len(differ), (": " + " ".join(map(str, differ[:20]))) if differ else ""))
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())

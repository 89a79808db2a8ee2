#!/usr/bin/env python3
"""The build keeps the sizing door: a one-line source that includes a header compiles with the
include directories of a face's target when the face links that header's folder, and fails for
want of the header when it does not (calc/, checks/ and properties/ behind sizing/).

    door_check.py COMPILER TARGET=DIR|DIR... ...
"""
import pathlib, subprocess, sys, tempfile

compiler = sys.argv[1]
dirs = {name: value.split("|") for name, value in (arg.split("=", 1) for arg in sys.argv[2:])}

# The target, the header included, and whether it compiles.
CASES = [
    ("dialogue", "sizing/sizing.hpp", True),
    ("dialogue", "materials/materials.hpp", True),
    ("dialogue", "calc/calc.hpp", False),
    ("dialogue", "checks/checks.hpp", False),
    ("dialogue", "numeric/numeric.hpp", False),
    ("dialogue", "properties/properties.hpp", False),
    ("batch", "sizing/sizing.hpp", True),
    ("batch", "calc/rating.hpp", False),
    ("batch", "checks/checks.hpp", False),
    ("pdf_pages", "textio/io.hpp", True),
    ("pdf_pages", "sizing/sizing.hpp", False),
    ("_orifice", "orifice/orifice.hpp", True),
    ("_orifice", "sizing/sizing.hpp", False),
]

failures = 0
with tempfile.TemporaryDirectory() as work:
    probe = pathlib.Path(work) / "probe.cpp"
    for target, header, compiles in CASES:
        if target not in dirs:
            continue  # the Python module, when it is not built
        probe.write_text(f'#include "{header}"\n', encoding="utf-8")
        run = subprocess.run([compiler, "-std=c++20", "-fsyntax-only", *(f"-I{d}" for d in dirs[target] if d),
                              str(probe)], capture_output=True, text=True)
        missing = header in run.stderr and ("No such file" in run.stderr or "not found" in run.stderr)
        if compiles and run.returncode != 0:
            print(f"{target} + {header}: does not compile\n{run.stderr}")
            failures += 1
        elif not compiles and (run.returncode == 0 or not missing):
            print(f"{target} + {header}: expected to fail for want of the header\n{run.stderr}")
            failures += 1
sys.exit(1 if failures else 0)

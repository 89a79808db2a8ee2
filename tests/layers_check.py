#!/usr/bin/env python3
"""The layering check .ci/layers on a copy of the tree: the copy as it is passes, and each trial
include or link, added to one file of the copy, is refused with the file and the rule named.

    layers_check.py SOURCE_DIR
"""
import pathlib, shutil, subprocess, sys, tempfile

source = pathlib.Path(sys.argv[1]).resolve()

# What the check reads: the sources, the CMake lists, the levels and the check itself.
listed = subprocess.run(["git", "-C", str(source), "ls-files", "-co", "--exclude-standard"],
                        capture_output=True, text=True, check=True).stdout.split("\n")
read = [f for f in listed if f.endswith((".cpp", ".hpp", "CMakeLists.txt")) or f in ("product-folders", ".ci/layers")]

# The file, the line added to it, and the check's whole output.
ENTRY_LIST = "batch, dialogue, options.hpp, pdf, sizing, textio"
FACE_LIST = "materials, sizing, state, textio"
CASES = [
    ("dialogue/entry.cpp", '#include "calc/calc.hpp"',
     f"dialogue/entry.cpp: dialogue/ includes calc/calc.hpp; it may include only {FACE_LIST}"),
    ("batch/batch.cpp", '#include "checks/checks.hpp"',
     f"batch/batch.cpp: batch/ includes checks/checks.hpp; it may include only {FACE_LIST}"),
    ("batch/batch.cpp", '#include "calc/rating.hpp"',
     f"batch/batch.cpp: batch/ includes calc/rating.hpp; it may include only {FACE_LIST}"),
    ("python/module.cpp", '#include "sizing/sizing.hpp"',
     "python/module.cpp: python/ includes sizing/sizing.hpp; it may include only orifice/orifice.hpp"),
    ("pdf/render.cpp", '#include "sizing/sizing.hpp"',
     "pdf/render.cpp: pdf/ includes sizing/sizing.hpp; it may include only textio"),
    ("main.cpp", '#include "calc/calc.hpp"',
     f"main.cpp: the program's entry includes calc/calc.hpp; it may include only {ENTRY_LIST}"),
    # In angle brackets, as a file of the tree.
    ("dialogue/results.cpp", "#include <checks/checks.hpp>",
     f"dialogue/results.cpp: dialogue/ includes checks/checks.hpp; it may include only {FACE_LIST}"),
    ("calc/gas.cpp", "#include <sizing/sizing.hpp>",
     "calc/gas.cpp: calc/ includes sizing/sizing.hpp, a folder above it"),
    # The links of a face's library.
    ("dialogue/CMakeLists.txt", "target_link_libraries(dialogue PRIVATE calc)",
     f"dialogue/CMakeLists.txt: dialogue/ links calc (calc/); it may link only {FACE_LIST}"),
    ("batch/CMakeLists.txt", "target_link_libraries(batch PUBLIC checks)",
     f"batch/CMakeLists.txt: batch/ links checks (checks/); it may link only {FACE_LIST}"),
    ("CMakeLists.txt", "target_link_libraries(orifice PRIVATE calc)",
     f"CMakeLists.txt: the program's entry links calc (calc/); it may link only {ENTRY_LIST}"),
]


def check(tree):
    run = subprocess.run([sys.executable, str(tree / ".ci/layers"), str(tree)], capture_output=True, text=True)
    return run.returncode, run.stdout


failures = 0
with tempfile.TemporaryDirectory() as work:
    tree = pathlib.Path(work)
    for f in read:
        (tree / f).parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(source / f, tree / f)
    subprocess.run(["git", "init", "-q", str(tree)], check=True)
    subprocess.run(["git", "-C", str(tree), "add", "-A"], check=True)
    got = check(tree)
    if got != (0, ""):
        print(f"the copy as it is: exit {got[0]}, expected 0 and no fault\n{got[1]}")
        failures += 1
    for f, line, expected in CASES:
        original = (tree / f).read_text(encoding="utf-8")
        (tree / f).write_text(original + line + "\n", encoding="utf-8")
        got = check(tree)
        (tree / f).write_text(original, encoding="utf-8")
        if got != (1, expected + "\n"):
            print(f"{f} + {line}: exit {got[0]}, printed\n{got[1]}expected exit 1 and\n{expected}\n")
            failures += 1

sys.exit(1 if failures else 0)

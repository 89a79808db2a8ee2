#!/usr/bin/env python3
"""Writes sizing/pipe_tables.cpp, the pipe tables compiled into the program, from the tables
tests/data/pipe-tables/jis.csv and asme-b36.csv (their sources and checks: the README there).
With --check it writes nothing and exits 1 when the file differs from what it would write.

Each row keeps the key as the table writes it (the JIS size_a, the ASME NPS), the schedule ("-"
for SGP), OD, wall and ID in hundredths of a millimetre (every value has at most 2 decimals),
and whether the row rests on more than one source (jis.csv's confirmed; every ASME row does)."""
import csv, pathlib, sys

root = pathlib.Path(__file__).resolve().parent.parent
tables = root / "tests" / "data" / "pipe-tables"
out = root / "sizing" / "pipe_tables.cpp"
# The standard by the table's name: the number alone, the grade dropped.
STANDARD = {"JIS G 3452 SGP": "JIS G 3452", "JIS G 3454 STPG": "JIS G 3454", "JIS G 3459 SUS-TP": "JIS G 3459",
            "ASME B36.10M": "ASME B36.10M", "ASME B36.19M": "ASME B36.19M"}


def hundredths(mm):
    whole, _, decimals = mm.partition(".")
    if len(decimals) > 2 or not (whole + decimals).isdigit():
        sys.exit(f"pipe_tables.py: {mm} is not a length in mm with at most 2 decimals")
    return int(whole) * 100 + int((decimals + "00")[:2])


def rows():
    for name, size in (("jis.csv", "size_a"), ("asme-b36.csv", "nps")):
        with open(tables / name, newline="", encoding="utf-8") as f:
            for r in csv.DictReader(f):
                od, wall, id_ = (hundredths(r[k]) for k in ("od_mm", "wall_mm", "id_mm"))
                if id_ != od - 2 * wall:
                    sys.exit(f"pipe_tables.py: {name}: {r}: id_mm is not od_mm - 2 wall_mm")
                yield (STANDARD[r["standard"]], r[size], r["schedule"], od, wall, id_,
                       r.get("confirmed", "yes") == "yes")


def text():
    lines = ["// The pipe tables, written by sizing/pipe_tables.py from tests/data/pipe-tables/jis.csv and",
             "// asme-b36.csv, whose README names the sources of every row and how each was checked. Do not",
             "// edit: edit the tables and run the script. Lengths in hundredths of a millimetre.",
             '#include "sizing/pipes.hpp"', "", "namespace sizing::pipes {", "", "namespace {", "",
             "constexpr Row kRows[] = {"]
    for standard, size, schedule, od, wall, id_, confirmed in rows():
        lines.append(f'    {{"{standard}", "{size}", "{schedule}", {od}, {wall}, {id_}, {str(confirmed).lower()}}},')
    lines += ["};", "", "}  // namespace", "", "std::span<const Row> rows() { return kRows; }", "",
              "}  // namespace sizing::pipes", ""]
    return "\n".join(lines)


if __name__ == "__main__":
    if sys.argv[1:] == ["--check"]:
        if out.read_text(encoding="utf-8") != text():
            sys.exit("sizing/pipe_tables.cpp is not what sizing/pipe_tables.py writes from the tables: run it")
    else:
        out.write_text(text(), encoding="utf-8")

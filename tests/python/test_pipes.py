"""A pipe named by its standard, size and schedule: every row of tests/data/pipe-tables through
orifice.size and orifice.size_row gives the bore of the table's id_mm, its refusals, and the batch
for the same tag."""
import csv
import pathlib
import subprocess
import tempfile
import unittest

import orifice

from support import BINARY, SOURCE_DIR

AIR = dict(tap="corner", qmax=1000, qav=800, normal_density=1.293, temperature=20,
           pressure_unit="mmH2O", pressure=1000, compressibility=1, viscosity=0.018, kappa=1.4,
           pipe_material="SS41P", plate_material="SS41P", differential_pressure=2500)
AIR_ROW = {"TAGNO": "", "SEIBAN": "", "FLUID": "", "IGAS": "1", "ITAP": "1", "QMAX": "1000",
           "QAV": "800", "GAMMAN": "1.293", "T1": "20", "IPUNIT": "2", "P1": "1000", "K": "1",
           "IITA": "0.018", "KAPPA": "1.4", "IMATP": "1", "IMATO": "1", "DP": "2500"}


def table_rows():
    """The rows of both tables: (standard less its grade, size, schedule, id_mm, one source)."""
    rows = []
    for name, size in (("jis.csv", "size_a"), ("asme-b36.csv", "nps")):
        with open(SOURCE_DIR / "tests" / "data" / "pipe-tables" / name, encoding="utf-8", newline="") as f:
            for r in csv.DictReader(f):
                standard = r["standard"][:10] if r["standard"].startswith("JIS") else r["standard"]
                rows.append((standard, r[size], r["schedule"], r["id_mm"], r.get("confirmed", "yes") == "no"))
    return rows


def label(standard, size, schedule):
    """The pipe as the check names it (the C++ tests hold the rule): JIS G 3454 400A Sch40."""
    nps = "NPS " if standard.startswith("ASME") else ""
    mark = "" if schedule == "-" else " Sch" + schedule if schedule[0].isdigit() else " " + schedule
    return f"{standard} {nps}{size}{mark}"


class Pipes(unittest.TestCase):
    def test_every_row_sizes_as_its_id_typed_as_pipe_bore(self):
        rows = table_rows()
        self.assertEqual(len(rows), 254 + 382)
        pipes = [(standard, size, schedule) for standard, size, schedule, _, _ in rows]
        by_pipe = orifice.size(**AIR, pipe=pipes, errors="keep")
        by_bore = orifice.size(**AIR, pipe_bore=[float(r[3]) for r in rows], errors="keep")
        for (standard, size, schedule, _, one_source), p, b in zip(rows, by_pipe, by_bore):
            with self.subTest(pipe=(standard, size, schedule)):
                self.assertEqual((p.status, p.printed), (b.status, b.printed))
                lead = [f"PIPE: {label(standard, size, schedule)} rests on one source"] if one_source else []
                self.assertEqual(p.check, lead + b.check)
                cells = dict(AIR_ROW, PIPE_STANDARD=standard, PIPE_SIZE=size, PIPE_SCHEDULE=schedule)
                r = orifice.size_row(cells)
                self.assertEqual((r.status, r.printed, r.check), (p.status, p.printed, p.check))

    def test_the_tag_of_the_task_sizes_as_the_batch_sizes_it(self):
        r = orifice.size(**AIR, pipe=("JIS G 3454", "100A", "40"))
        self.assertEqual(r.printed, orifice.size(**AIR, pipe_bore=102.3).printed)
        header = list(AIR_ROW) + ["PIPE_STANDARD", "PIPE_SIZE", "PIPE_SCHEDULE"]
        with tempfile.TemporaryDirectory() as work:
            path = pathlib.Path(work) / "rows.csv"
            with open(path, "w", encoding="utf-8", newline="") as f:
                writer = csv.writer(f, lineterminator="\n")
                writer.writerow(header)
                writer.writerow(list(AIR_ROW.values()) + ["JIS G 3454", "100A", "40"])
            run = subprocess.run([BINARY, "--batch", str(path)], capture_output=True, check=True)
        out = list(csv.DictReader(run.stdout.decode("utf-8").splitlines()))
        self.assertEqual(out[0]["STATUS"], "ok")
        self.assertEqual({k: out[0][k] for k in r.printed}, r.printed)
        # SGP with no schedule, or None; a rating too.
        self.assertEqual(orifice.size(**AIR, pipe=("JIS G 3452", "100A")).printed,
                         orifice.size(**AIR, pipe_bore=105.3).printed)
        self.assertEqual(orifice.size(**AIR, pipe=("jis g 3452", "100a", None)).printed,
                         orifice.size(**AIR, pipe_bore=105.3).printed)
        rated = orifice.rate(**dict(AIR, differential_pressure=None), bore=50, pipe=("JIS G 3454", "400A", "40"))
        self.assertEqual(rated.check[0], "PIPE: JIS G 3454 400A Sch40 rests on one source")
        self.assertEqual(rated.printed, orifice.rate(**dict(AIR, differential_pressure=None), bore=50,
                                                     pipe_bore=381.0).printed)

    def test_a_pair_the_table_lacks_and_a_d20_that_disagrees_are_refused(self):
        cases = [
            (dict(pipe=("ASME B36.10M", "15A", "40")), "ASME B36.10M has no size 15A"),
            (dict(pipe=("JIS G 3454", "1/2", "40")), "JIS G 3454 has no size 1/2"),
            (dict(pipe=("JIS G 3452", "100A", "40")),
             "JIS G 3452 (SGP) has one wall a size and no schedule: the schedule is empty or -, not 40"),
            (dict(pipe=("JIS G 3454", "100A", "40"), pipe_bore=102.26),
             "D20 102.26 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm"),
        ]
        for keywords, rule in cases:
            with self.subTest(rule=rule):
                with self.assertRaises(orifice.InputError) as caught:
                    orifice.size(**AIR, **keywords)
                e = caught.exception
                self.assertEqual((e.field, e.rule, e.keyword), ("PIPE", rule, "pipe"))
                self.assertEqual(str(e), "pipe (PIPE): " + rule)
        self.assertTrue(orifice.size(**AIR, pipe=("JIS G 3454", "100A", "40"), pipe_bore=102.304).ok)
        many = orifice.size(**AIR, pipe=[("JIS G 3454", "100A", "40"), ("ASME B36.10M", "15A", "40")],
                            errors="keep")
        self.assertEqual([r.status for r in many], ["ok", "error: PIPE: ASME B36.10M has no size 15A"])

    def test_a_pipe_is_a_tuple_of_str_and_pipe_bore_may_then_be_left_out(self):
        for pipe in (["JIS G 3454", "100A", "40"], ("JIS G 3454", 100, "40"), ("JIS G 3454",),
                     ("JIS G 3454", "100A", "40", "x")):
            with self.subTest(pipe=pipe), self.assertRaises(TypeError):
                orifice.size(**AIR, pipe=pipe)
        with self.assertRaisesRegex(TypeError, "missing the keyword argument 'pipe_bore'"):
            orifice.size(**AIR)
        with self.assertRaisesRegex(TypeError, "missing the keyword argument 'pipe_bore'"):
            orifice.size(**AIR, pipe=None)


if __name__ == "__main__":
    unittest.main()

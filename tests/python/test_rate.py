"""orifice.rate against the program's batch form: the installed plates of
tests/data/installed-plates.csv through `orifice --batch --iso2003 --uncertainty` and through
rate() in both editions give the same status and every printed field; a rating without an answer
raises InputError with its reason."""
import csv
import subprocess
import unittest

import orifice

from support import BINARY, CONDITIONS, ISO2003, RESULTS, SOURCE_DIR, keywords_of, run_batch, run_with_numpy

CONDITIONS_AND_RATING = CONDITIONS + ["BORE_INSTALLED", "U_D20", "U_BORE", "U_DP", "U_RHO1"]

FIXTURE = SOURCE_DIR / "tests" / "data" / "installed-plates.csv"


def batch_rows():
    run = subprocess.run([BINARY, "--batch", str(FIXTURE), "--iso2003", "--uncertainty"],
                         capture_output=True, check=True)
    return list(csv.DictReader(run.stdout.decode("utf-8").splitlines()))


def rate(row, edition):
    keywords = keywords_of({**row, "DP": row["DP"] or "0", "QMAX": row["QMAX"] or "0"})
    del keywords["differential_pressure" if row["DP"] == "" else "qmax"]
    return orifice.rate(bore=float(row["BORE_INSTALLED"]), edition=edition, uncertainty=True,
                        errors="keep", **keywords)


class RateAgainstTheBatch(unittest.TestCase):
    def test_every_field_of_both_editions(self):
        rows = batch_rows()
        self.assertEqual(len(rows), 7)
        for row in rows:
            with self.subTest(tag=row["TAGNO"], solved=row["SOLVED"]):
                legacy = rate(row, "1991")
                self.assertEqual(legacy.status, row["STATUS"])
                self.assertEqual(legacy.solved, row["SOLVED"])
                shown = {column: row[column] for column in RESULTS + ["DP_RATED", "DP_AV_RATED", "QMAX_RATED"]
                         if row[column] != ""}
                self.assertEqual(legacy.printed, shown)
                self.assertEqual(" / ".join(legacy.check), row["CHECK"])
                self.assertIsNone(legacy.uncertainty)

                iso = rate(row, "2003")
                if row["ITAP"] == "4":
                    self.assertEqual(iso.status, "error: rating: vena-contracta taps are not covered by ISO 5167-2:2003")
                    self.assertIsInstance(iso.error, orifice.InputError)
                    continue
                pairs = {"BETA": "BETA_2003", "C": "C_2003", "EPS": "EPS_2003", "BORE_T": "BORE_T_2003",
                         "BORE_20": "BORE_20_2003", "DP_RATED": "DP_RATED_2003", "QMAX_RATED": "QMAX_RATED_2003"}
                for mine, column in pairs.items():
                    self.assertEqual(iso.printed.get(mine, ""), row[column], mine)
                self.assertEqual(" / ".join(iso.check), row["CHECK_2003"])
                u = iso.uncertainty
                self.assertEqual(u.printed, {k: row[k] for k in ("U_C_2003", "U_EPS_2003", "U_QM_2003") if row[k]})
                self.assertEqual(u.given, row["U_GIVEN"])


# The conditions of the first row of tests/data/spreadsheet/well-formed.csv (P 1000 mmH2O G:
# 11332 mmH2O absolute).
AIR = dict(tap="corner", qav=800, normal_density=1.293, temperature=20, pressure_unit="mmH2O",
           pressure=1000, compressibility=1, viscosity=0.018, kappa=1.4, pipe_material=1,
           pipe_bore=100, plate_material=1)


class Refusals(unittest.TestCase):
    def test_size_row_rates_a_row_as_the_batch_does(self):
        # The batch's rows read back: size_row of each (its input columns) gives its STATUS,
        # SOLVED and every printed field.
        with open(FIXTURE, encoding="utf-8", newline="") as f:
            inputs = list(csv.DictReader(f))
        for given, row in zip(inputs, batch_rows()):
            with self.subTest(tag=row["TAGNO"], solved=row["SOLVED"]):
                r = orifice.size_row(given, iso2003=True, uncertainty=True)
                self.assertEqual((r.status, r.solved), (row["STATUS"], row["SOLVED"]))
                rated = ["DP_RATED", "DP_AV_RATED", "QMAX_RATED", "DP_RATED_2003", "QMAX_RATED_2003"]
                self.assertEqual(r.printed, {c: row[c] for c in RESULTS + rated if row[c]})
                self.assertEqual(r.iso2003.printed.get("BORE_20_2003", ""), row["BORE_20_2003"])
                self.assertEqual([r.dp_rated_2003 is None, r.qmax_rated_2003 is None],
                                 [row[c] == "" for c in rated[3:]])
        refused = orifice.size_row(dict(inputs[0], BORE_INSTALLED="abc"))
        self.assertEqual(refused.status, "error: BORE_INSTALLED: not a number")
        self.assertEqual((refused.error.field, refused.error.rule), ("BORE_INSTALLED", "not a number"))

    def test_one_call_each(self):
        cases = [
            (dict(bore=54.663, qmax=1000, differential_pressure=2500), "QMAX, DP", "give exactly one"),
            (dict(bore=-3, differential_pressure=2500), "BORE_INSTALLED", "not greater than 0"),
            (dict(bore=100, qmax=1000), "rating", "the bore at T1 is not smaller than the pipe bore"),
            (dict(bore=20, qmax=100000), "rating",
             "the differential pressure is at or above the absolute pressure"),
            (dict(bore=54.663, differential_pressure=12000), "rating",
             "the differential pressure is at or above the absolute pressure"),
            (dict(bore=54.663, differential_pressure=2500, edition="2003", uncertainty=True,
                  u_density=-1), "U_RHO1", "negative"),
        ]
        for given, field, rule in cases:
            with self.subTest(given=given):
                with self.assertRaises(orifice.InputError) as caught:
                    orifice.rate(**{**AIR, **given})
                self.assertEqual((caught.exception.field, caught.exception.rule), (field, rule))

    def test_a_flow_above_a_million_is_printed_in_full(self):
        # Natural gas at 7 Kg/cm2 G through a 549.33 mm bore in a 774.1 mm pipe at 77619 mmH2O: a
        # 50-digit evaluation gives 1372800.004 Nm3/h, which F9.2 would print as asterisks.
        row = {"TAGNO": "H20272-20", "SEIBAN": "J-R91", "FLUID": "NATURAL GAS", "IGAS": "1", "ITAP": "1",
               "QMAX": "", "QAV": "0", "GAMMAN": "0.717", "PHAI": "", "T1": "15", "IPUNIT": "1", "P1": "7",
               "K": "0.98", "IITA": "0.0247", "KAPPA": "1.31", "IMATP": "3", "D20": "774.1", "IMATO": "8",
               "DP": "77619", "BORE_INSTALLED": "549.33"}
        r = rate(row, "1991")
        self.assertEqual(r.printed["QMAX_RATED"], "1372800.00")
        self.assertAlmostEqual(r.qmax / 1372800.004, 1, delta=1e-9)

    def test_an_unknown_edition(self):
        with self.assertRaises(ValueError):
            orifice.rate(bore=54.663, qmax=1000, edition="1980", **AIR)


def plain(cell):
    """A batch cell as to_dict() gives it: None when empty, a float when a number, else the text."""
    if cell == "":
        return None
    try:
        return float(cell)
    except ValueError:
        return cell


class ManyPlates(unittest.TestCase):
    # Four plates of the tap types; each leaves out the solved one of qmax and
    # differential_pressure, as None or NaN.
    NAN = float("nan")
    PLATES = dict(bore=[54.663, 50.0, 60.0, 45.0], tap=["corner", "flange", "d_and_d2", "vena_contracta"],
                  qmax=[1000, None, 1200, NAN], differential_pressure=[None, 2500, NAN, 2000])
    COMMON = {k: v for k, v in AIR.items() if k != "tap"}

    def one_by_one(self, edition="1991"):
        ratings = []
        for bore, tap, qmax, dp in zip(*(self.PLATES[k] for k in ("bore", "tap", "qmax", "differential_pressure"))):
            given = dict(qmax=qmax) if qmax is not None and qmax == qmax else dict(differential_pressure=dp)
            ratings.append(orifice.rate(bore=bore, tap=tap, edition=edition, errors="keep", **given, **self.COMMON))
        return ratings

    def test_lists_give_the_ratings_of_one_call_each(self):
        for edition in ("1991", "2003"):
            many = orifice.rate(**self.PLATES, **self.COMMON, edition=edition, errors="keep")
            self.assertIsInstance(many, list)
            expected = self.one_by_one(edition)
            self.assertEqual([r.status for r in many], [r.status for r in expected])
            self.assertEqual([r.solved for r in many if r.ok], [r.solved for r in expected if r.ok])
            self.assertEqual([r.printed for r in many], [r.printed for r in expected])
        self.assertEqual([r.solved for r in orifice.rate(**self.PLATES, **self.COMMON)], ["DP", "QMAX", "DP", "QMAX"])
        self.assertEqual(orifice.rate(bore=[], qmax=[], **AIR), [])

    def test_numpy_arrays_give_the_same_ratings(self):
        code = f"""
import numpy, orifice
nan = numpy.nan
plates = dict(bore=numpy.array({self.PLATES['bore']}), tap={self.PLATES['tap']},
              qmax=numpy.array([1000, nan, 1200, nan]), differential_pressure=numpy.array([nan, 2500, nan, 2000]))
for r in orifice.rate(**plates, **{self.COMMON!r}):
    print(sorted(r.printed.items()))
"""
        out = run_with_numpy(code)
        if out is None:
            self.skipTest("numpy is not installed for this interpreter nor for Debian's: skipped")
        self.assertEqual(out.splitlines(), [str(sorted(r.printed.items())) for r in self.one_by_one()])

    def test_both_or_neither_of_qmax_and_the_dp(self):
        for given in (dict(qmax=1000, differential_pressure=2500), dict(qmax=None), dict(differential_pressure=self.NAN)):
            with self.subTest(given=given):
                with self.assertRaises(orifice.InputError) as caught:
                    orifice.rate(bore=54.663, **given, **AIR)
                self.assertEqual(str(caught.exception), "qmax, differential_pressure: give exactly one")
                kept = orifice.rate(bore=54.663, errors="keep", **given, **AIR)
                self.assertIsInstance(kept, orifice.Rating)
                self.assertFalse(kept.ok)
                self.assertEqual(kept.status, "error: qmax, differential_pressure: give exactly one")
                self.assertEqual(str(kept.error), "qmax, differential_pressure: give exactly one")
        with self.assertRaises(orifice.InputError) as caught:
            orifice.rate(bore=[54.663, 50], qmax=[1000, 900], differential_pressure=[None, 2500], **AIR)
        self.assertEqual((str(caught.exception), caught.exception.index),
                         ("qmax[1], differential_pressure[1]: give exactly one", 1))

    def test_to_dict_gives_the_batch_columns(self):
        # The sized rows of the well-formed file against the batch with --iso2003 --uncertainty.
        with open(SOURCE_DIR / "tests" / "data" / "spreadsheet" / "well-formed.csv", encoding="utf-8") as f:
            rows = list(csv.DictReader(f))
        batch, _ = run_batch([{k: row[k] for k in row if k != "NOTE"} for row in rows], "--iso2003", "--uncertainty")
        texts = ("STATUS", "CHECK", "CHECK_2003", "U_GIVEN")
        for row, out in zip(rows, batch):
            d = orifice.size(**keywords_of(row), iso2003=True, uncertainty=True, errors="keep").to_dict()
            with self.subTest(tag=row["TAGNO"]):
                must = ["STATUS", *RESULTS, "CHECK"] + ([*ISO2003, "CHECK_2003"] if out["STATUS"] == "ok" else [])
                self.assertLessEqual(set(must), set(d))
                self.assertEqual(d, {c: out[c] if c in texts else plain(out[c]) for c in d})
        # The installed plates, both editions, against the batch's rated rows: a row of size_row,
        # and a Rating of each edition.
        for row in batch_rows():
            d = orifice.size_row({k: row[k] for k in row if k in CONDITIONS_AND_RATING}, iso2003=True,
                                 uncertainty=True).to_dict()
            with self.subTest(tag=row["TAGNO"], by="size_row"):
                self.assertEqual(d, {c: row[c] if c in texts else plain(row[c]) for c in d})
                self.assertEqual(list(d), [c for c in row if c in d])
            legacy = rate(row, "1991").to_dict()
            with self.subTest(tag=row["TAGNO"]):
                for column in RESULTS + ["DP_RATED", "DP_AV_RATED", "QMAX_RATED"]:
                    self.assertEqual(legacy[column], plain(row[column]), column)
                self.assertEqual((legacy["STATUS"], legacy["SOLVED"], legacy["CHECK"]), (row["STATUS"], row["SOLVED"], row["CHECK"]))
                if row["ITAP"] == "4":
                    continue
                iso = rate(row, "2003").to_dict()
                for column in ["BETA_2003", "BORE_T_2003", "BORE_20_2003", "C_2003", "EPS_2003", "DP_RATED_2003",
                               "QMAX_RATED_2003", "U_C_2003", "U_EPS_2003", "U_QM_2003"]:
                    self.assertEqual(iso[column], plain(row[column]), column)
                self.assertEqual((iso["CHECK_2003"], iso["U_GIVEN"]), (row["CHECK_2003"], row["U_GIVEN"]))


if __name__ == "__main__":
    unittest.main()

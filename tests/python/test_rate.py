"""orifice.rate against the program's batch form: the installed plates of
tests/data/installed-plates.csv through `orifice --batch --iso2003 --uncertainty` and through
rate() in both editions give the same status and every printed field; a rating without an answer
raises InputError with its reason."""
import csv
import subprocess
import unittest

import orifice

from support import BINARY, RESULTS, SOURCE_DIR, keywords_of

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
            (dict(bore=54.663, qmax=1000, differential_pressure=2500), "BORE_INSTALLED",
             "a rated row leaves one of DP and QMAX empty"),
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


if __name__ == "__main__":
    unittest.main()

"""The module against the program's batch form: 2,000 varied rows through orifice.size_row and
orifice.size, one by one and in one call. Every printed field, STATUS and CHECK (and the
ISO 5167-2:2003 columns) must equal what `orifice --batch --iso2003` writes for the same row."""
import random
import unittest

import orifice

from support import CONDITIONS, ISO2003, KEYWORDS, RESULTS, keywords_of, run_batch

FLUIDS = ["AIR", "N2", "空気", "都市ガス13A", "COKE OVEN GAS", ""]


def number(value, decimals):
    """The value as a plain decimal of at most 10 characters, as a list of tags writes it."""
    while True:
        text = f"{value:.{decimals}f}"
        if len(text) <= 10 or decimals == 0:
            return text
        decimals -= 1


def varied_rows(count, seed):
    """Rows over every tap type, dry and wet gas, both pressure units and all materials, with
    temperatures from -20 to 180 deg C; some outside the range of application, some that fail
    in the calculation (pressures below vacuum, a differential pressure above the absolute
    pressure, extreme values), some that the batch refuses. Each row comes with whether all its cells are plain
    numbers and texts that orifice.size takes as keywords. Extreme values reach the arithmetic
    exceptions."""
    rng = random.Random(seed)
    rows = []
    for i in range(count):
        wet = (i // 4) % 2 == 1
        unit = 1 + (i // 8) % 2
        qmax = rng.choice([rng.uniform(5, 500), rng.uniform(500, 20000), rng.uniform(2e4, 5e5)])
        row = {
            "TAGNO": f"FT-{i:04d}", "SEIBAN": rng.choice(["J-1", "製番-7", ""]),
            "FLUID": rng.choice(FLUIDS),
            "IGAS": "2" if wet else "1", "ITAP": str(1 + i % 4),
            "QMAX": number(qmax, 3), "QAV": number(qmax * rng.uniform(0.3, 1.1), 3),
            "GAMMAN": number(rng.uniform(0.09, 2.5), 4),
            # A dry gas may come with a humidity, which it does not read.
            "PHAI": number(rng.uniform(0, 100), 1) if wet or rng.random() < 0.2 else "",
            "T1": number(rng.uniform(-20, 180), 2),
            "IPUNIT": str(unit),
            "P1": number(rng.uniform(-0.5, 30), 4) if unit == 1 else number(rng.uniform(-3000, 60000), 1),
            "K": number(rng.uniform(0.8, 1.1), 4), "IITA": number(rng.uniform(0.008, 0.03), 5),
            "KAPPA": number(rng.uniform(1.1, 1.67), 3),
            "IMATP": str(1 + i % 9), "D20": number(rng.choice([rng.uniform(20, 80), rng.uniform(80, 1200)]), 2),
            "IMATO": str(1 + (i // 9) % 9), "DP": number(rng.uniform(50, 10000), 1),
        }
        plain = True
        kind = rng.random()
        if kind < 0.03:  # fails in the calculation: the absolute pressure at or below vacuum
            row["IPUNIT"], row["P1"] = "2", number(rng.uniform(-30000, -10332), 1)
        elif kind < 0.05:  # a differential pressure near or above the absolute pressure
            row["DP"] = number(rng.uniform(5000, 40000), 1)
            row["IPUNIT"], row["P1"] = "2", number(rng.uniform(-9000, -2000), 1)
        elif kind < 0.08:  # refused by a question's rule, which size() refuses too
            column, cell = rng.choice([("QMAX", "0"), ("QAV", "-5"), ("GAMMAN", "0"), ("K", "-1"),
                                       ("IITA", "0"), ("KAPPA", "0"), ("D20", "-100"), ("DP", "0"),
                                       ("ITAP", "5"), ("ITAP", "0"), ("IGAS", "3"), ("IPUNIT", "0"),
                                       ("IMATP", "10"), ("IMATO", "0"), ("PHAI", "-1")])
            row[column] = cell
            if column == "PHAI":
                row["IGAS"] = "2"
            if column == "IGAS":
                row["PHAI"] = row["PHAI"] or "50"
        elif kind < 0.11:  # refused by the reading of the cell, which only size_row sees
            column, cell = rng.choice([("QMAX", ""), ("T1", "abc"), ("D20", "12345678901"),
                                       ("ITAP", "123"), ("DP", "1,5"), ("GAMMAN", "1.2.3"),
                                       ("TAGNO", "あいうえおかきくけこさ"), ("PHAI", ""),
                                       ("QMAX", "1E99")])
            row[column] = cell
            if column == "PHAI":
                row["IGAS"] = "2"
            plain = False
        elif kind < 0.18:  # an extreme value: underflow, overflow, absolute zero, far beyond it
            row[rng.choice(["QMAX", "QAV", "GAMMAN", "PHAI", "T1", "P1", "K", "IITA", "KAPPA", "D20", "DP"])] = \
                rng.choice(["1e-38", "3e38", "-273.15", "-272.59644", "-393.56335", "14424", "1e10", "-10333",
                            "1e20", "1e-10", "0.001", "99999"])
            row["PHAI"] = row["PHAI"] if row["IGAS"] == "1" or row["PHAI"] else "50"
        elif kind < 0.21:  # forms that F10.0 reads and float() does not
            row[rng.choice(["QMAX", "DP", "D20"])] = rng.choice(["1.5D3", "2 500", "1.5+3", "25E2"])
            plain = False
        rows.append((row, plain))
    return rows


class BatchComparison(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.rows = varied_rows(2000, seed=19)
        cls.batch, _ = run_batch([row for row, _ in cls.rows], "--iso2003")
        cls.plain = [(n, row) for n, (row, plain) in enumerate(cls.rows) if plain]

    def assertSameAsBatch(self, result, n, how):
        expected = self.batch[n]
        where = f"row {n} by {how}"
        self.assertEqual(result.status, expected["STATUS"], where)
        printed = result.printed
        for column in RESULTS:
            self.assertEqual(printed.get(column, ""), expected[column], f"{where}: {column}")
            value = getattr(result, column.lower())
            self.assertEqual(value is None, expected[column] == "", f"{where}: {column} {value}")
            if value is not None and "*" not in expected[column]:
                # The float is the one printed: within half a unit of the last decimal shown,
                # or of the seventh significant digit, the last that the report prints.
                shown = expected[column]
                decimals = len(shown) - shown.index(".") - 1
                tolerance = max(0.5 * 10 ** -decimals, abs(value) * 5e-6) * (1 + 1e-6)
                self.assertLessEqual(abs(value - float(shown)), tolerance,
                                     f"{where}: {column} {value} printed as {shown}")
        self.assertEqual(" / ".join(result.check), expected["CHECK"], where)
        iso = result.iso2003
        if iso is None:
            self.assertEqual(expected["CHECK_2003"], "not computed", where)
        else:
            for column in ISO2003:
                self.assertEqual(iso.printed.get(column, ""), expected[column], f"{where}: {column}")
            self.assertEqual(" / ".join(iso.messages), expected["CHECK_2003"], where)

    def test_the_rows_cover_what_the_batch_form_meets(self):
        statuses = {r["STATUS"].split(":")[0] for r in self.batch}
        self.assertEqual(statuses, {"ok", "error", "failed", "no bore"})
        ok = [r for r in self.batch if r["STATUS"] == "ok"]
        self.assertEqual({r["ITAP"] for r in ok}, {"1", "2", "3", "4"})
        self.assertEqual({(r["IGAS"], r["IPUNIT"]) for r in ok}, {("1", "1"), ("1", "2"), ("2", "1"), ("2", "2")})
        self.assertEqual({r["IMATP"] for r in ok} | {r["IMATO"] for r in ok}, {str(m) for m in range(1, 10)})
        self.assertTrue(any(r["CHECK"] for r in ok) and any(not r["CHECK"] for r in ok))
        # Each report of a math failure and of an arithmetic exception.
        codes = {r["STATUS"].split(":")[1].split()[-1] for r in self.batch if r["STATUS"].startswith("failed")}
        self.assertEqual(codes, {"M6101", "M6103", "M6104", "M6201", "M6202", "M6203"})

    def test_size_row_gives_the_batch_results(self):
        for n, (row, _) in enumerate(self.rows):
            self.assertSameAsBatch(orifice.size_row(row, iso2003=True), n, "size_row")

    def test_size_row_ignores_other_keys_and_takes_any_letter_case(self):
        for n, (row, _) in enumerate(self.rows[:200]):
            other = {column.lower(): cell for column, cell in row.items()}
            other["INSTRUMENT INDEX"] = "kept by the caller"
            other[None] = ["cells beyond the header"]
            self.assertSameAsBatch(orifice.size_row(other, iso2003=True), n, "size_row, lower case")

    def test_size_one_by_one_gives_the_batch_results(self):
        for n, row in self.plain:
            result = orifice.size(**keywords_of(row), iso2003=True, errors="keep")
            self.assertSameAsBatch(result, n, "size")

    def test_size_in_one_call_gives_the_batch_results_in_order(self):
        rows = [keywords_of(row) for _, row in self.plain]
        many = {keyword: [r[keyword] for r in rows] for keyword, _ in KEYWORDS.values()}
        results = orifice.size(**many, iso2003=True, errors="keep")
        self.assertEqual(len(results), len(self.plain))
        for (n, _), result in zip(self.plain, results):
            self.assertSameAsBatch(result, n, "size in one call")

    def test_size_raises_for_a_row_the_batch_refuses_or_fails(self):
        for n, row in self.plain:
            status = self.batch[n]["STATUS"]
            if status.startswith("error: "):
                field, rule = status[len("error: "):].split(": ", 1)
                with self.assertRaises(orifice.InputError, msg=f"row {n}") as caught:
                    orifice.size(**keywords_of(row))
                self.assertEqual((caught.exception.field, caught.exception.rule), (field, rule))
                self.assertEqual(caught.exception.keyword, KEYWORDS[field][0])
            elif status.startswith("failed: "):
                with self.assertRaises(orifice.CalculationError, msg=f"row {n}") as caught:
                    orifice.size(**keywords_of(row))
                e = caught.exception
                self.assertEqual("failed: " + " ".join(e.lines) + (f"; {e.cause}" if e.cause else ""), status)
                self.assertTrue(caught.exception.lines[0].startswith("run-time error " + caught.exception.code))
            elif status.startswith("no bore: "):
                with self.assertRaises(orifice.NoBoreError, msg=f"row {n}") as caught:
                    orifice.size(**keywords_of(row))
                self.assertIsInstance(caught.exception, orifice.CalculationError)
                self.assertEqual(caught.exception.reason, status[len("no bore: "):])
                self.assertEqual(str(caught.exception), status)


if __name__ == "__main__":
    unittest.main()

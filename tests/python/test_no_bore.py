"""A sizing whose result has no physical plate: not ok, its status the batch's, NoBoreError (a
CalculationError) under errors="raise", the Result with its fields under errors="keep"."""
import unittest

import orifice

from support import RESULTS, keywords_of, run_batch


def example(**changes):
    """The worked example's row (dry air in a 100 mm pipe, corner taps) with some cells changed."""
    row = {"TAGNO": "NB", "SEIBAN": "", "FLUID": "", "IGAS": "1", "ITAP": "1", "QMAX": "1000",
           "QAV": "800", "GAMMAN": "1.293", "PHAI": "", "T1": "20", "IPUNIT": "2", "P1": "1000",
           "K": "1", "IITA": "0.018", "KAPPA": "1.4", "IMATP": "1", "D20": "100", "IMATO": "1",
           "DP": "2500"}
    row.update(changes)
    return row


# The rows and the reason of each, as the batch's report fields print them: QMAX 20000 and DP 50
# (BETA 1.00101 for corner taps, a bore of 100.101 mm in the 100 mm pipe; a small BETA with EAB2
# 25.40702 for D and D/2 taps), a DP far too small for the flow (ALPHA asterisks), and BETA just
# above 1 for flange and vena-contracta taps.
CASES = [
    (example(QMAX="20000", QAV="16000", DP="50"), "BETA 1.00101 is not below 1"),
    (example(ITAP="2", QMAX="20000", QAV="16000", DP="50"), "EAB2 25.40702 is not below 1"),
    (example(ITAP="2", D20="50", DP="1"), "EAB2 35.93096 is not below 1"),
    (example(ITAP="3", QMAX="2000", QAV="1600", D20="50", DP="8000"), "BETA 1.00213 is not below 1"),
    (example(ITAP="4", D20="300", DP="1"), "BETA 1.29469 is not below 1"),
]


class NoBore(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.batch, _ = run_batch([row for row, _ in CASES] + [example()])

    def test_the_status_is_the_batchs_and_not_ok(self):
        for n, (row, reason) in enumerate(CASES):
            self.assertEqual(self.batch[n]["STATUS"], "no bore: " + reason)
            for result in (orifice.size_row(row), orifice.size(**keywords_of(row), errors="keep")):
                self.assertFalse(result.ok)
                self.assertEqual(result.status, "no bore: " + reason)
                self.assertIsInstance(result.error, orifice.NoBoreError)
                # The fields are there, as the batch writes them.
                for column in RESULTS:
                    self.assertEqual(result.printed.get(column, ""), self.batch[n][column], column)
                self.assertIsNotNone(result.bore_20)
        self.assertTrue(orifice.size(**keywords_of(example())).ok)

    def test_raise_gives_a_no_bore_error(self):
        for row, reason in CASES:
            with self.assertRaises(orifice.NoBoreError) as caught:
                orifice.size(**keywords_of(row))
            self.assertIsInstance(caught.exception, orifice.CalculationError)
            self.assertEqual(caught.exception.reason, reason)
            self.assertEqual(str(caught.exception), "no bore: " + reason)
        many = {k: [keywords_of(row)[k] for row in (example(), CASES[0][0])] for k in keywords_of(example())}
        with self.assertRaises(orifice.CalculationError) as caught:
            orifice.size(**many)
        self.assertEqual(caught.exception.index, 1)
        self.assertEqual([r.ok for r in orifice.size(**many, errors="keep")], [True, False])


if __name__ == "__main__":
    unittest.main()

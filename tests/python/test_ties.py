"""Printed fields whose single-precision value is an exact binary tie at the digit the report cuts
off. The report rounds its exact decimal value half up (in the last decimal, or in the seventh
significant digit, the last it prints), where Python's formatting rounds the tie to the even
digit: the module's digits must be the report's, and equal the batch form's."""
from fractions import Fraction
import math
import unittest

import orifice

from support import keywords_of, run_batch


def row(tap, qmax, qav, gamman, t1, p1, imatp, d20, dp):
    """A dry gas in mmH2O with the worked example's K, viscosity and kappa, plate SUS304."""
    return {"TAGNO": "TIE", "SEIBAN": "", "FLUID": "", "IGAS": "1", "ITAP": tap, "QMAX": qmax,
            "QAV": qav, "GAMMAN": gamman, "PHAI": "", "T1": t1, "IPUNIT": "2", "P1": p1, "K": "1",
            "IITA": "0.018", "KAPPA": "1.4", "IMATP": imatp, "D20": d20, "IMATO": "6", "DP": dp}


# Each value is exact in binary; the report's digits are those of its decimal rounded half up by
# hand, and Python's f-string rounds it half to even, the digit below.
CASES = [
    # column, the exact value, the report's field, Python's digits, the row
    ("QCAL", 419216.25, "419216.300", "419216.2",  # 7 significant digits: .25 -> .3
     row("1", "419216.26", "408595.63", "0.647", "146.0", "19356.0", "5", "436.6", "3523.0")),
    ("PL", 6774.0625, "6774.063", "6774.062",  # 3 decimals: .0625 -> .063
     row("1", "244222.67", "123849.66", "0.234", "-6.8", "40792.0", "2", "543.4", "9176.0")),
    ("PIPE_T", 543.0625, "543.063", "543.062",
     row("3", "469378.09", "346806.44", "1.935", "33.7", "44103.0", "9", "543.0", "9234.0")),
    ("BORE_20", 236.0625, "236.063", "236.062",
     row("3", "408032.5", "499287.85", "2.089", "31.3", "18130.0", "2", "308.6", "2273.0")),
    ("BORE_T", 624.8125, "624.813", "624.812",  # .8125 -> .813
     row("3", "327610.56", "311333.47", "0.818", "83.0", "46182.0", "3", "700.0", "1093.0")),
    ("XD", 153.3125, "153.313", "153.312",
     row("4", "152090.57", "178527.41", "1.163", "46.4", "49474.0", "9", "394.9", "9158.0")),
    ("AB2", 7.703125, "7.70313", "7.70312",  # 5 decimals: .703125 -> .70313
     row("3", "479741.98", "474760.35", "2.257", "119.6", "17709.0", "2", "669.8", "147.0")),
]


def cut_digit(value, printed):
    """The decimal position at which the report cuts the value: its decimals, or fewer so that
    at most 7 significant digits are printed."""
    decimals = len(printed) - printed.index(".") - 1
    return min(decimals, 7 - (math.floor(math.log10(abs(value))) + 1))


class Ties(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.batch, _ = run_batch([case[-1] for case in CASES])

    def test_a_tie_is_printed_half_up_as_the_report_prints_it(self):
        # Some of these rows have no plate (BETA or EAB2 not below 1): their fields are printed all the same.
        results = orifice.size(**{k: [keywords_of(case[-1])[k] for case in CASES] for k in keywords_of(CASES[0][-1])},
                               errors="keep")
        for n, (column, exact, report, python, cells) in enumerate(CASES):
            for how, result in (("size_row", orifice.size_row(cells)), ("size", orifice.size(**keywords_of(cells), errors="keep")),
                                ("size in one call", results[n])):
                value = getattr(result, column.lower())
                self.assertEqual(value, exact, f"{column} by {how}")
                # The value is a tie: half a unit of the digit cut off, exactly.
                scaled = Fraction(value) * 10 ** cut_digit(value, report)
                self.assertEqual(scaled - math.floor(scaled), Fraction(1, 2), f"{column} by {how}")
                self.assertEqual(result.printed[column], report, f"{column} by {how}")
                self.assertEqual(self.batch[n][column], report, f"{column} of the batch")
                self.assertEqual(f"{value:.{cut_digit(value, report)}f}", python, column)

    def test_a_tie_of_a_condition_on_the_report_page(self):
        # QMAX 88.125 is exact in binary; F10.2 on the report rounds it half up, to 88.13.
        self.assertEqual(Fraction(88.125) * 100 - 8812, Fraction(1, 2))
        self.assertEqual(f"{88.125:.2f}", "88.12")
        cells = dict(CASES[1][-1], QMAX="88.125", QAV="80", D20="100", DP="2500", T1="20", P1="1000",
                     GAMMAN="1.293")
        _, prn = run_batch([cells], report=True)
        for result in (orifice.size_row(cells, report=True), orifice.size(**keywords_of(cells), report=True)):
            self.assertRegex(result.report, r"\n +最大流量 +QMAX +88\.13 +\(Nm3/h\)\r\n")
            # PRN holds the page and the line end that completes the run's last record.
            self.assertEqual(result.report_cp932 + b"\r\n", prn)
            self.assertEqual(result.report + "\r\n", prn.decode("cp932"))


if __name__ == "__main__":
    unittest.main()

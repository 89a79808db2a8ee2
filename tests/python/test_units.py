"""Conditions in other units through the module, against the program's batch form on the same
conditions in bracketed units, and against the legacy units' digits."""
import csv
import io
import pathlib
import subprocess
import tempfile
import unittest

import orifice

from support import BINARY, RESULTS

# The worked example (the README's first session): air through corner taps.
AIR = dict(tap="corner", qmax=1000, qav=800, normal_density=1.293, temperature=20,
           pressure_unit="mmH2O", pressure=1000, compressibility=1, viscosity=0.018, kappa=1.4,
           pipe_material="SS41P", pipe_bore=100, plate_material="SS41P", differential_pressure=2500)

# The same in other units, by hand: a dry gas's mass flow 1000 x 1.293 = 1293 kg/h (800 x 1.293 =
# 1034.4); 1000 mmH2O g = 9806.65 Pa g = 0.0980665 bar g; 20 deg C = 68 degF; 0.018 cP = 1.8E-5 Pa
# s; 100 mm = 3.93700787401575 in; 2500 mmH2O = 24.516625 kPa.
OTHER = dict(AIR, qmax=1293, qav=1034.4, flow_unit="kg/h", pressure_unit="bar g", pressure=0.0980665,
             temperature=68, temperature_unit="degF", viscosity=1.8e-5, viscosity_unit="Pa s",
             pipe_bore=3.93700787401575, length_unit="in", differential_pressure=24.516625, dp_unit="kPa")
# The batch row of OTHER, its units in the header's brackets.
HEADER = ["TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX [kg/h]", "QAV [kg/h]", "GAMMAN", "PHAI",
          "T1 [degF]", "P1 [bar g]", "K", "IITA [Pa s]", "KAPPA", "IMATP", "D20 [in]", "IMATO",
          "DP [kPa]"]
ROW = ["FT-1", "", "", "1", "1", "1293", "1034.4", "1.293", "", "68", "0.0980665", "1", "1.8E-5",
       "1.4", "1", "3.93700787401575", "1", "24.516625"]


def batch(header, rows):
    """`orifice --batch` on the rows; the output rows as dicts."""
    text = io.StringIO()
    writer = csv.writer(text, lineterminator="\n")
    writer.writerow(header)
    writer.writerows(rows)
    with tempfile.TemporaryDirectory() as work:
        (pathlib.Path(work) / "rows.csv").write_text(text.getvalue(), encoding="utf-8")
        run = subprocess.run([BINARY, "--batch", "rows.csv"], cwd=work, capture_output=True, check=True)
    return list(csv.DictReader(io.StringIO(run.stdout.decode("utf-8"))))


class Units(unittest.TestCase):
    def test_other_units_give_the_batch_digits(self):
        (out,) = batch(HEADER, [ROW])
        self.assertEqual(out["STATUS"], "ok")
        legacy, other = orifice.size(**AIR), orifice.size(**OTHER)
        row = orifice.size_row(dict(zip(HEADER, ROW)))
        for column in RESULTS:
            self.assertEqual(other.printed.get(column, ""), out[column], column)
            self.assertEqual(row.printed.get(column, ""), out[column], column)
            self.assertEqual(legacy.printed.get(column, ""), out[column], column)
        self.assertEqual(out["BORE_20"], "54.663")

    def test_the_floats_are_in_the_call_units(self):
        legacy, other = orifice.size(**AIR), orifice.size(**OTHER)
        # mm / 25.4 = in; mmH2O x 0.00980665 = kPa; a dry gas's Nm3/h x GAMMAN = kg/h; ratios as
        # they are.
        self.assertAlmostEqual(other.bore_20, legacy.bore_20 / 25.4, places=12)
        self.assertAlmostEqual(other.pipe_t, legacy.pipe_t / 25.4, places=12)
        self.assertAlmostEqual(other.pl, legacy.pl * 0.00980665, places=9)
        self.assertAlmostEqual(other.qcal / legacy.qcal, 1.293, places=7)
        self.assertEqual(other.beta, legacy.beta)

    def test_si_in_one_keyword(self):
        # kg/s: 1293 / 3600; Pa a: 9806.65 + 101322.3078 = 111128.9578; K: 293.15; m: 0.1.
        si = dict(AIR, qmax=1293 / 3600, qav=1034.4 / 3600, pressure=111128.9578, temperature=293.15,
                  viscosity=1.8e-5, pipe_bore=0.1, differential_pressure=24516.625)
        del si["pressure_unit"]
        r = orifice.size(**si, units="SI")
        self.assertEqual(r.printed["BORE_20"], "54.663")
        self.assertAlmostEqual(r.bore_20, orifice.size(**AIR).bore_20 / 1000, places=15)
        with self.assertRaises(ValueError):
            orifice.size(**si, units="imperial")

    def test_standard_volumes_at_a_base(self):
        # Q_S = Q_N / ((p_b / 101.3223078 kPa) (273.15 / (273.15 + t_b))): at 20 deg C and
        # 101.325 kPa 1000 Nm3/h is 1073.19132718173 Sm3/h, 800 Nm3/h 858.553061745384.
        r = orifice.size(**dict(AIR, qmax=1073.19132718173, qav=858.553061745384, flow_unit="Sm3/h"),
                         base=(20, 101.325))
        self.assertEqual(r.printed, orifice.size(**AIR).printed)

    def test_a_rating_in_other_units(self):
        # The bore 54.663 mm = 2.15208661417323 in.
        legacy = orifice.rate(**dict(AIR, differential_pressure=None), bore=54.663)
        other = orifice.rate(**dict(OTHER, differential_pressure=None), bore=2.15208661417323)
        self.assertEqual(other.printed, legacy.printed)
        self.assertAlmostEqual(other.dp, legacy.dp * 0.00980665, places=9)

    def test_a_molar_mass_and_the_spellings(self):
        # M = 1.293 x 8314.462618 x 273.15 / 101322.3078 = 28.9820326722756 kg/kmol; 0.018 cP =
        # 18 µPa·s; 1000 mmH2O g = 1.1332 kg/cm2 a.
        r = orifice.size(**dict(AIR, normal_density=28.9820326722756, density_unit="KG/KMOL",
                                viscosity=18, viscosity_unit="\u00b5Pa\u00b7s",
                                pressure_unit="kg/cm2 a", pressure=1.1332))
        self.assertEqual(r.printed, orifice.size(**AIR).printed)

    def test_an_unknown_unit_names_the_accepted(self):
        with self.assertRaises(orifice.InputError) as raised:
            orifice.size(**dict(AIR, length_unit="ft"))
        self.assertEqual(raised.exception.field, "length_unit")
        self.assertEqual(raised.exception.rule, "not one of the units mm, m, in")
        self.assertRegex(orifice.size.__doc__, r"\n    length_unit +mm, m, in\n")


if __name__ == "__main__":
    unittest.main()

"""orifice.steam_properties: the verification values of IAPWS R7-97(2012) that its results hold,
to their printed digits (tests/data/iapws-if97), the units, and the refusals as InputError."""
import csv
import decimal
import math
import unittest

import orifice

from support import SOURCE_DIR


def half_last_digit(printed):
    """Half a unit in the last printed digit: 0.100215168e-2 gives 0.5e-11."""
    return 0.5 * 10.0 ** decimal.Decimal(printed).as_tuple().exponent


class Verification(unittest.TestCase):
    def test_each_value_of_the_state_tables_to_its_printed_digits(self):
        with open(SOURCE_DIR / "tests/data/iapws-if97/verification.csv", encoding="utf-8") as f:
            rows = [r for r in csv.DictReader(f) if r["quantity"] in ("v", "w", "h", "T_sat")]
        self.assertEqual(len(rows), 21)
        for r in rows:
            with self.subTest(table=r["table"], quantity=r["quantity"], T=r["T_K"], p=r["p_MPa"]):
                q, printed = r["quantity"], r["value"]
                if q == "T_sat":  # at the pressure of the table, any temperature of the range
                    computed = orifice.steam_properties(float(r["p_MPa"]), 300).t_sat
                else:
                    s = orifice.steam_properties(float(r["p_MPa"]), float(r["T_K"]))
                    self.assertEqual(s.region, 1 if "region 1" in r["table"] else 2)
                    computed = {"v": 1 / s.density, "w": s.speed_of_sound, "h": s.enthalpy / 1e3}[q]
                self.assertLessEqual(abs(computed - float(printed)), half_last_digit(printed), computed)


class Units(unittest.TestCase):
    def test_other_units_name_the_same_state(self):
        si = orifice.steam_properties(1, 453.15)
        # 1 MPa a = 10 bar a = 1e6 / 6894.757293168361 psi a; 453.15 K = 180 deg C = 356 deg F;
        # 1 MPa a less the legacy atmosphere of 101322.3078 Pa is 0.8986776922 MPa g. Steam, just
        # above the saturation temperature of 1 MPa, 453.035632 K (R7-97 Table 36).
        for given in [(10, 180, "bar a", "degC"), (1e6 / 6894.757293168361, 356, "PSI A", "deg F"),
                      (0.8986776922, 453.15, "MPa g", "K"), (1e3, 180, "kPa a", "C")]:
            with self.subTest(given=given):
                s = orifice.steam_properties(*given)
                self.assertTrue(math.isclose(s.density, si.density, rel_tol=1e-12))
                self.assertEqual(s.region, 2)

    def test_the_defaults_are_mpa_absolute_and_kelvin(self):
        s = orifice.steam_properties(pressure=0.1, temperature=400)
        self.assertEqual(s.region, 2)
        self.assertLess(s.t_sat, 400)
        self.assertIsNone(orifice.steam_properties(25, 900).t_sat)


class Refusals(unittest.TestCase):
    def test_each_refusal_is_an_input_error_with_its_field(self):
        for args, field, rule in [
                ((30, 650), "state", "region 3"),
                ((1, 1200), "temperature", "region 5"),
                ((101, 300), "pressure", "beyond the range"),
                ((1, -5, "MPa a", "degC"), "temperature", "below 273.15 K"),
                ((0, 300), "pressure", "not greater than 0"),
                ((-0.2, 300, "MPa g"), "pressure", "not greater than 0"),
                ((1, 300, "MPa"), "pressure_unit", "kg/cm2 g, mmH2O a, mmH2O g"),
                ((1, 300, "MPa a", "kelvin"), "temperature_unit", "K, degC, degF, deg C, C, deg F, F")]:
            with self.subTest(args=args):
                with self.assertRaises(orifice.InputError) as caught:
                    orifice.steam_properties(*args)
                self.assertEqual(caught.exception.field, field)
                self.assertIn(rule, caught.exception.rule)
                self.assertIn(rule, str(caught.exception))

    def test_a_text_is_not_a_number(self):
        with self.assertRaises(TypeError):
            orifice.steam_properties("1", 300)


if __name__ == "__main__":
    unittest.main()

"""Steam, water and liquids through orifice.size and orifice.rate: fluid_kind=, the fluid as
computed (Result.fluid, Rating.fluid), the 2003 edition alone, the round trip of a bore; the
Python examples of docs/steam.md."""
import doctest
import pickle
import unittest

import orifice

from support import SOURCE_DIR

# A steam line of 10 t/h at 10 kg/cm2 g and 300 deg C in a 200 mm pipe, corner taps.
STEAM = dict(fluid_kind="steam", tap="corner", qmax=10, flow_unit="t/h", temperature=300, pressure=10,
             pressure_unit="kg/cm2 g", pipe_material="SS41P", pipe_bore=200, plate_material="SS41P")


class Steam(unittest.TestCase):
    def test_the_fluid_is_that_of_iapws_and_the_bore_rates_back(self):
        r = orifice.size(differential_pressure=2500, iso2003=True, **STEAM)
        self.assertEqual(r.status, "ok")
        # python3-iapws at (10 x 10000 + 10332) x 9.80665 Pa = 1.0819873078 MPa and 573.15 K:
        # rho 4.2031275042214755 kg/m3, mu 2.019592762276954e-05 Pa s, w^2 rho / p 1.297057034794224.
        self.assertAlmostEqual(r.fluid.rho1, 4.2031275042214755, delta=1e-9)
        self.assertAlmostEqual(r.fluid.mu, 2.019592762276954e-05, delta=1e-12)
        self.assertAlmostEqual(r.fluid.kappa, 1.297057034794224, delta=1e-9)
        self.assertEqual(repr(r.fluid), "<orifice.Fluid RHO1_CALC 4.2031, IITA_CALC 0.020196, KAPPA_CALC 1.2971>")
        self.assertEqual(pickle.loads(pickle.dumps(r)).fluid.rho1, r.fluid.rho1)
        back = orifice.rate(bore=r.iso2003.bore_20, edition="2003", qmax=10, **{k: v for k, v in STEAM.items() if k != "qmax"})
        self.assertEqual(back.status, "ok")
        self.assertAlmostEqual(back.dp, 2500, delta=1e-3)  # the bore is read as a float, 1e-7 relative
        self.assertIsNotNone(back.fluid)

    def test_the_1991_edition_and_a_normal_volume_are_refused(self):
        with self.assertRaises(orifice.InputError) as e:
            orifice.size(differential_pressure=2500, **STEAM)
        self.assertEqual((e.exception.field, e.exception.rule),
                         ("FLUID_KIND", "steam is sized by ISO 5167-2:2003 only; give --iso2003"))
        with self.assertRaises(orifice.InputError) as e:
            orifice.size(differential_pressure=2500, iso2003=True, **dict(STEAM, flow_unit="Nm3/h"))
        self.assertEqual(e.exception.field, "QMAX")
        with self.assertRaises(orifice.InputError) as e:
            orifice.size(differential_pressure=2500, iso2003=True, **dict(STEAM, temperature=150))
        self.assertEqual(e.exception.rule, "150 deg C is at or below the saturation temperature 183.3 deg C at P1")


class Liquid(unittest.TestCase):
    def test_a_liquid_takes_its_density_and_viscosity_and_has_no_kappa(self):
        r = orifice.size(fluid_kind="liquid", density=850, viscosity=10, tap="flange", qmax=18000, flow_unit="kg/h",
                         temperature=20, pressure=2, pressure_unit="kg/cm2 g", pipe_material="SS41P", pipe_bore=100,
                         plate_material="SS41P", differential_pressure=3000, iso2003=True)
        self.assertEqual(r.status, "ok")
        self.assertEqual((r.fluid.rho1, r.fluid.mu, r.fluid.kappa), (850, 0.01, 0))
        self.assertEqual(r.iso2003.eps, 1)


class Manual(unittest.TestCase):
    def test_the_examples_of_docs_steam_md_print_what_they_show(self):
        result = doctest.testfile(str(SOURCE_DIR / "docs/steam.md"), module_relative=False, globs={"orifice": orifice},
                                  optionflags=doctest.NORMALIZE_WHITESPACE)
        self.assertEqual(result.failed, 0)
        self.assertGreaterEqual(result.attempted, 4)


if __name__ == "__main__":
    unittest.main()

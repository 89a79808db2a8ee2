"""Results, ratings, their 2003 blocks and uncertainties pickle and copy, every public attribute
kept, whatever the classes hold; and multiprocessing's Pool.map runs orifice.size, size_row and
rate in other processes, with the results of one process."""
import copy
import csv
import multiprocessing
import pickle
import unittest

import orifice

from support import SOURCE_DIR

AIR = dict(tap="corner", qmax=1000, qav=800, normal_density=1.293, temperature=20,
           pressure_unit="mmH2O", pressure=1000, compressibility=1, viscosity=0.018, kappa=1.4,
           pipe_material="SS41P", pipe_bore=100, plate_material="SS41P", differential_pressure=2500)
RATE = dict(AIR, differential_pressure=None, bore=54.663)
CLASSES = (orifice.Result, orifice.Rating, orifice.Iso2003, orifice.Uncertainty)


def public(obj):
    """Every public attribute of an object of the module that is not a method, by name."""
    return {name: getattr(obj, name) for name in dir(obj)
            if not name.startswith("_") and not callable(getattr(type(obj), name, None))}


def same(a, b):
    """Whether two values are alike: objects of the module by each public attribute, errors by
    their type, message and attributes, containers element by element."""
    if type(a) is not type(b):
        return False
    if isinstance(a, CLASSES):
        pa, pb = public(a), public(b)
        return pa.keys() == pb.keys() and all(same(pa[k], pb[k]) for k in pa) and repr(a) == repr(b)
    if isinstance(a, BaseException):
        return a.args == b.args and same(vars(a), vars(b))
    if isinstance(a, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    if isinstance(a, (list, tuple)):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    return a == b or (a != a and b != b)


def objects():
    """One of each kind: a sized tag with its report, 2003 bore and uncertainty; a refused and a
    failed one; both editions of a rating and a refused one; a rated batch row; the blocks."""
    sized = orifice.size(**AIR, report=True, iso2003=True, uncertainty=True, u_bore=0.05)
    with open(SOURCE_DIR / "tests" / "data" / "installed-plates.csv", encoding="utf-8", newline="") as f:
        row = next(csv.DictReader(f))
    found = [
        sized, sized.iso2003, sized.iso2003.uncertainty,
        orifice.size(**dict(AIR, qmax=0), errors="keep"),
        orifice.size(**dict(AIR, pressure=-20000), errors="keep"),
        orifice.size(**dict(AIR, qmax=20000, qav=16000, differential_pressure=50), errors="keep"),  # no bore
        orifice.rate(**RATE),
        orifice.rate(**RATE, edition="2003", uncertainty=True, u_differential_pressure=0.5),
        orifice.rate(**dict(RATE, bore=100), errors="keep"),
        orifice.size_row(row, iso2003=True),
        orifice.size(**dict(AIR, tap="vena_contracta"), iso2003=True),
    ]
    return found


def size_of(conditions):
    return orifice.size(**conditions)


class Pickles(unittest.TestCase):
    def test_the_comparison_sees_what_differs(self):
        a, b = orifice.size(**AIR), orifice.size(**dict(AIR, qmax=900))
        self.assertTrue(same(a, orifice.size(**AIR)))
        self.assertFalse(same(a, b))
        self.assertGreater(len(public(a)), 20)

    def test_each_object_pickles_and_copies_with_every_attribute(self):
        for obj in objects():
            with self.subTest(obj=repr(obj)):
                for protocol in range(2, pickle.HIGHEST_PROTOCOL + 1):
                    self.assertTrue(same(pickle.loads(pickle.dumps(obj, protocol)), obj), protocol)
                self.assertTrue(same(copy.copy(obj), obj))
                self.assertTrue(same(copy.deepcopy(obj), obj))
                self.assertIsNot(copy.copy(obj), obj)

    def test_a_state_that_is_not_one_is_refused(self):
        state = orifice.size(**AIR).__getstate__()
        for broken in [("0.0", state[1]), (state[0], state[1][:-1]), (state[0], state[1] + b"x"), ()]:
            with self.assertRaises(ValueError):
                orifice.Result.__new__(orifice.Result).__setstate__(broken)

    def test_pool_map_sizes_in_other_processes(self):
        tags = [dict(AIR, qmax=500 + 50 * i, tag_no=f"FT-{i}") for i in range(12)] + [dict(AIR, qmax=0)]
        with open(SOURCE_DIR / "tests" / "data" / "installed-plates.csv", encoding="utf-8", newline="") as f:
            rows = list(csv.DictReader(f))
        with multiprocessing.get_context("spawn").Pool(2) as pool:
            sized = pool.map(orifice.size, tags[:-1])
            self.assertTrue(same(sized, [orifice.size(**t) for t in tags[:-1]]))
            self.assertTrue(same(pool.map(size_of, tags[:3]), sized[:3]))
            self.assertTrue(same(pool.map(orifice.size_row, rows), [orifice.size_row(r) for r in rows]))
            rated = pool.apply_async(orifice.rate, kwds=dict(RATE, edition="2003")).get()
            self.assertTrue(same(rated, orifice.rate(**RATE, edition="2003")))
            with self.assertRaises(orifice.InputError) as caught:
                pool.map(orifice.size, tags[-1:])
            self.assertEqual(str(caught.exception), "qmax (QMAX): not greater than 0")


if __name__ == "__main__":
    unittest.main()

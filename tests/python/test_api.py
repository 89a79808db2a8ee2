"""The module's face: its keywords, names and codes, errors, calls of many tags, threads, help
texts and stub, and the report page against the golden sessions' PRN."""
import inspect
import pathlib
import re
import subprocess
import tempfile
import threading
import unittest

import orifice

from support import BINARY, CONDITIONS, SOURCE_DIR, run_batch

try:
    import numpy
except ImportError:
    numpy = None

# The worked example (the README's first session): air through corner taps.
AIR = dict(tap="corner", qmax=1000, qav=800, normal_density=1.293, temperature=20,
           pressure_unit="mmH2O", pressure=1000, compressibility=1, viscosity=0.018, kappa=1.4,
           pipe_material="SS41P", pipe_bore=100, plate_material="SS41P", differential_pressure=2500)

# Its report's fields, from the README's first session.
AIR_PRINTED = {"GAMMA1": "1.3214", "EPS": ".95265", "EAB2": ".17965", "AB2": ".18858",
               "BETA": ".54663", "BETA2": ".29880", "C": ".60502", "ALPHA": ".63113",
               "PIPE_T": "100.000", "BORE_T": "54.663", "BORE_20": "54.663", "PL": "1706.685",
               "REDMX": "254290.0", "REDAV": "203430.0", "QCAL": "1000.000", "E1": "1.000000",
               "E2": "1.000000"}


def run_dialogue(answers):
    """The program's dialogue on the answers (CP932 lines); its standard error and exit status."""
    with tempfile.TemporaryDirectory() as work:
        run = subprocess.run([BINARY], cwd=work, input="\n".join(answers).encode("cp932") + b"\n",
                             capture_output=True)
    return run.stderr.decode("cp932"), run.returncode


class Conditions(unittest.TestCase):
    def test_the_worked_example_gives_the_report_of_the_first_session(self):
        r = orifice.size(**AIR)
        self.assertTrue(r.ok)
        self.assertEqual(r.status, "ok")
        self.assertIsNone(r.error)
        self.assertEqual(r.printed, AIR_PRINTED)
        self.assertEqual(r.check, [])
        self.assertIsNone(r.report)
        self.assertIsNone(r.iso2003)
        for absent in ("gammad", "pd", "xu", "xd"):  # a dry gas, corner taps
            self.assertIsNone(getattr(r, absent), absent)
        self.assertIsInstance(r.bore_20, float)
        self.assertEqual(repr(r), "<orifice.Result ok, BORE_20 54.663>")

    def test_size_row_reads_a_float_as_a_number_and_a_text_by_the_field_rules(self):
        # The worked example as cells of the batch form, its DP as a workbook stores a number.
        row = {"TAGNO": "", "SEIBAN": "", "FLUID": "", "IGAS": "1", "ITAP": "1", "QMAX": "1000", "QAV": "800",
               "GAMMAN": "1.293", "T1": "20", "IPUNIT": "2", "P1": "1000", "K": "1", "IITA": "0.018",
               "KAPPA": "1.4", "IMATP": "1", "D20": "100", "IMATO": "1"}
        # 2500.0000000000005 lies within half a float's spacing (2**-13) of 2500: the float 2500.
        for dp in (2500.0, 2500.0000000000005, "2500"):
            r = orifice.size_row(dict(row, DP=dp))
            self.assertEqual(r.status, "ok", dp)
            self.assertEqual(r.printed["BORE_20"], AIR_PRINTED["BORE_20"], dp)
        # As a text, the same digits are longer than the F10.0 field.
        self.assertEqual(orifice.size_row(dict(row, DP="2500.0000000000005")).status,
                         "error: DP: longer than 10 characters")

    def test_a_code_is_given_by_name_in_any_letter_case_or_by_number(self):
        table = [("tap", ["corner", "CORNER", 1]), ("tap", ["d_and_d2", 2]), ("tap", ["flange", 3]),
                 ("tap", ["vena_contracta", 4]), ("pressure_unit", ["mmH2O", "MMH2O", 2]),
                 ("pressure_unit", ["Kg/cm2", "kg/cm2", 1]), ("gas", ["dry", 1]),
                 ("pipe_material", ["SUS304", "sus304", 6]), ("plate_material", ["TITAN", 9]),
                 ("pipe_material", ["HC", 8])]
        for keyword, forms in table:
            extra = {"humidity": 50} if keyword == "gas" else {}
            results = [orifice.size(**dict(AIR, **extra, **{keyword: form})).printed for form in forms]
            for form, printed in zip(forms, results):
                self.assertEqual(printed, results[0], f"{keyword}={form!r}")
        self.assertNotEqual(orifice.size(**dict(AIR, pressure_unit=1)).printed,
                            orifice.size(**dict(AIR, pressure_unit=2)).printed)

    def test_a_dry_gas_takes_no_humidity_and_a_wet_one_needs_it(self):
        self.assertEqual(orifice.size(**dict(AIR, humidity=80)).printed, AIR_PRINTED)
        wet = orifice.size(**dict(AIR, gas="wet", humidity=80))
        self.assertIsNotNone(wet.gammad)
        self.assertIn("PD", wet.printed)
        with self.assertRaises(orifice.InputError) as caught:
            orifice.size(**dict(AIR, gas="wet"))
        self.assertEqual((caught.exception.field, caught.exception.keyword), ("PHAI", "humidity"))

    def test_a_refused_condition_raises_an_input_error_naming_its_field(self):
        table = [("qmax", 0, "QMAX", "not greater than 0"), ("qav", -1, "QAV", "not greater than 0"),
                 ("humidity", -1, "PHAI", "negative"), ("tap", 5, "ITAP", "not a tap type 1 to 4"),
                 ("pipe_material", 10, "IMATP", "not a material 1 to 9"),
                 ("plate_material", 10 ** 30, "IMATO", "not a material 1 to 9"),
                 ("pressure_unit", 3, "IPUNIT", "not 1 (Kg/cm2 G) or 2 (mmH2O)"),
                 ("qmax", 1e39, "QMAX", "beyond the range of a real"),
                 ("tag_no", "あいうえおかきくけこさ", "TAGNO", "longer than 20 bytes")]
        for keyword, value, field, rule in table:
            extra = {"gas": "wet"} if keyword == "humidity" else {}
            with self.assertRaises(orifice.InputError, msg=keyword) as caught:
                orifice.size(**dict(AIR, **extra, **{keyword: value}))
            e = caught.exception
            self.assertIsInstance(e, ValueError)
            self.assertEqual((e.field, e.rule, e.keyword, e.index), (field, rule, keyword, None))
            self.assertEqual(str(e), f"{keyword} ({field}): {rule}")
            kept = orifice.size(**dict(AIR, **extra, **{keyword: value}), errors="keep")
            self.assertEqual(kept.status, f"error: {field}: {rule}")
            self.assertFalse(kept.ok)
            self.assertEqual(kept.printed, {})
            self.assertIsNone(kept.bore_20)
            self.assertEqual(str(kept.error), f"{field}: {rule}")

    def test_each_refusal_names_the_keyword_then_the_column(self):
        # size() and rate(): InputError "keyword (COLUMN): rule"; the uncertainties are read as
        # the batch's U_ cells (a NaN is not a number, 1e300 beyond the range of a real).
        rate = dict(AIR, differential_pressure=None, bore=54.663)
        table = [
            (orifice.size, dict(AIR, qmax=10 ** 400), "qmax (QMAX): beyond the range of a real"),
            (orifice.size, dict(AIR, qav=-10 ** 400), "qav (QAV): beyond the range of a real"),
            (orifice.size, dict(AIR, tag_no="FT-\ud800"), "tag_no (TAGNO): a character with no CP932 form"),
            (orifice.size, dict(AIR, iso2003=True, uncertainty=True, u_bore=float("nan")),
             "u_bore (U_BORE): not a number"),
            (orifice.size, dict(AIR, iso2003=True, uncertainty=True, u_bore=float("inf")),
             "u_bore (U_BORE): not a number"),
            (orifice.size, dict(AIR, iso2003=True, uncertainty=True, u_density=1e300),
             "u_density (U_RHO1): beyond the range of a real"),
            (orifice.size, dict(AIR, iso2003=True, uncertainty=True, u_pipe_bore=10 ** 400),
             "u_pipe_bore (U_D20): beyond the range of a real"),
            (orifice.rate, dict(rate, edition="2003", uncertainty=True, u_differential_pressure=-1),
             "u_differential_pressure (U_DP): negative"),
            (orifice.rate, dict(rate, bore=10 ** 400), "bore (BORE_INSTALLED): beyond the range of a real"),
            (orifice.rate, dict(rate, bore=-3), "bore (BORE_INSTALLED): not greater than 0"),
        ]
        for call, keywords, message in table:
            with self.subTest(message=message):
                with self.assertRaises(orifice.InputError) as caught:
                    call(**keywords)
                self.assertEqual(str(caught.exception), message)

    def test_a_bool_is_no_number_and_a_row_is_a_mapping(self):
        rate = dict(AIR, differential_pressure=None, bore=54.663)
        table = [
            (orifice.size, dict(AIR, qmax=True), "qmax: a number, not bool"),
            (orifice.size, dict(AIR, temperature=False), "temperature: a number, not bool"),
            (orifice.size, dict(AIR, iso2003=True, uncertainty=True, u_bore=True), "u_bore: a number, not bool"),
            (orifice.rate, dict(rate, bore=True), "bore: a number, not bool"),
            (orifice.size, dict(AIR, tap=True), "tap: a name (str) or a code (int), not bool"),
            (orifice.size_row, [("TAGNO", "FT")], "row: a mapping of column names to cells, not list"),
            (orifice.size_row, "TAGNO", "row: a mapping of column names to cells, not str"),
        ]
        for call, given, message in table:
            with self.subTest(message=message):
                with self.assertRaises(TypeError) as caught:
                    call(given) if call is orifice.size_row else call(**given)
                self.assertEqual(str(caught.exception), message)
        # A lone surrogate in a cell is bytes that are not UTF-8, as in a file; in a key, no column.
        row = {"TAGNO": "FT-\ud800", "SEIBAN": "", "FLUID": "", "IGAS": "1", "ITAP": "1",
               "QMAX": "1000", "QAV": "800", "GAMMAN": "1.293", "T1": "20", "IPUNIT": "2",
               "P1": "1000", "K": "1", "IITA": "0.018", "KAPPA": "1.4", "IMATP": "1", "D20": "100",
               "IMATO": "1", "DP": "2500"}
        self.assertEqual(orifice.size_row(row).status, "error: TAGNO: not valid UTF-8")
        self.assertEqual(orifice.size_row(dict(row, TAGNO="FT", **{"\ud800": "x"})).status, "ok")

    def test_an_unknown_name_is_refused_with_the_names_it_may_be(self):
        with self.assertRaises(orifice.InputError) as caught:
            orifice.size(**dict(AIR, pipe_material="SUS999"))
        self.assertEqual(caught.exception.field, "IMATP")
        self.assertIn('"SUS304"', str(caught.exception))

    def test_what_is_not_a_condition_is_a_type_error(self):
        table = [dict(AIR, qmax="1000"), dict(AIR, tap=1.0), dict(AIR, tap=None), dict(AIR, tag_no=5),
                 dict(AIR, colour="red"), {k: v for k, v in AIR.items() if k != "kappa"}]
        for keywords in table:
            with self.assertRaises(TypeError, msg=str(keywords)):
                orifice.size(**keywords)
        with self.assertRaises(TypeError):
            orifice.size(1000)
        with self.assertRaises(ValueError):
            orifice.size(**AIR, errors="ignore")


class Failures(unittest.TestCase):
    # Tags that the dialogue ends with a run-time error: the answers from the print question to
    # DP, the keywords of the same conditions, and the cause: an absolute pressure of -20000 +
    # 10332 = -9668 mmH2O; a division by an EPS of 0, the one divisor of its step.
    TABLE = [
        (["2", "T", "S", "F", "1", "1", "10", "800", "1.293", "20", "2", "-20000", "1", ".018", "1.4",
          "1", "100", "1", "2500"], dict(AIR, qmax=10, pressure=-20000),
         "density step: the absolute pressure P + 10332 -9668.00 mmH2O is not above 0"),
        (["2", "T", "S", "F", "2", "3", "381821.252", "275140.992", "1.9764", "26.3", "148.12", "1",
          "0.4979", "0.9632", "0.02122", "1.191", "2", "20.83", "6", "4764.3"],
         dict(tap="flange", gas="wet", qmax=381821.252, qav=275140.992, normal_density=1.9764,
              humidity=26.3, temperature=148.12, pressure_unit="Kg/cm2", pressure=0.4979,
              compressibility=0.9632, viscosity=0.02122, kappa=1.191, pipe_material="SCPH2",
              pipe_bore=20.83, plate_material="SUS304", differential_pressure=4764.3),
         "solver step: the expansion factor EPS 0.00000 is not above 0"),
    ]

    def test_a_failure_carries_the_report_the_program_ends_with(self):
        for answers, keywords, cause in self.TABLE:
            err, status = run_dialogue(answers)
            with self.assertRaises(orifice.CalculationError) as caught:
                orifice.size(**keywords)
            e = caught.exception
            self.assertIsInstance(e, ArithmeticError)
            self.assertEqual(list(e.lines), err.strip("\r\n").split("\r\n"))
            self.assertEqual(e.exit_status, status)
            self.assertEqual(e.code, re.search(r"run-time error (\w+):", err).group(1))
            self.assertEqual(e.cause, cause)
            self.assertEqual(str(e), "\n".join(e.lines + (cause,)))


class ManyTags(unittest.TestCase):
    def test_sequences_give_the_results_of_one_call_each_in_order(self):
        taps = ("corner", "d_and_d2", "flange", "vena_contracta")
        flows = [400.0, 700.0, 1000.0, 1300.0]
        many = orifice.size(**dict(AIR, tap=taps, qmax=flows, tag_no=[f"FT-{i}" for i in range(4)]))
        self.assertIsInstance(many, list)
        for tap, qmax, result in zip(taps, flows, many):
            self.assertEqual(result.printed, orifice.size(**dict(AIR, tap=tap, qmax=qmax)).printed)
        self.assertEqual(orifice.size(**dict(AIR, qmax=[])), [])
        self.assertEqual(orifice.size(**dict(AIR, qmax=[1000.0]))[0].printed, AIR_PRINTED)

    def test_sequences_of_other_lengths_are_refused(self):
        with self.assertRaisesRegex(ValueError, "qmax has 2 values, qav 3"):
            orifice.size(**dict(AIR, qmax=[1, 2], qav=[1, 2, 3]))

    def test_the_first_tag_not_ok_raises_with_its_index(self):
        with self.assertRaises(orifice.InputError) as caught:
            orifice.size(**dict(AIR, qmax=[1000, 900, 0, -1]))
        self.assertEqual((caught.exception.index, caught.exception.field), (2, "QMAX"))
        self.assertEqual(str(caught.exception), "qmax[2] (QMAX): not greater than 0")
        with self.assertRaises(TypeError) as caught:
            orifice.size(**dict(AIR, qmax=[1000, "900"]))
        self.assertIn("qmax[1]", str(caught.exception))
        kept = orifice.size(**dict(AIR, qmax=[1000, 0]), errors="keep")
        self.assertEqual([r.status for r in kept], ["ok", "error: QMAX: not greater than 0"])

    def test_none_in_a_sequence_leaves_a_condition_with_a_default_at_it(self):
        results = orifice.size(**dict(AIR, gas=["dry", "wet"], humidity=[None, 80]))
        self.assertEqual(results[0].printed, AIR_PRINTED)
        self.assertEqual(results[1].printed, orifice.size(**dict(AIR, gas="wet", humidity=80)).printed)
        with self.assertRaises(TypeError):
            orifice.size(**dict(AIR, qmax=[1000, None]))

    @unittest.skipIf(numpy is None, "numpy is not installed")
    def test_numpy_arrays_are_sequences_too(self):
        flows = [400.0, 700.0, 1000.0]
        expected = [r.printed for r in orifice.size(**dict(AIR, qmax=flows, pipe_material=[1, 6, 9]))]
        strided = numpy.array([400.0, 0, 700.0, 0, 1000.0, 0])[::2]
        for qmax in (numpy.array(flows), numpy.array(flows, dtype=numpy.float32), numpy.array([400, 700, 1000]), strided):
            results = orifice.size(**dict(AIR, qmax=qmax, pipe_material=numpy.array([1, 6, 9])))
            self.assertEqual([r.printed for r in results], expected, str(qmax.dtype))
        self.assertEqual(orifice.size(**dict(AIR, qmax=numpy.float64(1000))).printed, AIR_PRINTED)

    def test_threads_size_at_once_as_one_thread_does(self):
        flows = [100.0 + 7 * i for i in range(300)]
        taps = [1 + i % 4 for i in range(300)]
        # The low flows fail in the calculation (M6201), so that the failures are mixed in too.
        def outcome():
            results = orifice.size(**dict(AIR, qmax=flows, tap=taps), errors="keep")
            return [(r.status, r.printed, r.check) for r in results]

        expected = outcome()
        self.assertIn("failed", {status.split(":")[0] for status, _, _ in expected})
        got = {}

        def work(n):
            got[n] = outcome()

        threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for n in range(8):
            self.assertEqual(got[n], expected, n)

    def test_a_call_on_threads_gives_what_one_thread_gives_in_order(self):
        # 3,000 tags: more chunks of 256 than four or eight threads hold in flight; the low flows
        # and the refused tap 7 (an input error) among them.
        flows = [100.0 + 7 * (i % 500) for i in range(3000)]
        taps = [7 if i % 611 == 5 else 1 + i % 4 for i in range(3000)]
        def outcome(**options):
            results = orifice.size(**dict(AIR, qmax=flows, tap=taps, tag_no=[f"FT-{i}" for i in range(3000)]),
                                   errors="keep", report=True, iso2003=True, **options)
            return [(r.status, r.printed, r.check, r.report, r.iso2003 and r.iso2003.printed) for r in results]

        one = outcome()
        self.assertEqual({status.split(":")[0] for status, _, _, _, _ in one}, {"ok", "failed", "error"})
        for threads in (4, 8, 0):
            self.assertEqual(outcome(threads=threads), one, threads)
        # errors="raise": the first tag that is not ok raises, as on one thread.
        with self.assertRaises(orifice.CalculationError) as alone:
            orifice.size(**dict(AIR, qmax=flows[3:], tap=taps[3:]))
        with self.assertRaises(orifice.CalculationError) as many:
            orifice.size(**dict(AIR, qmax=flows[3:], tap=taps[3:]), threads=8)
        self.assertEqual(many.exception.index, alone.exception.index)
        self.assertEqual(orifice.size(**AIR, threads=4).printed, AIR_PRINTED)
        for wrong, error in ((-1, ValueError), (1025, ValueError), (2.0, TypeError), (True, TypeError)):
            with self.assertRaises(error, msg=wrong):
                orifice.size(**AIR, threads=wrong)

    def test_rate_on_threads_gives_what_one_thread_gives_in_order(self):
        # 3,000 plates, DP solved and QMAX solved in turn, a bore too wide for its pipe among them
        # (an error) and low flows that fail.
        n = 3000
        flows = [100.0 + 7 * (i % 500) if i % 2 else None for i in range(n)]
        dps = [None if i % 2 else 500.0 + i for i in range(n)]
        bores = [120.0 if i % 733 == 9 else 30.0 + i % 40 for i in range(n)]
        plain = {k: v for k, v in AIR.items() if k not in ("qmax", "differential_pressure")}
        def outcome(**options):
            ratings = orifice.rate(**plain, qmax=flows, differential_pressure=dps, bore=bores, errors="keep", **options)
            return [(r.status, r.solved, r.printed, r.check) for r in ratings]

        one = outcome()
        self.assertTrue({status.split(":")[0] for status, _, _, _ in one} >= {"ok", "error"})
        self.assertEqual({solved for _, solved, _, _ in one}, {"DP", "QMAX"})
        for threads in (4, 8):
            self.assertEqual(outcome(threads=threads), one, threads)


class ReportPage(unittest.TestCase):
    """The report page against the PRN of the golden sessions that print one report of answers
    that orifice.size takes as they are (each tap type, dry and wet gas, both units)."""

    REAL = re.compile(r"[+-]?(\d+\.?\d*|\.\d+)")
    CODES = ("gas", "tap", "pressure_unit", "pipe_material", "plate_material")

    def keywords(self, session):
        """The keywords of the session's one calculation, or None when it is not such a session:
        print chosen, the answers once each, then the pause, report, pause and STOP."""
        if not (session / "prn").exists() or (session / "status").read_text() != "0\n":
            return None
        lines = (session / "in").read_bytes().decode("cp932").rstrip("\n").split("\n")
        if lines[0] != "1":
            return None
        texts, rest = lines[1:4], lines[4:]
        if any(len(t.encode("cp932")) > 20 or t != t.strip() for t in texts):
            return None
        names = ["gas", "tap", "qmax", "qav", "normal_density"] + (["humidity"] if rest[0] == "2" else []) + [
            "temperature", "pressure_unit", "pressure", "compressibility", "viscosity", "kappa",
            "pipe_material", "pipe_bore", "plate_material", "differential_pressure"]
        if rest[len(names):] != ["", "1", "", "3"]:
            return None
        keywords = dict(tag_no=texts[0], seiban=texts[1], fluid=texts[2])
        for name, answer in zip(names, rest):
            if not self.REAL.fullmatch(answer) or len(answer) > 10:
                return None
            keywords[name] = int(answer) if name in self.CODES else float(answer)
        return keywords

    def test_the_report_page_is_the_one_the_golden_sessions_print(self):
        covered = set()
        for session in sorted((SOURCE_DIR / "tests" / "golden-sessions").iterdir()):
            keywords = session.is_dir() and self.keywords(session)
            if not keywords:
                continue
            r = orifice.size(**keywords, report=True)
            # PRN holds the page and the line end that completes the run's last record.
            self.assertEqual(r.report_cp932 + b"\r\n", (session / "prn").read_bytes(), session.name)
            self.assertEqual(r.report, r.report_cp932.decode("cp932"), session.name)
            covered.add((keywords["tap"], keywords["gas"], keywords["pressure_unit"]))
        self.assertEqual({tap for tap, _, _ in covered}, {1, 2, 3, 4})
        self.assertLessEqual({(1, 2), (2, 1), (2, 2)}, {(gas, unit) for _, gas, unit in covered})

    def test_joined_pages_are_the_prn_the_batch_writes_for_the_same_tags(self):
        rows = [dict(zip(CONDITIONS, cells.split(","))) for cells in (
            "FT-101,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500",
            "FT-102,J-1,空気,2,4,500,400,1.25,60,40,1,2.5,1,0.017,1.4,6,80,6,1200",
            "FT-103,J-2,N2,1,3,2000,1500,1.2506,,-10,2,5000,1,0.0165,1.4,1,150,7,3000")]
        results, prn = run_batch(rows, report=True)
        self.assertEqual([r["STATUS"] for r in results], ["ok"] * 3)
        pages = [orifice.size_row(row, report=True).report_cp932 for row in rows]
        self.assertEqual(orifice.join_pages(pages), prn)
        self.assertEqual(orifice.join_pages(iter(pages[:1])), pages[0] + b"\r\n")
        self.assertEqual(orifice.join_pages([]), b"")
        with self.assertRaises(TypeError):
            orifice.join_pages(["not bytes"])


class Help(unittest.TestCase):
    def test_help_gives_every_keyword_with_its_unit(self):
        doc = orifice.size.__doc__
        for keyword, unit in [("qmax", "Nm3/h"), ("qav", "Nm3/h"), ("normal_density", "Kg/Nm3"),
                              ("temperature", "deg C"), ("pressure_unit", "mmH2O"), ("pressure", "gauge"),
                              ("compressibility", ""), ("viscosity", "cP"), ("kappa", ""),
                              ("pipe_material", "SUS304"), ("pipe_bore", "mm"), ("plate_material", ""),
                              ("differential_pressure", "mmH2O"), ("gas", "wet"), ("humidity", "%"),
                              ("tap", "vena_contracta"), ("tag_no", "20 bytes")]:
            line = re.search(rf"^ +{keyword}\b.*$", doc, re.M)
            self.assertIsNotNone(line, keyword)
            following = re.compile(r"\n    \S").search(doc, line.end())
            self.assertIn(unit, doc[line.start():following.start() if following else None], keyword)
        signature = str(inspect.signature(orifice.size))
        self.assertTrue(signature.startswith("(*, tap, qmax,"), signature)
        self.assertIn("bore at 20 deg C", orifice.Result.bore_20.__doc__)

    def test_the_stub_declares_what_the_module_has(self):
        package = pathlib.Path(orifice.__file__).parent
        self.assertTrue((package / "py.typed").exists())
        stub = (package / "__init__.pyi").read_text(encoding="utf-8")
        def declared(name):
            """The names a class of the stub declares, attributes and methods, with those of its base
            in the stub."""
            found = re.search(rf"^class {name}(?:\((\w+)\))?:\n((?:    .*\n)+)", stub, re.M)
            names = set(re.findall(r"^    (?:def )?(\w+)[:(]", found.group(2), re.M))
            return names | declared(found.group(1)) if found.group(1) else names

        for cls in (orifice.Result, orifice.Iso2003, orifice.Rating, orifice.Uncertainty,
                    orifice.SteamProperties):
            public = {n for n in dir(cls) if not n.startswith("_")}
            self.assertEqual(declared(cls.__name__), public, cls.__name__)
        for name in orifice.__all__:
            self.assertRegex(stub, rf"(?m)^(class|def) {name}\b", name)


if __name__ == "__main__":
    unittest.main()

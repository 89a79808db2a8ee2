"""The batch form on .xlsx workbooks, against Debian's python3-openpyxl: a workbook written by the
program read back cell by cell against the CSV results of the same input; a workbook made here
read as the equivalent CSV is; the bounds of a sheet; the same bytes from two runs."""
import csv, datetime, io, os, re, subprocess, sys, tempfile, time, unittest, zipfile

import openpyxl

BINARY = os.environ["ORIFICE_BINARY"]
SOURCE = os.environ["ORIFICE_SOURCE_DIR"]
WELL_FORMED = os.path.join(SOURCE, "tests", "data", "spreadsheet", "well-formed.csv")
# Under the sanitizers their shadow memory dwarfs the program's own: the peaks are not compared.
SANITIZED = os.environ.get("ORIFICE_SANITIZED") == "1"
TEXT_COLUMNS = {"TAGNO", "SEIBAN", "FLUID", "NOTE", "STATUS", "CHECK"}


def run(*args, env=None):
    return subprocess.run([BINARY, *args], capture_output=True, env=env)


def csv_rows(data):
    return list(csv.reader(io.StringIO(data.decode("utf-8-sig"))))


def rewrite(path, change):
    """The workbook at path with change(name, bytes) applied to each entry (None drops it)."""
    with zipfile.ZipFile(path) as z:
        entries = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            data = change(name, data)
            if data is not None:
                z.writestr(name, data)


def sheet_workbook(path, sheet_xml, strings_xml=None):
    """A workbook of openpyxl's whose sheet is sheet_xml (and shared strings strings_xml)."""
    openpyxl.Workbook().save(path)

    def change(name, data):
        if name == "xl/worksheets/sheet1.xml":
            return sheet_xml
        if strings_xml is not None and name == "[Content_Types].xml":
            return data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType='
                                b'"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
        return data
    rewrite(path, change)
    if strings_xml is not None:
        with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/sharedStrings.xml", strings_xml)


class Workbooks(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def test_a_written_workbook_holds_the_csv_results_as_numbers_and_texts(self):
        out_csv, out_xlsx = self.path("r.csv"), self.path("r.xlsx")
        csv_run = run("--batch", WELL_FORMED, "--output", out_csv, "--iso2003")
        book_run = run("--batch", WELL_FORMED, "--output", out_xlsx, "--iso2003")
        self.assertEqual(book_run.returncode, csv_run.returncode)
        self.assertEqual(book_run.stderr, csv_run.stderr)
        with open(out_csv, "rb") as f:
            expected = csv_rows(f.read())
        book = openpyxl.load_workbook(out_xlsx)
        self.assertEqual(book.sheetnames, ["results", "summary"])
        sheet = book["results"]
        self.assertEqual(sheet.freeze_panes, "A2")
        self.assertEqual(sheet.auto_filter.ref, f"A1:{openpyxl.utils.get_column_letter(len(expected[0]))}{len(expected)}")
        got = list(sheet.iter_rows())
        self.assertEqual([c.value for c in got[0]], expected[0])
        self.assertEqual(len(got), len(expected))
        for row, cells in zip(expected[1:], got[1:]):
            for name, text, cell in zip(expected[0], row, cells):
                where = f"{name} of {row[0]}"
                if text == "":
                    self.assertIsNone(cell.value, where)
                elif name in TEXT_COLUMNS or not re.fullmatch(r"-?\d*\.?\d+", text):
                    self.assertEqual(cell.value, text, where)  # asterisks among them
                else:
                    self.assertIsInstance(cell.value, (int, float), where)
                    self.assertEqual(cell.value, float(text), where)
                    decimals = len(text.split(".")[1]) if "." in text else 0
                    self.assertEqual(cell.number_format, "0." + "0" * decimals if decimals else "0", where)
            status = cells[expected[0].index("STATUS")]
            self.assertEqual(bool(status.font.b), status.value != "ok", row[0])
        # The summary: the counts of the summary line (6 rows: 5 ok, 1 errors, 0 failed).
        summary = {r[0]: r[1] for r in book["summary"].iter_rows(values_only=True)}
        self.assertEqual((summary["rows"], summary["ok"], summary["errors"], summary["failed"]), (6, 5, 1, 0))
        self.assertEqual(summary["input"], WELL_FORMED)
        self.assertIn("--iso2003", summary)
        self.assertTrue(summary["version"].startswith("orifice "))

    def test_two_runs_give_the_same_bytes(self):
        first, second = self.path("1.xlsx"), self.path("2.xlsx")
        self.assertEqual(run("--batch", WELL_FORMED, "--output", first).returncode, 1)
        time.sleep(2.1)  # past the 2-second steps of a ZIP entry's time
        self.assertEqual(run("--batch", WELL_FORMED, "--output", second).returncode, 1)
        with open(first, "rb") as a, open(second, "rb") as b:
            self.assertEqual(a.read(), b.read())
        env = dict(os.environ, SOURCE_DATE_EPOCH="946684800")  # 2000-01-01 00:00:00 UTC
        run("--batch", WELL_FORMED, "--output", first, env=env)
        self.assertEqual(openpyxl.load_workbook(first).properties.created, datetime.datetime(2000, 1, 1))

    def test_a_workbook_made_by_openpyxl_reads_as_its_csv(self):
        with open(WELL_FORMED, encoding="utf-8") as f:
            rows = list(csv.reader(f))
        header, first = rows[0], rows[1]
        column = {name: i + 1 for i, name in enumerate(header)}
        book = openpyxl.Workbook()
        sheet = book.active
        sheet.append(header)

        def number(text):
            return None if text == "" else float(text) if "." in text else int(text)
        for row in rows[1:]:
            sheet.append([c if n in ("TAGNO", "SEIBAN", "FLUID", "NOTE") else number(c) for n, c in zip(header, row)])
        sheet.append([])  # an empty row, skipped
        # A 17-digit double: the nearest float to 2500.0000000000005 is 2500, DP of the first row.
        sheet.append([number(c) if n not in ("TAGNO", "SEIBAN", "FLUID", "NOTE") else c for n, c in zip(header, first)])
        double_row = sheet.max_row  # its DP stored below as 17 digits, which openpyxl would cut to 15
        sheet.cell(sheet.max_row, column["TAGNO"]).value = "FT-DOUBLE"
        sheet.cell(sheet.max_row, column["NOTE"]).value = "2500"  # a text that looks like a number
        date_row = sheet.max_row + 1
        sheet.append([number(c) if n not in ("TAGNO", "SEIBAN", "FLUID", "NOTE") else c for n, c in zip(header, first)])
        sheet.cell(date_row, column["T1"]).value = datetime.datetime(2020, 1, 20)
        sheet.cell(date_row, column["TAGNO"]).value = "FT-DATE"
        formula_row = date_row + 1
        sheet.append([number(c) if n not in ("TAGNO", "SEIBAN", "FLUID", "NOTE") else c for n, c in zip(header, first)])
        sheet.cell(formula_row, column["DP"]).value = "=2000+500"
        sheet.cell(formula_row, column["TAGNO"]).value = "FT-FORMULA"
        cached_row = formula_row + 1
        sheet.append([number(c) if n not in ("TAGNO", "SEIBAN", "FLUID", "NOTE") else c for n, c in zip(header, first)])
        sheet.cell(cached_row, column["DP"]).value = "=2000+500"
        sheet.cell(cached_row, column["TAGNO"]).value = "FT-CACHED"
        sheet.row_dimensions[cached_row].hidden = True
        sheet.merge_cells(start_row=2, start_column=column["NOTE"], end_row=2, end_column=column["NOTE"] + 1)
        path = self.path("made.xlsx")
        book.save(path)
        dp = openpyxl.utils.get_column_letter(column["DP"]).encode()
        tag = b"A%d" % cached_row

        def change(name, data):
            if name != "xl/worksheets/sheet1.xml":
                return data.replace(b"</Types>", b'<Override PartName="/xl/sharedStrings.xml" ContentType='
                                    b'"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
                                    b"</Types>") if name == "[Content_Types].xml" else data
            # The formula of the cached row computed (2500); its TAGNO a shared string in two rich runs.
            double = b'<c r="%s%d" t="n"><v>2500</v></c>' % (dp, double_row)
            assert double in data
            data = data.replace(double, double.replace(b"2500", b"2500.0000000000005"))
            data = data.replace(b'<c r="%s%d"><f>2000+500</f><v></v></c>' % (dp, cached_row),
                                b'<c r="%s%d"><f>2000+500</f><v>2500</v></c>' % (dp, cached_row))
            return re.sub(rb'<c r="%s" t="inlineStr"><is><t>FT-CACHED</t></is></c>' % tag,
                          b'<c r="%s" t="s"><v>0</v></c>' % tag, data)
        rewrite(path, change)
        with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z:
            z.writestr("xl/sharedStrings.xml", '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
                       '<si><r><t>FT-</t></r><r><rPr><b/></rPr><t>CACHED</t></r><rPh sb="0" eb="1"><t>ふり</t></rPh></si></sst>')
            names = z.namelist()
        self.assertIn("xl/sharedStrings.xml", names)
        book_run = run("--batch", path)
        self.assertEqual(book_run.returncode, 1, book_run.stderr)
        got = csv_rows(book_run.stdout)
        csv_run = run("--batch", WELL_FORMED)
        expected = csv_rows(csv_run.stdout)
        status = header.index("NOTE") + 1
        self.assertEqual(got[0], expected[0])
        self.assertEqual(len(got), len(expected) + 4)
        for g, e in zip(got[1:], expected[1:]):
            self.assertEqual(g[0], e[0])
            self.assertEqual(g[status:], e[status:], e[0])
        by_tag = {r[0]: r for r in got}
        self.assertEqual(by_tag["FT-DOUBLE"][status:], expected[1][status:])
        self.assertEqual(by_tag["FT-CACHED"][status:], expected[1][status:])
        self.assertEqual(by_tag["FT-DATE"][status], "error: T1: a date cell")
        self.assertEqual(by_tag["FT-FORMULA"][status], "error: DP: a formula without a cached value")
        # The six rows of the CSV (5 ok, FT-106 refused), then FT-DOUBLE and FT-CACHED ok, FT-DATE
        # and FT-FORMULA refused.
        self.assertIn(b"10 rows: 7 ok, 3 errors, 0 failed", book_run.stderr)
        # Into a workbook, each input cell keeps its type; a date its serial day (2020-01-20 is 43850).
        out = self.path("out.xlsx")
        self.assertEqual(run("--batch", path, "--output", out).returncode, 1)
        results = {r[0].value: r for r in openpyxl.load_workbook(out)["results"].iter_rows()}
        double = results["FT-DOUBLE"]
        # libxlsxwriter writes a number with 16 significant digits: 2500.000000000000.
        self.assertEqual(double[column["DP"] - 1].value, float("%.16g" % 2500.0000000000005))
        self.assertEqual(double[column["NOTE"] - 1].value, "2500")
        self.assertEqual(double[column["QMAX"] - 1].value, 1000)
        self.assertEqual(results["FT-DATE"][column["T1"] - 1].value, 43850)
        self.assertEqual(results["FT-CACHED"][column["DP"] - 1].value, 2500)

    def probed(self, path):
        """The exit status, peak memory (KB) and standard error of the batch on path, through the
        probe, a process of its own, so that the peak is the program's alone."""
        usage = self.path("usage")
        r = subprocess.run([os.environ["ORIFICE_RUSAGE_PROBE"], usage, BINARY, "--batch", path],
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        with open(usage) as f:
            status, peak_kb, _ = map(int, f.read().split())
        return os.waitstatus_to_exitcode(status), peak_kb, r.stderr

    def refused(self, path, reason, *args):
        r = run("--batch", path, *args)
        self.assertEqual(r.returncode, 2)
        self.assertIn(reason.encode(), r.stderr)
        return r

    def test_a_zip_bomb_a_truncated_zip_and_an_entity_expansion_are_refused_with_their_reason(self):
        # Parts inflating to 300 MiB of blanks, from well under 1 MiB: the styles refused as they
        # inflate, the shared strings' text as it is held.
        for part, reason, peak_mb in (
                ("xl/styles.xml", "xl/styles.xml inflates beyond 268435456 bytes", 16),
                ("xl/sharedStrings.xml", "the shared strings take more than 67108864 bytes", 160)):
            bomb = self.path("bomb.xlsx")
            openpyxl.Workbook().save(bomb)
            rewrite(bomb, lambda name, data: None if name == part else data)
            with zipfile.ZipFile(bomb, "a", zipfile.ZIP_DEFLATED) as z, z.open(part, "w") as f:
                f.write(b'<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>')
                for _ in range(300):
                    f.write(b" " * (1 << 20))
            self.assertLess(os.path.getsize(bomb), 1 << 20)
            status, peak_kb, err = self.probed(bomb)
            self.assertEqual(status, 2)
            self.assertIn(reason.encode(), err)
            if not SANITIZED:
                self.assertLess(peak_kb, peak_mb * 1024, part)
        truncated = self.path("truncated.xlsx")
        with open(WELL_FORMED, encoding="utf-8") as f:
            book = openpyxl.Workbook()
            for row in csv.reader(f):
                book.active.append(row)
            book.save(truncated)
        with open(truncated, "r+b") as f:
            f.truncate(os.path.getsize(truncated) // 2)
        self.refused(truncated, "not a workbook: ")
        laughs = (b'<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
                  + b"".join(b'<!ENTITY lol%d "%s">' % (i, (b"&lol%d;" % (i - 1) if i > 1 else b"&lol;") * 10) for i in range(1, 10))
                  + b']><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                  b'<row r="1"><c r="A1" t="inlineStr"><is><t>&lol9;</t></is></c></row></sheetData></worksheet>')
        expansion = self.path("laughs.xlsx")
        sheet_workbook(expansion, laughs)
        self.refused(expansion, "a document type declaration, which a workbook never has")
        # A cell of 32,768 characters.
        long_cell = self.path("long.xlsx")
        sheet_workbook(long_cell, b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                       b'<row r="1"><c r="A1" t="inlineStr"><is><t>' + b"x" * 32768 + b"</t></is></c></row></sheetData></worksheet>")
        self.refused(long_cell, "a cell of more than 32767 characters")
        # A cell in column XFE, the 16,385th.
        wide = self.path("wide.xlsx")
        sheet_workbook(wide, b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
                       b'<row r="1"><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>')
        self.refused(wide, "the sheet has more than 16384 columns")
        not_zip = self.path("csv.xlsx")
        with open(WELL_FORMED, "rb") as f, open(not_zip, "wb") as g:
            g.write(f.read())
        self.refused(not_zip, "not a workbook: ")
        self.refused(long_cell, "the workbook has no sheet conditions (its sheets: Sheet)", "--sheet", "conditions")

    def test_a_sheet_over_a_million_rows_is_refused_in_bounded_memory(self):
        with open(WELL_FORMED, encoding="utf-8") as f:
            header = next(csv.reader(f))
        path = self.path("million.xlsx")
        openpyxl.Workbook().save(path)
        cells = b"".join(b'<c r="%s1" t="inlineStr"><is><t>%s</t></is></c>' % (openpyxl.utils.get_column_letter(i + 1).encode(), n.encode())
                         for i, n in enumerate(header))

        def change(name, data):
            return None if name == "xl/worksheets/sheet1.xml" else data
        rewrite(path, change)
        with zipfile.ZipFile(path, "a", zipfile.ZIP_DEFLATED) as z, z.open("xl/worksheets/sheet1.xml", "w") as f:
            f.write(b'<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1">'
                    + cells + b"</row>")
            for r in range(2, 1048578, 4096):
                f.write(b"".join(b'<row r="%d"><c r="A%d"><v>1</v></c></row>' % (n, n) for n in range(r, min(r + 4096, 1048578))))
            f.write(b"</sheetData></worksheet>")
        status, peak_kb, err = self.probed(path)
        self.assertEqual(status, 2)
        self.assertIn(b"the sheet has more than 1048576 rows", err)
        # Bounded: far below the 50 MB that the sheet inflates to.
        if not SANITIZED:
            self.assertLess(peak_kb, 40 * 1024)

    def test_a_csv_cell_longer_than_a_sheet_cell_leaves_no_workbook(self):
        with open(WELL_FORMED, encoding="utf-8") as f:
            rows = list(csv.reader(f))
        rows[1][rows[0].index("NOTE")] = "x" * 32768
        conditions, out = self.path("long.csv"), self.path("long.xlsx")
        with open(conditions, "w", encoding="utf-8", newline="") as f:
            csv.writer(f).writerows(rows)
        r = run("--batch", conditions, "--output", out)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, f"orifice: cannot write {out}: Value too large for defined data type\n".encode())
        self.assertEqual(os.listdir(self.dir.name), ["long.csv"])

    def test_a_workbook_is_never_written_to_standard_output(self):
        r = run("--batch", WELL_FORMED, "--output-format=xlsx")
        self.assertEqual(r.returncode, 2)
        self.assertIn(b"'--output-format=xlsx' needs '--output FILE'", r.stderr)


if __name__ == "__main__":
    unittest.main()

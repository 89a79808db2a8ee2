// The batch form on files as spreadsheets save them, run on the real built program: each
// conversion of one well-formed file gives its results cell for cell, or its stated reason; and
// text cells that a spreadsheet would run as formulas are guarded, and read back as typed.
#include <algorithm>
#include <fstream>

#include "batch/csv.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

const std::string kData = ORIFICE_SOURCE_DIR "/tests/data/spreadsheet/";

using Cells = std::vector<std::vector<std::string>>;

Cells cells(const std::string& bytes, char separator) {
    std::size_t at = 0;
    batch::Dialect d;
    d.separator = separator;
    batch::Reader r(
        [&](char* buf, std::size_t n) {
            n = std::min(n, bytes.size() - at);
            bytes.copy(buf, n, at);
            at += n;
            return n;
        },
        d);
    Cells rows;
    batch::Row row;
    while (r.next(row)) rows.emplace_back(row.fields().begin(), row.fields().end());
    return rows;
}

test::Outcome batch_of(const std::string& file, std::vector<std::string> more = {}) {
    test::Spawn s;
    s.args = {"--batch", kData + file};
    s.args.insert(s.args.end(), more.begin(), more.end());
    return test::run_program("", s);
}

// Each conversion of the well-formed file (tests/data/spreadsheet/README.md): its exit status and
// summary, and its results cell for cell those of the well-formed file (the separator, the
// encoding and the decimal commas of its input cells aside), or the row FT-101's stated reason.
TEST(Spreadsheet, EachConversionGivesTheResultsOfTheWellFormedFileOrItsReason) {
    const test::Outcome well_formed = batch_of("well-formed.csv");
    const std::string six_rows = "6 rows: 5 ok, 1 errors, 0 failed\n";  // FT-106 refused
    ASSERT_EQ(well_formed.status, 1) << well_formed.err;
    ASSERT_EQ(well_formed.err, six_rows);
    const Cells expected = cells(well_formed.out, ',');
    ASSERT_EQ(expected.size(), 7u);
    ASSERT_EQ(expected[1][20], "ok");

    const struct {
        const char* file;
        char separator;       // of the results, the input's
        bool decimal_comma;   // in the input's number cells, passed through
        bool bom;             // the results begin with the UTF-8 mark
        int status;
        std::string err;
        const char* reason;   // STATUS of FT-101, or nullptr: the results of the well-formed file
    } cases[] = {
        {"semicolon-decimal-comma.csv", ';', true, false, 1, six_rows, nullptr},
        {"tab.csv", '\t', false, false, 1, six_rows, nullptr},
        {"utf16le.csv", ',', false, true, 1, six_rows, nullptr},
        {"utf16be.csv", ',', false, true, 1, six_rows, nullptr},
        {"cr.csv", ',', false, false, 1, six_rows, nullptr},
        {"double-bom.csv", ',', false, true, 1, six_rows, nullptr},
        {"empty-rows.csv", ',', false, false, 1, six_rows, nullptr},  // the empty rows not counted
        {"missing-columns.csv", ',', false, false, 2,
         "orifice: " + kData + "missing-columns.csv: the header has no columns QMAX, KAPPA, IMATO\n", nullptr},
        {"full-width-utf8.csv", ',', false, false, 1, "6 rows: 4 ok, 2 errors, 0 failed\n",
         "error: QMAX: not a number (full-width characters)"},
        {"full-width-cp932.csv", ',', false, false, 1, "6 rows: 4 ok, 2 errors, 0 failed\n",
         "error: QMAX: not a number (full-width characters)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const test::Outcome o = batch_of(c.file);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        if (c.status == 2) {
            EXPECT_EQ(o.out, "");
            continue;
        }
        EXPECT_EQ(o.out.starts_with("\xEF\xBB\xBF"), c.bom);
        EXPECT_FALSE(o.out.starts_with("\xEF\xBB\xBF\xEF\xBB\xBF")) << "one mark";
        Cells got = cells(o.out, c.separator);
        if (c.reason) {
            ASSERT_EQ(got.size(), 7u);
            EXPECT_EQ(got[1][20], c.reason);
            continue;
        }
        if (c.decimal_comma)
            for (auto& row : got)
                for (std::string& cell : row) std::replace(cell.begin(), cell.end(), ',', '.');
        EXPECT_EQ(got, expected);
    }
    EXPECT_EQ(batch_of("semicolon-decimal-comma.csv", {"--separator=,"}).status, 2)
        << "the separator given overrides the header's";
    EXPECT_EQ(cells(batch_of("tab.csv", {"--separator=tab"}).out, '\t'), cells(batch_of("tab.csv").out, '\t'));
}

// Conditions of one ok row after the three texts, and a column passed through after them.
const std::string kHeader =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,NOTE\n";
const std::string kConditions = "," + test::worked_example_cells() + ",";

// The decimal-comma file's results read with its decimal comma are the well-formed file's numbers,
// cell for cell; --decimal sets the mark either way; its results file run again gives itself.
TEST(Spreadsheet, DecimalCommasGoOutWhereTheyCameIn) {
    const Cells points = cells(batch_of("well-formed.csv").out, ',');
    const Cells commas = cells(batch_of("semicolon-decimal-comma.csv").out, ';');
    ASSERT_EQ(commas.size(), points.size());
    const std::size_t status = 20, check = points[0].size() - 1;
    ASSERT_EQ(points[0][status], "STATUS");
    ASSERT_EQ(points[0][check], "CHECK");
    for (std::size_t r = 1; r < points.size(); ++r) {
        SCOPED_TRACE(points[r][0]);
        for (std::size_t k = status + 1; k < check; ++k) {
            std::string read_back = commas[r][k];
            EXPECT_EQ(read_back.find('.'), std::string::npos) << points[0][k] << " " << read_back;
            std::replace(read_back.begin(), read_back.end(), ',', '.');
            EXPECT_EQ(read_back, points[r][k]) << points[0][k];
        }
    }
    EXPECT_NE(batch_of("semicolon-decimal-comma.csv").out.find(";ok;1,3214;;;,95265;"), std::string::npos);

    // --decimal=point gives the points back; --decimal=comma gives commas to a comma file, in quotes.
    Cells pointed = cells(batch_of("semicolon-decimal-comma.csv", {"--decimal=point"}).out, ';');
    for (std::size_t r = 1; r < points.size(); ++r)
        for (std::size_t k = status + 1; k < check; ++k) EXPECT_EQ(pointed[r][k], points[r][k]);
    const std::string quoted = batch_of("well-formed.csv", {"--decimal=comma"}).out;
    EXPECT_NE(quoted.find(",ok,\"1,3214\",,,\",95265\","), std::string::npos) << quoted;
    // A semicolon file whose numbers have no decimal comma keeps the points.
    test::Spawn s;
    s.args = {"--batch", "-"};
    std::string plain = kHeader + "FT,J,AIR" + kConditions + "\n";
    std::replace(plain.begin(), plain.end(), ',', ';');
    EXPECT_NE(test::run_program(plain, s).out.find(";ok;1.3214;;;.95265;"), std::string::npos);

    // The results run again: the same bytes.
    const std::string once = batch_of("semicolon-decimal-comma.csv").out;
    EXPECT_EQ(test::run_program(once, s).out, once);
}

// A semicolon file decides its results' decimal mark for all its rows when it can be read twice:
// rows of whole numbers before a row with a decimal comma get commas too. Read from a pipe, the
// rows decide it as they come. --decimal overrides both. Every result number, its mark made a
// point, is that of the same conditions in a comma file.
TEST(Spreadsheet, ARegularFileDecidesItsDecimalMarkForEveryRow) {
    const Cells reference = cells(test::run_program(kHeader + "FT,J,AIR" + kConditions + "\n", {.args = {"--batch", "-"}}).out, ',');
    ASSERT_EQ(reference.size(), 2u);
    const std::size_t status = 20, check = reference[0].size() - 1;
    ASSERT_EQ(reference[0][status], "STATUS");
    ASSERT_EQ(reference[0][check], "CHECK");
    ASSERT_EQ(reference[1][status], "ok");

    std::string header = kHeader;
    std::replace(header.begin(), header.end(), ',', ';');
    // GAMMAN 1.293, K 0.018 and KAPPA 1.4 as whole numbers with exponents, then with decimal commas.
    const std::string whole = "J;AIR;1;1;1000;800;1293E-3;;20;2;1000;1;18E-3;14E-1;1;100;1;2500;\n";
    const std::string comma = "J;AIR;1;1;1000;800;1,293;;20;2;1000;1;0,018;1,4;1;100;1;2500;\n";
    const std::string later_comma = header + "FT-1;" + whole + "FT-2;" + whole + "FT-3;" + comma;
    const std::string no_comma = header + "FT-1;" + whole + "FT-2;" + whole;
    const struct {
        const std::string& input;
        bool pipe;
        const char* decimal;  // the option, or nullptr
        std::string marks;    // of the results of each row
    } cases[] = {
        {later_comma, false, nullptr, ",,,"}, {later_comma, true, nullptr, "..,"},
        {no_comma, false, nullptr, ".."},     {no_comma, true, nullptr, ".."},
        {later_comma, false, "--decimal=point", "..."}, {later_comma, true, "--decimal=point", "..."},
        {no_comma, false, "--decimal=comma", ",,"},     {no_comma, true, "--decimal=comma", ",,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pipe ? "pipe " : "file ") + (c.decimal ? c.decimal : "") + " " + c.marks);
        test::Spawn s;
        if (c.pipe) {
            s.args = {"--batch", "-"};
            s.stdin_pipe = true;
        } else {
            s.args = {"--batch", "in.csv"};
            s.prepare = [&](const std::string& dir) { std::ofstream(dir + "/in.csv", std::ios::binary) << c.input; };
        }
        if (c.decimal) s.args.push_back(c.decimal);
        const test::Outcome o = test::run_program(c.pipe ? c.input : "", s);
        EXPECT_EQ(o.status, 0) << o.err;
        const Cells got = cells(o.out, ';');
        ASSERT_EQ(got.size(), c.marks.size() + 1);
        EXPECT_EQ(got[0], reference[0]);
        for (std::size_t r = 1; r < got.size(); ++r) {
            const char mark = c.marks[r - 1], other = mark == ',' ? '.' : ',';
            for (std::size_t k = status + 1; k < check; ++k) {
                std::string read_back = got[r][k];
                EXPECT_EQ(read_back.find(other), std::string::npos) << got[r][0] << " " << got[0][k] << " " << read_back;
                std::replace(read_back.begin(), read_back.end(), ',', '.');
                EXPECT_EQ(read_back, reference[1][k]) << got[r][0] << " " << got[0][k];
            }
        }
    }
    // BORE_T and BORE_20 of the first row of whole numbers, 54.663 mm, with the file's comma.
    test::Spawn s;
    s.args = {"--batch", "-"};
    const std::string first = test::run_program(later_comma, s).out;
    EXPECT_NE(first.find("\nFT-1;J;AIR;1;1;1000;800;1293E-3;;20;2;1000;1;18E-3;14E-1;1;100;1;2500;;ok;1,3214;"), std::string::npos);
    EXPECT_NE(first.find(";100,000;54,663;54,663;"), std::string::npos) << first;
}

TEST(Spreadsheet, FormulaCellsAreGuardedAndReadBackAsTyped) {
    // TAGNO (20 bytes: the guard's ' does not count when read back), SEIBAN, FLUID and NOTE;
    // the first bytes = + - @ TAB CR, and plain numbers as F10.0 reads them.
    const struct {
        std::string texts, note;      // the three texts, and NOTE, as typed
        std::string written;          // the start of the results record
    } cases[] = {
        {"=HYPERLINK(\"x\")+1+12,@SUM(A1),-AIR", "=1+1",
         "\"'=HYPERLINK(\"\"x\"\")+1+12\",'@SUM(A1),'-AIR" + kConditions + "'=1+1,ok,"},
        {"+FT,\"\tJ\",\"\rN2\"", "@x", "'+FT,'\tJ,\"'\rN2\"" + kConditions + "'@x,ok,"},
        {"-12.5,+3,-1E3", "-1.5D3", "-12.5,+3,-1E3" + kConditions + "-1.5D3,ok,"},
        {"FT-1,J-1,AIR", "-", "FT-1,J-1,AIR" + kConditions + "'-,ok,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        test::Spawn s;
        s.args = {"--batch", "-", "--report"};
        const test::Outcome once = test::run_program(kHeader + c.texts + kConditions + c.note + "\n", s);
        EXPECT_EQ(once.status, 0) << once.err;
        const std::string record = once.out.substr(once.out.find('\n') + 1);
        EXPECT_EQ(record.substr(0, c.written.size()), c.written);
        // Run again: the same results, and the same report page, whose texts are as typed.
        const test::Outcome twice = test::run_program(once.out, s);
        EXPECT_EQ(twice.status, 0) << twice.err;
        EXPECT_EQ(twice.out, once.out);
        EXPECT_TRUE(twice.prn == once.prn);
        EXPECT_EQ(once.prn.find("'"), std::string::npos) << "no guard on the report page";
    }
    // The report page shows the text as typed.
    test::Spawn s;
    s.args = {"--batch", "-", "--report"};
    EXPECT_NE(test::run_program(kHeader + "=HYPERLINK(\"x\")+1+12,J,AIR" + kConditions + "\n", s).prn.find("=HYPERLINK(\"x\")+1+12"),
              std::string::npos);

    // A number cell of a refused row that does not read as a number is guarded as a text cell
    // is; one that reads as a number stays bare, as do the results' numbers.
    s.args = {"--batch", "-"};
    const test::Outcome refused = test::run_program(kHeader + "FT,J,AIR,1,1,=1+1" + kConditions.substr(9) + "\n", s);
    EXPECT_NE(refused.out.find("\nFT,J,AIR,1,1,'=1+1,800,"), std::string::npos) << refused.out;
    EXPECT_NE(refused.out.find(",error: QMAX: not a number,"), std::string::npos) << refused.out;
    const test::Outcome run_again = test::run_program(refused.out, s);
    EXPECT_EQ(run_again.out, refused.out) << "the guard of a number cell read back";

    // --no-formula-guard: every cell as read, the ' of an earlier guard kept.
    s.args = {"--batch", "-", "--no-formula-guard"};
    const test::Outcome bare = test::run_program(kHeader + "=1+1,'=J,AIR" + kConditions + "@x\n", s);
    EXPECT_NE(bare.out.find("\n=1+1,'=J,AIR,1,"), std::string::npos) << bare.out;
    EXPECT_NE(bare.out.find(",2500,@x,ok,"), std::string::npos) << bare.out;
}

// QMAX as a spreadsheet may write it, in a file of each separator and encoding: its STATUS.
TEST(Spreadsheet, NumberCellsAsSpreadsheetsWriteThem) {
    const struct {
        char separator;
        std::string qmax;  // the cell as written, in the file's encoding
        const char* status;
    } cases[] = {
        {';', "1000,5", "ok"},
        {'\t', "1000,5", "ok"},
        {';', "1,000,5", "error: QMAX: a comma ends the number early"},
        {';', "1,5.0", "error: QMAX: a comma ends the number early"},
        {',', "\"1000,5\"", "error: QMAX: a comma ends the number early"},
        {',', "1\xEF\xBC\x8E" "5", "error: QMAX: not a number (full-width characters)"},  // 1．5 in UTF-8
        {',', "\x82\x50\x81\x44\x82\x54", "error: QMAX: not a number (full-width characters)"},  // １．５ in CP932
        // CP932 81 82 (≠) and then the letter O (4F): no full-width digit, though 82 4F is one.
        {',', "\x81\x82O", "error: QMAX: not a number"},
    };
    test::Spawn point;
    point.args = {"--batch", "-"};
    const Cells with_point = cells(test::run_program(kHeader + "FT,J,AIR,1,1,1000.5" + kConditions.substr(9) + "\n", point).out, ',');
    ASSERT_EQ(with_point.size(), 2u);
    ASSERT_EQ(with_point[1][20], "ok");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.qmax);
        std::string conditions = kConditions;
        conditions.replace(conditions.find(",1000,800,"), 10, ",#,800,");
        std::string file = kHeader + "FT,J,AIR" + conditions + "\n";
        std::replace(file.begin(), file.end(), ',', c.separator);
        file.replace(file.find('#'), 1, c.qmax);
        test::Spawn s;
        s.args = {"--batch", "-"};
        const test::Outcome o = test::run_program(file, s);
        const Cells rows = cells(o.out, c.separator);
        ASSERT_EQ(rows.size(), 2u) << o.err;
        EXPECT_EQ(rows[1][20], c.status);
        if (rows[1][20] == "ok") {
            // The decimal comma read makes the results' numbers (all but STATUS and CHECK) speak it.
            std::vector<std::string> expected(with_point[1].begin() + 20, with_point[1].end());
            for (std::size_t k = 1; k + 1 < expected.size(); ++k)
                std::replace(expected[k].begin(), expected[k].end(), '.', ',');
            EXPECT_EQ(std::vector<std::string>(rows[1].begin() + 20, rows[1].end()), expected)
                << "the results of 1000.5";
        }
    }
}

// A quote left open on line 3 swallows the three rows after it (RFC 4180): its row says where it
// opened, and the summary how many lines its field held, counted by hand: lines 3 to 6.
TEST(Spreadsheet, AnUnterminatedQuoteSaysWhereItOpenedAndWhatItHeld) {
    const std::string ok = "FT,J,AIR" + kConditions + "\n";
    test::Spawn s;
    s.args = {"--batch", "-"};
    const test::Outcome o = test::run_program(kHeader + ok + "\"FT-2,J,AIR" + kConditions + "\n" + ok + ok + ok, s);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "2 rows: 1 ok, 1 errors, 0 failed; the quote opened on line 3 held the 4 lines to the end of the file\n");
    EXPECT_NE(o.out.find(",\"error: row: unterminated quote, opened on line 3\","), std::string::npos) << o.out;
}

TEST(Spreadsheet, TheirOptionsGoWithTheBatchForm) {
    const struct {
        std::vector<std::string> args;
        const char* error;  // the first line on standard error
    } cases[] = {
        {{"--batch=-", "--separator=|"}, "orifice: invalid argument '|' for '--separator'\n"},
        {{"--batch=-", "--separator=tabs"}, "orifice: invalid argument 'tabs' for '--separator'\n"},
        {{"--separator=;"}, "orifice: '--separator' goes with '--batch'\n"},
        {{"--no-formula-guard"}, "orifice: '--no-formula-guard' goes with '--batch'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        test::Spawn s;
        s.args = c.args;
        const test::Outcome o = test::run_program("", s);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.error);
    }
}

}  // namespace

// The batch form on the real built program: every number of a row is the digits of the printed
// report of the dialogue for the same answers, PRN of --report is the PRN of the equivalent
// dialogue session, and the CSV, the errors and the exit statuses.
#include <algorithm>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "batch/csv.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

// Conditions in the order of the columns below (PHAI empty for dry gas).
const char* const kHeader =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP";
using Cells = std::vector<std::string>;
const Cells kRows[] = {
    {"FT-101", "J-1", "AIR", "1", "1", "1000", "800", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "2500"},
    {"FT-102", "J-1", "AIR", "1", "2", "1000", "800", "1.293", "", "150", "1", "2.5", "1", "0.018", "1.4", "2", "200", "6", "1200"},
    {"FT-103", "J-2", "STEAM AIR", "2", "3", "520", "500", "1.25", "80", "40", "1", "0.5", "0.98", "0.0175", "1.33", "6", "80.7", "7", "3000"},
    {"FT-104", "J-2", "N2", "2", "4", "300", "150", "1.2506", "100", "60", "2", "800", "1", "0.019", "1.4", "8", "150", "9", "500"},
    {"FT-105", "J-3", "CO2", "1", "1", "50", "40", "1.977", "", "-10", "2", "-300", "0.99", "0.0138", "1.3", "4", "50", "5", "800"},
    {"FT-106", "J-3", "H2", "1", "3", "4000", "100", "0.0899", "", "320", "1", "10", "1.0006", "0.009", "1.41", "7", "58.62", "6", "200"},
    // Beyond the limits of corner taps: a BETA above 1, which is no bore, and a Reynolds number
    // near 5000.
    {"FT-107", "J-4", "AIR", "1", "1", "6400", "6000", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "1000"},
    {"FT-108", "J-4", "AIR", "1", "1", "2.6", "2.5", "1.293", "", "20", "2", "0", "1", "0.018", "1.4", "1", "50", "1", "100"},
    // A check flow too wide for its printed field, with an EAB2 above 1: no bore.
    {"FT-109", "J-5", "AIR", "1", "2", "20000000", "15000000", "1.293", "", "20", "1", "5", "1", "0.018", "1.4", "1", "1000", "1", "9000"},
};

// The rows without a plate and the status the batch gives them: the field and its value as the
// dialogue's report prints them (BETA 1.00726 and EAB2 8.20724 on its pages), then the rule.
const std::map<std::string, std::string> kNoBore = {{"FT-107", "no bore: BETA 1.00726 is not below 1"},
                                                    {"FT-109", "no bore: EAB2 8.20724 is not below 1"}};

std::string csv_line(const Cells& c) {
    std::string s;
    for (std::size_t i = 0; i < c.size(); ++i) (s += i ? "," : "") += c[i];
    return s + "\n";
}

// The dialogue's answers for a row, its report printed; `last` ends the session, otherwise the
// final menu starts the next calculation.
std::string answers(const Cells& c, bool last) {
    std::string a = "1\n";
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (i == 8 && c[3] == "1") continue;  // no humidity question for dry gas
        a += c[i] + "\n";
    }
    return a + "\n1\n\n" + (last ? "3\n" : "2\n");
}

TEST(Batch, EveryNumberIsThePrintedDigitOfTheDialoguesReport) {
    std::string csv = std::string(kHeader) + "\n", session;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        csv += csv_line(kRows[i]);
        session += answers(kRows[i], i + 1 == std::size(kRows));
    }
    test::Spawn batch;
    batch.args = {"--batch", "-", "--report"};
    const test::Outcome b = test::run_program(csv, batch);
    const test::Outcome d = test::run_program(session);
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(b.status, 1) << b.err;
    EXPECT_EQ(b.err, std::to_string(std::size(kRows)) + " rows: " + std::to_string(std::size(kRows) - kNoBore.size()) +
                         " ok, 2 no bore, 0 errors, 0 failed\n");
    EXPECT_TRUE(b.prn == d.prn) << "PRN of --report is the PRN of the dialogue session";

    const auto out = test::read_csv(b.out);
    ASSERT_EQ(out.size(), std::size(kRows) + 1);
    const std::vector<std::string>& header = out[0];
    std::size_t page_start = 0;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        SCOPED_TRACE(kRows[i][0]);
        const std::size_t page_end = d.prn.find('\f', page_start);
        const auto numbers = test::report_numbers(d.prn.substr(page_start, page_end - page_start));
        page_start = page_end + 1;
        const std::vector<std::string>& row = out[i + 1];
        ASSERT_EQ(row.size(), header.size());
        for (std::size_t k = 0; k < kRows[i].size(); ++k) EXPECT_EQ(row[k], kRows[i][k]);
        const auto no_bore = kNoBore.find(kRows[i][0]);
        EXPECT_EQ(row[19], no_bore == kNoBore.end() ? "ok" : no_bore->second);
        int compared = 0;
        for (std::size_t k = 20; k + 1 < header.size(); ++k) {
            const auto it = numbers.find(header[k]);
            if (it == numbers.end()) {
                EXPECT_EQ(row[k], "") << header[k] << " has no line in the report";
            } else {
                EXPECT_EQ(row[k], it->second) << header[k];
                ++compared;
            }
        }
        EXPECT_GE(compared, 17);
    }
    EXPECT_NE(b.out.find(",***********,"), std::string::npos) << "the overflowing check flow";
}

struct Case {
    const char* what;
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string in_output;  // a piece of the output, or of standard error for status 2
};

const std::string kOk = "FT-1,J,AIR," + test::worked_example_cells();

// The fields of a line of plain cells, split at its commas.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ',') fields.emplace_back();
        else fields.back().push_back(c);
    }
    return fields;
}

// The row kOk with each field F (a column of kHeader) set to v, as a line of the file.
std::string row_with(std::initializer_list<std::pair<std::string, std::string>> changes) {
    const std::vector<std::string> columns = split(kHeader);
    Cells row = split(kOk);
    for (const auto& [column, value] : changes)  // at(): a column not in kHeader throws
        row.at(static_cast<std::size_t>(std::find(columns.begin(), columns.end(), column) - columns.begin())) = value;
    return csv_line(row);
}

// A failed row's STATUS ends with the step that failed and the quantity that made it fail, for
// each step that can fail; the numbers by hand, PD from the ok row at the same T1 (PHAI 100 %).
TEST(Batch, AFailedRowSaysTheStepThatFailedAndWhy) {
    const std::string h = std::string(kHeader) + "\n";
    test::Spawn s;
    s.args = {"--batch", "-"};
    const auto status_of = [&](const std::string& row) {
        const auto out = test::read_csv(test::run_program(h + row + "\n", s).out);
        return out.size() == 2 ? out[1][19] : std::string("no row");
    };
    const auto column = [&](const std::string& row, const std::string& name) {
        const auto out = test::read_csv(test::run_program(h + row + "\n", s).out);
        const auto at = std::find(out[0].begin(), out[0].end(), name) - out[0].begin();
        return out.size() == 2 && at < std::ptrdiff_t(out[0].size()) ? out[1][at] : std::string("no row");
    };
    // Wet air at 85 deg C, saturated: its vapour pressure PD against an absolute pressure of
    // -6000 + 10332 = 4332 mmH2O.
    const std::string wet = row_with({{"IGAS", "2"}, {"PHAI", "100"}, {"T1", "85"}});
    const std::string pd = column(wet, "PD");
    ASSERT_GT(std::stod(pd), 4332) << pd;
    const struct {
        const char* what;
        std::string row;
        std::string cause;
    } cases[] = {
        {"vapour", row_with({{"T1", "-300"}}), "vapour step: the temperature T1 -300.00 deg C is not above -273.16 deg C"},
        {"density", row_with({{"IGAS", "2"}, {"PHAI", "100"}, {"T1", "85"}, {"P1", "-6000"}}),
         "density step: the vapour pressure PHAI/100 x PD " + pd +
             " mmH2O is not below the absolute pressure P + 10332 4332.00 mmH2O"},
        // The DP at QAV: 20000 x (800 / 1000)^2 = 12800, above 1000 + 10332 = 11332.
        {"expansion", row_with({{"DP", "20000"}}),
         "expansion step: the DP at QAV 12800.00 mmH2O is not below the absolute pressure P + 10332 11332.00 mmH2O"},
        // A viscosity of 1E5 cP: Re at QAV = 354 x 800 x 1.293 / (100 x 1E5) = 0.037, cut to 0.
        {"solver", row_with({{"IITA", "1E5"}}), "solver step: the Reynolds number at QAV, REDAV 0.00, is not above 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string status = status_of(c.row);
        EXPECT_TRUE(status.starts_with("failed: run-time error M6")) << status;
        EXPECT_TRUE(status.ends_with("; " + c.cause)) << status;
    }
    // The expansion factor of flange taps at KAPPA 0.01: 1 - (0.41 + 0.35 beta^4) (1 - TAU) / 0.01
    // with 1 - TAU = 1600 / 11332 = 0.1412, far below 0.
    const std::string eps = status_of(row_with({{"ITAP", "3"}, {"KAPPA", "0.01"}}));
    EXPECT_NE(eps.find("; solver step: the expansion factor EPS -"), std::string::npos) << eps;
    EXPECT_TRUE(eps.ends_with(" is not above 0")) << eps;
}

TEST(Batch, CsvFormsErrorsAndStatuses) {
    const std::string h = std::string(kHeader) + "\n";
    const Case cases[] = {
        {"quotes, doubled quotes, CR LF, blank lines and an unknown column passed through",
         "NOTE," + h.substr(0, h.size() - 1) + "\r\n\r\n\"a \"\"b\"\", c\"," + kOk + "\r\n\n", {}, 0,
         "\"a \"\"b\"\", c\",FT-1,"},
        {"columns in any order and letter case",
         "dp,imato,d20,imatp,kappa,iita,k,p1,ipunit,t1,phai,gamman,qav,qmax,itap,igas,fluid,seiban,tagno\n"
         "2500,1,100,1,1.4,0.018,1,1000,2,20,,1.293,800,1000,1,1,AIR,J,FT-1\n", {}, 0, ",ok,1.3214,"},
        {"PHAI may be left out when no row is wet",
         "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n"
         "FT-1,J,AIR,1,1,1000,800,1.293,20,2,1000,1,0.018,1.4,1,100,1,2500\n", {}, 0, ",ok,"},
        {"a wet row without PHAI",
         "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n"
         "FT-1,J,AIR,2,1,1000,800,1.293,20,2,1000,1,0.018,1.4,1,100,1,2500\n", {}, 1,
         ",\"error: PHAI: no such column, and the gas is wet\","},
        {"too few fields", h + "FT-1,J,AIR,1\n", {}, 1, "FT-1,J,AIR,1,,,,,,,,,,,,,,,,\"error: row: 4 fields, the header has 19\","},
        {"too many fields", h + kOk + ",x\n", {}, 1, "2500,\"error: row: 20 fields, the header has 19\","},
        {"an empty cell", h + row_with({{"T1", ""}}), {}, 1, "error: T1: empty,"},
        {"a comma inside a quoted number", h + row_with({{"QMAX", "\"1,000\""}}), {}, 1,
         "error: QMAX: a comma ends the number early,"},
        {"a real of 11 characters", h + row_with({{"QMAX", "1000.000000"}}), {}, 1,
         "error: QMAX: longer than 10 characters,"},
        {"a code of 3 characters", h + row_with({{"ITAP", "001"}}), {}, 1,
         "error: ITAP: longer than 2 characters,"},
        {"a text of 21 bytes", h + row_with({{"TAGNO", "FT-123456789012345678"}}), {}, 1,
         "error: TAGNO: longer than 20 bytes,"},
        {"not a number", h + row_with({{"QAV", "8OO"}}), {}, 1, "error: QAV: not a number,"},
        {"a refused tap type", h + row_with({{"ITAP", "5"}}), {}, 1,
         "error: ITAP: not a tap type 1 to 4,"},
        {"a refused material", h + row_with({{"IMATP", "10"}}), {}, 1,
         "error: IMATP: not a material 1 to 9,"},
        {"blanks around a field, the typed forms of the dialogue",
         h + row_with({{"IGAS", " 1 "}, {"QMAX", "1E3"}, {"QAV", "8D2"}, {"T1", " 20 "}, {"P1", "1+3"}}), {}, 0, ",ok,1.3214,"},
        // P = -20000 mmH2O: the absolute pressure -20000 + 10332 = -9668.
        {"a math failure, with its cause", h + row_with({{"P1", "-20000"}}), {}, 1,
         ",failed: run-time error M6201: MATH - sqrt: DOMAIN error; density step: the absolute pressure P + "
         "10332 -9668.00 mmH2O is not above 0,"},
        {"an unterminated quote", h + kOk + "\n\"FT-2,J", {}, 1, "\"error: row: unterminated quote, opened on line 3\""},
        {"a row of 2 MiB, in bounded memory; the row after it is read as ever",
         h + std::string(2 << 20, 'x') + "\n" + kOk + "\n", {}, 1,
         ",,,,,,,,,,,,,,,,,,,error: row: longer than 1 MiB,"},
        {"not valid UTF-8 after a UTF-8 row", h + "流量,J,AIR" + kOk.substr(10) + "\n\x93\xfa,J,AIR" + kOk.substr(10) + "\n",
         {}, 1, "error: TAGNO: not valid UTF-8,"},
        {"a missing column", "TAGNO,SEIBAN,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\nA\n",
         {}, 2, "orifice: standard input: the header has no column FLUID\n"},
        {"a column named twice", "QMAX," + h, {}, 2, "the column QMAX is named twice"},
        {"a header name of 1.5 MiB after DP", h.substr(0, h.size() - 1) + "," + std::string(3 << 19, 'N') + "\n" + kOk + ",x\n",
         {}, 2, "orifice: standard input: the header's column 20 is longer than 1 MiB\n"},
        {"a header name of 1.5 MiB before TAGNO", std::string(3 << 19, 'N') + "," + h + "x," + kOk + "\n", {}, 2,
         "orifice: standard input: the header's column 1 is longer than 1 MiB\n"},
        {"a header of 1.5 MiB in short names", h.substr(0, h.size() - 1) + [] {
             std::string names;
             while (names.size() < (3 << 19)) names += ",NOTE" + std::to_string(names.size());
             return names;
         }() + "\n", {}, 2, "orifice: standard input: the header is longer than 1 MiB\n"},
        {"no header", "", {}, 2, "orifice: standard input has no header\n"},
        {"an unreadable file", "", {"--batch", "/nonexistent/conditions.csv"}, 2, "cannot read /nonexistent/conditions.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::Spawn s;
        s.args = c.args.empty() ? std::vector<std::string>{"--batch", "-"} : c.args;
        const test::Outcome o = test::run_program(c.input, s);
        EXPECT_EQ(o.status, c.status) << o.err;
        const std::string& where = c.status == 2 ? o.err : o.out;
        EXPECT_NE(where.find(c.in_output), std::string::npos) << where;
        if (c.status == 2) {
            EXPECT_EQ(o.out, "");
        }
    }
}

// Rows whose sizing has no plate: the worked example's conditions with QMAX 20000 and DP 50 for
// each tap type (corner taps reach BETA above 1; D and D/2 and flange taps a small BETA whose
// ALPHA is asterisks and EAB2 above 1), D and D/2 and flange taps at QMAX 2000 and DP 8000 in a
// 50 mm pipe and vena-contracta taps at DP 1 in a 300 mm pipe (BETA just above 1), and a DP far
// too small for the flow (ALPHA asterisks). Each status names the field
// and its value as the dialogue's report page prints it; the pages are compared.
TEST(Batch, ASizingWithoutAPlateIsNoBore) {
    const struct {
        Cells row;
        const char* field;
        const char* value;
        const char* rule;
        bool alpha_overflows = false;
    } cases[] = {
        {{"NB-1", "J", "AIR", "1", "1", "20000", "16000", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "50"},
         "BETA", "1.00101", "is not below 1"},
        {{"NB-2", "J", "AIR", "1", "2", "20000", "16000", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "50"},
         "EAB2", "25.40702", "is not below 1", true},
        {{"NB-3", "J", "AIR", "1", "3", "20000", "16000", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "50"},
         "EAB2", "25.40702", "is not below 1", true},
        {{"NB-4", "J", "AIR", "1", "4", "1000", "800", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "300", "1", "1"},
         "BETA", "1.29469", "is not below 1"},
        {{"NB-5", "J", "AIR", "1", "2", "1000", "800", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "50", "1", "1"},
         "EAB2", "35.93096", "is not below 1", true},
        {{"NB-6", "J", "AIR", "1", "2", "2000", "1600", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "50", "1", "8000"},
         "BETA", "1.00182", "is not below 1"},
        {{"NB-7", "J", "AIR", "1", "3", "2000", "1600", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "50", "1", "8000"},
         "BETA", "1.00213", "is not below 1"},
    };
    std::string csv = std::string(kHeader) + "\n", session;
    for (const auto& c : cases) {
        csv += csv_line(c.row);
        session += answers(c.row, false);
    }
    csv += kOk + "\n" + row_with({{"QMAX", "0"}});
    session += answers(split(kOk), true);
    test::Spawn batch;
    batch.args = {"--batch", "-", "--report"};
    const test::Outcome b = test::run_program(csv, batch);
    const test::Outcome d = test::run_program(session);
    EXPECT_EQ(b.status, 1);
    EXPECT_EQ(b.err, "9 rows: 1 ok, 7 no bore, 1 errors, 0 failed\n");
    EXPECT_TRUE(b.prn == d.prn) << "each sized row's page, with a plate or without";
    const auto out = test::read_csv(b.out);
    ASSERT_EQ(out.size(), std::size(cases) + 3);
    std::size_t page_start = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].row[0]);
        const std::size_t page_end = d.prn.find('\f', page_start);
        const auto numbers = test::report_numbers(d.prn.substr(page_start, page_end - page_start));
        page_start = page_end + 1;
        EXPECT_EQ(numbers.at(cases[i].field), cases[i].value);
        EXPECT_EQ(out[i + 1][19], std::string("no bore: ") + cases[i].field + " " + cases[i].value + " " + cases[i].rule);
        EXPECT_EQ(out[i + 1][20 + 6], numbers.at("BETA")) << "the legacy fields are written";
        if (cases[i].alpha_overflows) {
            EXPECT_EQ(numbers.at("ALPHA"), "********");
        }
    }
    EXPECT_EQ(out[std::size(cases) + 1][19], "ok");
    EXPECT_EQ(out[std::size(cases) + 2][19], "error: QMAX: not greater than 0");
}

TEST(Batch, EncodingsAndTheOutputRunAgain) {
    // A CP932 file: its texts in the report as they are, its output CP932 too; the check's
    // messages in CP932.
    const std::string cp932 = std::string(kHeader) + "\n" +
                              row_with({{"TAGNO", test::sjis("流量計")}, {"ITAP", "3"}, {"D20", "30"}});
    test::Spawn s;
    s.args = {"--batch", "-", "--report"};
    test::Outcome o = test::run_program(cp932, s);
    EXPECT_EQ(o.status, 1) << "a 30 mm pipe has no bore for this flow (EAB2 above 1)";
    EXPECT_NE(o.prn.find(test::sjis("流量計") + std::string(14, ' ')), std::string::npos);
    EXPECT_NE(o.out.find(test::sjis("管内径(Dt)が適用範囲を満足しません / BETA が適用範囲を満足しません")),
              std::string::npos);
    // A UTF-8 file with a byte order mark: the output keeps the mark and speaks UTF-8.
    const std::string utf8 = "\xEF\xBB\xBF" + std::string(kHeader) + "\n" +
                             row_with({{"TAGNO", "流量計"}, {"ITAP", "3"}, {"D20", "30"}});
    s.args = {"--batch", "-"};
    o = test::run_program(utf8, s);
    EXPECT_EQ(o.out.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(o.out.find("管内径(Dt)が適用範囲を満足しません"), std::string::npos);
    // The output run again: the result block is written anew, a user's "Status" column is kept.
    const std::string first = "Status," + std::string(kHeader) + "\nmine," + kOk + "\n";
    const test::Outcome once = test::run_program(first, s);
    const test::Outcome twice = test::run_program(once.out, s);
    EXPECT_EQ(twice.out, once.out);
    EXPECT_EQ(once.out.substr(0, 7), "Status,");
}

// --output against PRN with --report, in the forms a path can take: the same file by another
// spelling, through a link, a link to a PRN not yet made, or a name that would create it, is
// refused; a name with a slash at its end is a directory's and fails to be written instead, and
// another file is written.
TEST(Batch, OutputThatNamesThePrinterIsRefusedInEveryForm) {
    const std::string refused = "orifice: '--output' names PRN, where '--report' writes the pages\n";
    struct Case {
        const char* output;
        int status;
        std::string err;  // its beginning
    };
    const Case cases[] = {
        {"PRN", 2, refused},          {"./PRN", 2, refused},       {"sub/../PRN", 2, refused},
        {"none/../PRN", 2, refused},  {"sub//..//PRN", 2, refused}, {"link", 2, refused},
        {"link2", 2, refused},        {"PRN/", 2, "orifice: cannot write PRN/: "},
        {"other.csv", 0, "1 rows: 1 ok, 0 errors, 0 failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        test::Spawn s;
        s.prepare = [](const std::string& d) {
            ::mkdir((d + "/sub").c_str(), 0777);
            EXPECT_EQ(::symlink("PRN", (d + "/link").c_str()), 0);
            EXPECT_EQ(::symlink("sub/../PRN", (d + "/link2").c_str()), 0);
        };
        s.args = {"--batch", "-", "--report", "--output", c.output};
        const test::Outcome o = test::run_program(std::string(kHeader) + "\n" + csv_line(kRows[0]) + "\n", s);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err);
    }
}

}  // namespace

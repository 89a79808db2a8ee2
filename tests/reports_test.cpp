// The reports over a batch file: `orifice --datasheet` and `orifice --migration`, checked against
// the batch's own results for the same rows (pdftotext of each page, the CSV columns), a hand
// count of a small index, and pdffonts.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "tests/support.hpp"

namespace {

constexpr bool kPdfOutput = ORIFICE_PDF_OUTPUT;

#define NEEDS_PDF()                                                                                          \
    if (!kPdfOutput) GTEST_SKIP() << "this build has no PDF output (cairo, pango): skipped";               \
    if (std::system("{ command -v pdftotext && command -v pdffonts; } >/dev/null 2>&1") != 0)              \
    GTEST_SKIP() << "poppler's tools (Debian: poppler-utils) are not installed: skipped"

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The text without its blanks and line ends, as pdftotext may wrap a cell's text anywhere.
std::string squeezed(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\t') out += c;
    return out;
}

// The program run with `args` in a new directory holding `files`; the files named in `keep`
// read back after the run.
struct Ran {
    test::Outcome outcome;
    std::map<std::string, std::string> files;
};
Ran run(const std::vector<std::string>& args, const std::map<std::string, std::string>& files,
        const std::vector<std::string>& keep, const std::vector<std::string>& commands = {}) {
    Ran r;
    test::Spawn s;
    s.args = args;
    s.env = {"SOURCE_DATE_EPOCH=1798848000"};  // 2027-01-02T00:00:00Z
    s.prepare = [&](const std::string& dir) {
        for (const auto& [name, bytes] : files) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    };
    s.inspect = [&](const std::string& dir) {
        for (const std::string& name : keep) r.files[name] = read_file(dir + "/" + name);
        for (const std::string& command : commands)
            r.files[command] = test::output_of("cd " + dir + " && " + command);
    };
    r.outcome = test::run_program("", s);
    return r;
}

// Rows of every kind: sized, refused, a wet gas with Japanese texts, vena-contracta taps (which
// the 2003 edition does not cover), one with check messages (a small pipe), and no bore.
const std::string kTags =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n"
    "FT-101,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n"
    "FT-102,J-1,AIR,1,2,0,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n"
    "FT-103,製番-7,湿り空気,2,3,50,40,1.293,80,60,1,0.5,1,0.018,1.4,6,50,7,100\n"
    "FT-104,J-2,GAS,1,4,3000,2000,0.8,,40,1,2,1,0.011,1.3,1,150,6,1000\n"
    "FT-105,J-2,AIR,1,1,5,4,1.293,,20,2,1000,1,0.018,1.4,1,40,1,5000\n"
    "FT-106,J-2,AIR,1,1,100000,800,1.293,,20,2,1000,1,0.018,1.4,1,50,1,100\n";

TEST(Datasheet, EachPageHoldsEveryResultOfItsRowWithTheBatchsDigitsAndItsCheckMessages) {
    NEEDS_PDF();
    const std::vector<std::string> options = {"--iso2003", "--uncertainty"};
    std::vector<std::string> batch = {"--batch", "tags.csv", "--output", "results.csv"};
    batch.insert(batch.end(), options.begin(), options.end());
    const Ran results = run(batch, {{"tags.csv", kTags}}, {"results.csv"});
    const std::vector<std::vector<std::string>> rows = test::read_csv(results.files.at("results.csv"));
    ASSERT_EQ(rows.size(), 7u);
    const std::vector<std::string>& names = rows[0];
    const std::size_t status = std::find(names.begin(), names.end(), "STATUS") - names.begin();
    ASSERT_LT(status, names.size());

    std::vector<std::string> sheet = {"--datasheet", "sheets.pdf", "tags.csv"};
    sheet.insert(sheet.end(), options.begin(), options.end());
    std::vector<std::string> pages;
    for (int p = 1; p <= 6; ++p) pages.push_back("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) + " sheets.pdf -");
    std::vector<std::string> commands = pages;
    commands.push_back("pdfinfo sheets.pdf");
    commands.push_back("pdffonts sheets.pdf");
    // The first page as docs/reports.md shows it, by the same command.
    commands.push_back("pdftoppm -r 60 -png -f 1 -l 1 -singlefile sheets.pdf page && wc -c < page.png");
    const Ran first = run(sheet, {{"tags.csv", kTags}}, {"sheets.pdf"}, commands);
    const Ran second = run(sheet, {{"tags.csv", kTags}}, {"sheets.pdf"});
    EXPECT_EQ(first.outcome.status, results.outcome.status) << first.outcome.err;  // 1: a row is refused
    EXPECT_EQ(first.outcome.err, results.outcome.err);  // the batch's summary
    EXPECT_NE(first.files.at("pdfinfo sheets.pdf").find("Pages:           6\n"), std::string::npos);
    EXPECT_EQ(first.files.at("sheets.pdf"), second.files.at("sheets.pdf")) << "two runs, the same bytes";
    EXPECT_GT(std::atol(first.files.at(commands.back()).c_str()), 10000) << "the first page rendered";
    EXPECT_NE(first.files.at(pages[0]).find("2027-01-02"), std::string::npos);  // SOURCE_DATE_EPOCH

    for (std::size_t row = 1; row < rows.size(); ++row) {
        const std::string text = first.files.at(pages[row - 1]);
        const std::string flat = squeezed(text);
        const std::string where = "page " + std::to_string(row) + " (" + rows[row][0] + ")";
        EXPECT_NE(text.find("page " + std::to_string(row) + " of 6"), std::string::npos) << where;
        EXPECT_NE(text.find("Input row " + std::to_string(row) + " of tags.csv"), std::string::npos) << where;
        for (std::size_t i = status; i < names.size(); ++i) {
            const std::string& cell = rows[row][i];
            if (names[i].starts_with("CHECK")) {
                for (std::size_t from = 0; from < cell.size();) {
                    const std::size_t end = std::min(cell.find(" / ", from), cell.size());
                    EXPECT_NE(flat.find(squeezed(cell.substr(from, end - from))), std::string::npos)
                        << where << ": " << names[i] << " message " << cell.substr(from, end - from);
                    from = end + 3;
                }
            } else if (!cell.empty() && !(names[i] == "STATUS" && cell.starts_with("no bore"))) {
                EXPECT_NE(flat.find(squeezed(cell)), std::string::npos) << where << ": " << names[i] << " " << cell;
            }
        }
    }
    // The rows by hand: FT-102 refused with its reason; FT-105's small pipe with messages in a
    // box; FT-106's flow beyond any plate marked as no bore.
    EXPECT_NE(first.files.at(pages[1]).find("Not sized: the row is refused"), std::string::npos);
    EXPECT_NE(first.files.at(pages[1]).find("error: QMAX: not greater than 0"), std::string::npos);
    EXPECT_NE(first.files.at(pages[0]).find("Range check: every limit met"), std::string::npos);
    EXPECT_NE(first.files.at(pages[3]).find("縮流タップは ISO 5167-2:2003 の対象外です"), std::string::npos);
    EXPECT_NE(first.files.at(pages[5]).find("NO BORE: "), std::string::npos) << first.files.at(pages[5]);
    // The conditions beside them in SI's multiples: 2500 mmH2O = 2500 x 9.80665 Pa = 24.5166 kPa;
    // 1000 mmH2O g = (1000 + 10332) x 9.80665 Pa = 111.129 kPa a; 0.018 cP = 0.018 mPa s; a dry
    // gas's 1000 Nm3/h x 1.293 kg/Nm3 = 1293 kg/h.
    for (const char* converted : {"24.5166 kPa", "111.129 kPa a", "0.018 mPa s", "1293 kg/h"})
        EXPECT_NE(first.files.at(pages[0]).find(converted), std::string::npos) << converted;
    // The 2003 column's own figures for FT-101, by hand: Re_D = 4 qm / (pi D mu) with
    // qm = 1000 x 1.293 / 3600 kg/s, D = 0.1 m, mu = 0.018E-3 Pa s: 254058.47; the pressure loss of
    // ISO 5167-2:2003 5.4.1 at the page's beta 0.548779 and C 0.606639, dp 2500 mmH2O:
    // (0.970918 - 0.182695) / (0.970918 + 0.182695) x 2500 = 1708.16 mmH2O.
    for (const char* own : {"254058.5", "1708.16"})
        EXPECT_NE(first.files.at(pages[0]).find(own), std::string::npos) << own;

    // Every font an embedded subset of IPAGothic.
    std::istringstream fonts(first.files.at("pdffonts sheets.pdf"));
    std::string line;
    std::getline(fonts, line);
    std::getline(fonts, line);
    int listed = 0;
    for (; std::getline(fonts, line); ++listed) {
        std::istringstream words(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(words), {}};
        ASSERT_GE(f.size(), 8u) << line;
        EXPECT_TRUE(f[0].size() == 16 && f[0].substr(6) == "+IPAGothic") << line;
        EXPECT_EQ(f[f.size() - 5], "yes") << "embedded: " << line;
        EXPECT_EQ(f[f.size() - 4], "yes") << "a subset: " << line;
    }
    EXPECT_GT(listed, 0);
}

// A steam, a water and a liquid line: each page shows the fluid as the batch computed or took it,
// with the batch's own digits of RHO1_CALC, IITA_CALC and KAPPA_CALC, and their source.
TEST(Datasheet, ASteamWaterOrLiquidPageShowsItsFluidAndItsSource) {
    NEEDS_PDF();
    const std::string lines =
        "TAGNO,SEIBAN,FLUID,FLUID_KIND,ITAP,QMAX [kg/h],IGAS,T1,IPUNIT,P1,IITA,RHO1,IMATP,D20,IMATO,DP\n"
        "FT-1,,STEAM,steam,1,10000,,300,1,10,,,1,200,1,2500\n"
        "FT-2,,WATER,water,3,36000,,20,1,2,,,1,100,1,3000\n"
        "FT-3,,OIL,liquid,2,18000,,20,1,2,10,850,1,100,1,3000\n";
    const Ran results = run({"--batch", "lines.csv", "--output", "results.csv", "--iso2003"}, {{"lines.csv", lines}},
                            {"results.csv"});
    const std::vector<std::vector<std::string>> rows = test::read_csv(results.files.at("results.csv"));
    ASSERT_EQ(rows.size(), 4u);
    std::vector<std::string> pages;
    for (int p = 1; p <= 3; ++p)
        pages.push_back("pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " sheets.pdf -");
    const Ran sheet = run({"--datasheet", "sheets.pdf", "--iso2003", "lines.csv"}, {{"lines.csv", lines}}, {}, pages);
    EXPECT_EQ(sheet.outcome.status, 0) << sheet.outcome.err;
    const struct {
        const char* kind;
        const char* source;
        bool kappa;
    } kinds[] = {{"steam", "IAPWS-IF97, viscosity IAPWS R12-08", true},
                 {"water", "IAPWS-IF97, viscosity IAPWS R12-08", true},
                 {"liquid", "as given", false}};
    for (std::size_t row = 1; row < rows.size(); ++row) {
        const std::string flat = squeezed(sheet.files.at(pages[row - 1]));
        const auto& kind = kinds[row - 1];
        EXPECT_NE(flat.find(squeezed(std::string("Fluid kind FLUID_KIND ") + kind.kind)), std::string::npos) << kind.kind;
        EXPECT_NE(flat.find(squeezed(std::string("Source ") + kind.source)), std::string::npos) << kind.kind;
        for (const char* column : {"RHO1_CALC", "IITA_CALC", "KAPPA_CALC"}) {
            const std::size_t at = std::find(rows[0].begin(), rows[0].end(), column) - rows[0].begin();
            ASSERT_LT(at, rows[0].size()) << column;
            const std::string& cell = rows[row][at];
            EXPECT_EQ(cell.empty(), !kind.kappa && column[0] == 'K') << kind.kind << " " << column;
            if (!cell.empty()) {
                EXPECT_NE(flat.find(squeezed(std::string(column) + cell)), std::string::npos)
                    << kind.kind << " " << column << " " << cell;
            }
        }
    }
    // The liquid's RHO1 and IITA as typed (850 kg/m3, 10 cP), to the batch's 4 and 6 decimals.
    for (const char* given : {"RHO1_CALC850.0000kg/m3", "IITA_CALC10.000000mPas"})
        EXPECT_NE(squeezed(sheet.files.at(pages[2])).find(given), std::string::npos) << given;
}

TEST(Datasheet, IsAModeOfItsOwn) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--datasheet", "a.pdf"}, "'--datasheet' needs the CSV file FILE"},
        {{"--datasheet", "a.pdf", "--batch", "t.csv", "t.csv"}, "'--batch' does not go with '--datasheet'"},
        {{"--datasheet", "a.pdf", "--pdf", "b.pdf"}, "does not go with '--pdf'"},
        {{"--datasheet", "a.pdf", "--output", "r.csv", "t.csv"}, "'--output' goes with '--batch'"},
        {{"--datasheet", "a.pdf", "--migration", "b.pdf", "t.csv"}, "'--datasheet' does not go with '--migration'"},
        {{"--migration", "a.pdf", "--batch", "t.csv", "t.csv"}, "'--batch' does not go with '--migration'"},
        {{"--threshold", "1", "--batch", "t.csv"}, "'--threshold' goes with '--migration'"},
        {{"--migration", "a.pdf", "--threshold", "x", "t.csv"}, "invalid argument 'x' for '--threshold'"},
    };
    for (const auto& c : cases) {
        test::Spawn s;
        s.args = c.args;
        const test::Outcome o = test::run_program("", s);
        EXPECT_EQ(o.status, 2) << c.message;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    }
}

}  // namespace

namespace {

// An index: FT-101 without an installed bore (the legacy bore 54.663 taken), FT-102 and FT-103
// with bores 5 % larger and smaller than that, vena-contracta taps, a refused row.
const std::string kIndex =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,BORE_INSTALLED,AREA\n"
    "FT-101,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500,,A1\n"
    "FT-102,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500,57.4,A1\n"
    "FT-103,J-1,AIR,1,3,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500,52,A2\n"
    "FT-104,J-2,GAS,1,4,3000,2000,0.8,,40,1,2,1,0.011,1.3,1,150,6,1000,,A2\n"
    "FT-105,J-2,AIR,1,2,0,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500,,A3\n";

// The same plates as rated rows of the batch: QMAX left empty (the flow at DP), DP left empty
// (the DP at QMAX), the bore given (FT-101's the legacy one, 54.663).
std::string rated_rows(bool flow) {
    const char* rows[] = {"FT-101,J-1,AIR,1,1,Q,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,D,54.663\n",
                          "FT-102,J-1,AIR,1,1,Q,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,D,57.4\n",
                          "FT-103,J-1,AIR,1,3,Q,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,D,52\n"};
    std::string csv = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,BORE_INSTALLED\n";
    for (std::string r : rows) {
        r.replace(r.find(",Q,"), 3, flow ? ",," : ",1000,");
        r.replace(r.find(",D,"), 3, flow ? ",2500," : ",,");
        csv += r;
    }
    return csv;
}

std::string column(const std::vector<std::vector<std::string>>& rows, std::size_t row, const std::string& name) {
    const auto at = std::find(rows[0].begin(), rows[0].end(), name);
    return at == rows[0].end() || row >= rows.size() ? "(none)" : rows[row][at - rows[0].begin()];
}

TEST(Migration, TheCsvHoldsTheBatchsOwn2003RatingsAndTheirErrors) {
    const Ran m = run({"--migration-csv", "m.csv", "idx.csv"}, {{"idx.csv", kIndex}}, {"m.csv"});
    EXPECT_EQ(m.outcome.status, 1) << m.outcome.err;  // rows not rated
    const auto rows = test::read_csv(m.files.at("m.csv"));
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::string> first(rows[0].begin(), rows[0].begin() + 9);
    EXPECT_EQ(first, (std::vector<std::string>{"TAGNO", "STATUS", "BORE_20", "QMAX_RATED_2003", "QMAX_ERROR_2003",
                                               "DP_RATED_2003", "DP_ERROR_2003", "BETA_2003", "CHECK_2003"}));
    EXPECT_EQ(column(rows, 1, "AREA"), "A1");  // the input's columns pass through
    const Ran q = run({"--batch", "q.csv", "--iso2003"}, {{"q.csv", rated_rows(true)}}, {}, {});
    const Ran d = run({"--batch", "d.csv", "--iso2003"}, {{"d.csv", rated_rows(false)}}, {}, {});
    const auto by_flow = test::read_csv(q.outcome.out), by_dp = test::read_csv(d.outcome.out);
    ASSERT_EQ(by_flow.size(), 4u);
    ASSERT_EQ(by_dp.size(), 4u);
    for (std::size_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(column(rows, r, "STATUS"), "ok");
        EXPECT_EQ(column(rows, r, "QMAX_RATED_2003"), column(by_flow, r, "QMAX_RATED_2003")) << r;
        EXPECT_EQ(column(rows, r, "BETA_2003"), column(by_flow, r, "BETA_2003")) << r;
        // The limits broken at either point: the flow's, then the DP's that the flow's lack.
        std::string check = column(by_flow, r, "CHECK_2003");
        if (const std::string more = column(by_dp, r, "CHECK_2003"); !more.empty() && check.find(more) == std::string::npos)
            check += (check.empty() ? "" : " / ") + more;
        EXPECT_EQ(column(rows, r, "CHECK_2003"), check) << r;
        EXPECT_EQ(column(rows, r, "DP_RATED_2003"), column(by_dp, r, "DP_RATED_2003")) << r;
        EXPECT_EQ(column(rows, r, "BORE_20"), column(by_flow, r, "BORE_20")) << r;
    }
    // The errors by hand from the rated digits (which the batch's columns gave above):
    // (991.45 / 1000 - 1) x 100 = -0.855 %; (2550.54 / 2500 - 1) x 100 = 2.0216 -> 2.022 %.
    EXPECT_EQ(column(rows, 1, "QMAX_RATED_2003"), "991.45");
    EXPECT_EQ(column(rows, 1, "QMAX_ERROR_2003"), "-0.855");
    EXPECT_EQ(column(rows, 1, "DP_RATED_2003"), "2550.54");
    EXPECT_EQ(column(rows, 1, "DP_ERROR_2003"), "2.022");
    EXPECT_EQ(column(rows, 4, "STATUS"), "not covered: vena-contracta taps are not covered by ISO 5167-2:2003");
    EXPECT_EQ(column(rows, 4, "QMAX_RATED_2003"), "");
    EXPECT_EQ(column(rows, 5, "STATUS"), "error: QMAX: not greater than 0");
}

TEST(Migration, ARowWhoseRatingFailsHasItsLineAndTheNextRowIsRated) {
    // T1 23920 deg C: the vapour pressure's EXP overflows in the rating's steps, as in the batch.
    const std::string index =
        "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,BORE_INSTALLED\n"
        "FT-206,J-1,AIR,1,3,1000,800,1.,,23920,2,1000,1,0.018,1.4,1,100,1,2500,52\n"
        "FT-101,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500,\n";
    const Ran m = run({"--migration-csv", "m.csv", "idx.csv"}, {{"idx.csv", index}}, {"m.csv"});
    EXPECT_EQ(m.outcome.status, 1) << m.outcome.err;
    const auto rows = test::read_csv(m.files.at("m.csv"));
    ASSERT_EQ(rows.size(), 3u);
    // As the batch says it of the same conditions sized, which fail at the same step.
    std::string sized = index.substr(0, index.find("FT-101"));
    sized.replace(sized.rfind(",52\n"), 4, ",\n");
    const Ran b = run({"--batch", "idx.csv"}, {{"idx.csv", sized}}, {});
    EXPECT_EQ(column(rows, 1, "STATUS"), column(test::read_csv(b.outcome.out), 1, "STATUS"));
    EXPECT_TRUE(column(rows, 1, "STATUS").starts_with("failed: run-time error M6203: MATH - exp: OVERFLOW error"));
    EXPECT_EQ(column(rows, 1, "QMAX_RATED_2003"), "");
    EXPECT_EQ(column(rows, 2, "QMAX_RATED_2003"), "991.45");
}

TEST(Migration, TheSummaryCountsTheTagsAndListsTheLargeErrorsLargestFirst) {
    NEEDS_PDF();
    const Ran m = run({"--migration", "m.pdf", "--threshold", "5", "idx.csv"}, {{"idx.csv", kIndex}}, {},
                      {"pdftotext -layout -f 1 -l 1 m.pdf -", "pdftotext m.pdf -", "pdffonts m.pdf"});
    const std::string summary = m.files.at("pdftotext -layout -f 1 -l 1 m.pdf -");
    // By hand: 5 tags; FT-101, FT-102, FT-103 rated; FT-104 vena-contracta; FT-105 refused. A bore
    // 5 % off moves the flow by about 10 %: FT-102 and FT-103 exceed 5 %, FT-101 (under 1 %) not.
    const std::vector<std::string> words = {"Tags 5", "Rated by ISO 5167-2:2003 3", "Vena-contracta taps, not covered 1",
                                            "Not rated (refused, failed, no bore) 1",
                                            "Tags whose flow error exceeds 5.000 % 2"};
    std::string flat;
    for (std::istringstream in(summary); in;) {
        std::string w;
        in >> w;
        flat += w + " ";
    }
    for (const std::string& w : words) EXPECT_NE(flat.find(w), std::string::npos) << w << "\n" << summary;
    const std::size_t list = summary.find("Flow error above the threshold");
    ASSERT_NE(list, std::string::npos);
    const std::size_t a = summary.find("FT-103", list), b = summary.find("FT-102", list);
    EXPECT_LT(a, b);  // -11.1 % before 10.4 %
    EXPECT_EQ(summary.find("FT-101", list), std::string::npos);
    const std::string all = m.files.at("pdftotext m.pdf -");
    EXPECT_NE(all.find("Vena-contracta taps: not covered by ISO 5167-2:2003"), std::string::npos);
    EXPECT_NE(m.files.at("pdffonts m.pdf").find("+IPAGothic"), std::string::npos);
    EXPECT_EQ(m.files.at("pdffonts m.pdf").find("Type 1C"), std::string::npos);
}

}  // namespace

namespace {

TEST(Sheets, ADescriptionCutShortLeavesTheOldPdf) {
    NEEDS_PDF();
    const std::string program = ORIFICE_BINARY;
    const std::string helper = program.substr(0, program.rfind('/') + 1) + "orifice-pdf";
    char dir[] = "/tmp/sheets_test.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string out = std::string(dir) + "/out.pdf";
    const struct {
        const char* lines;
        const char* answer;  // the last line of standard error, or "" with the PDF written
    } cases[] = {
        {"P\\nR\\tx\\n", "orifice: the description of the pages was cut short"},
        {"", "orifice: the program described no page"},
        {"P\\nR\\tx\\nE\\n", ""},
    };
    for (const auto& c : cases) {
        std::ofstream(out) << "old";
        const std::string err = test::output_of("printf '" + std::string(c.lines) + "' | " + helper + " --sheets " +
                                                out + " 2>&1; echo $?");
        const std::string pdf = read_file(out);
        if (*c.answer) {
            EXPECT_EQ(err, std::string(c.answer) + "\n2\n");
            EXPECT_EQ(pdf, "old");
        } else {
            EXPECT_EQ(err, "0\n");
            EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
        }
    }
    std::remove(out.c_str());
    rmdir(dir);
}

}  // namespace

namespace {

TEST(Migration, APipeByItsStandardGivesD20AsInTheBatch) {
    const std::string index =
        "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,PIPE_STANDARD,PIPE_SIZE,PIPE_SCHEDULE\n"
        "FT-101,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,,1,2500,JIS G 3454,100A,40\n";
    const Ran m = run({"--migration-csv", "m.csv", "idx.csv"}, {{"idx.csv", index}}, {"m.csv"});
    const Ran b = run({"--batch", "idx.csv"}, {{"idx.csv", index}}, {});
    const auto rows = test::read_csv(m.files.at("m.csv")), sized = test::read_csv(b.outcome.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(column(rows, 1, "STATUS"), "ok");
    EXPECT_EQ(column(rows, 1, "BORE_20"), column(sized, 1, "BORE_20"));  // the legacy bore in the 102.3 mm pipe
}

}  // namespace

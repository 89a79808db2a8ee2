// Installed plates through the batch form, on the real built program: a BORE_INSTALLED row is
// rated, its DP (or QMAX) with the range check at the rated point; a rating without an answer
// is refused with its reason; the 2003 uncertainty columns; a results file run again.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <orifice/orifice.hpp>

#include "batch/csv.hpp"
#include "tests/support.hpp"
#include "tests/table.hpp"
#include "tests/worked_example.hpp"

namespace {

using Record = std::map<std::string, std::string>;

// The records of a batch output by column name.
std::vector<Record> records(const std::string& bytes) {
    std::istringstream in(bytes);
    batch::Reader r([&](char* buf, std::size_t n) { return static_cast<std::size_t>(in.read(buf, n).gcount()); },
                    batch::Dialect{});
    batch::Row row;
    std::vector<std::string> header;
    std::vector<Record> out;
    while (r.next(row)) {
        if (header.empty()) {
            header.assign(row.fields().begin(), row.fields().end());
            continue;
        }
        Record rec;
        for (std::size_t i = 0; i < header.size() && i < row.size(); ++i) rec[header[i]] = std::string(row[i]);
        out.push_back(std::move(rec));
    }
    return out;
}

test::Outcome batch(const std::string& input, std::vector<std::string> more = {}) {
    test::Spawn s;
    s.args = {"--batch", "-"};
    s.args.insert(s.args.end(), more.begin(), more.end());
    return test::run_program(input, s);
}

std::string file(const std::string& name) {
    std::ifstream in(ORIFICE_SOURCE_DIR "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kBeta = "BETA が適用範囲を満足しません";
const std::string kPipe = "管内径(Dt)が適用範囲を満足しません";

// tests/data/installed-plates.csv: rows of tests/data/ratings-1991/ratings.csv (its lines 4, 5,
// 16, 28, 33, 51, and 5 again with QMAX solved) with DP empty and BORE_INSTALLED its BORE. The
// rated numbers are the table's DP_AT_QMAX, DP_AT_QAV and QMAX_AT_DP to the report's 2 decimals;
// the checks its LEGACY_CHECK (beta and D do not depend on the flow).
TEST(InstalledPlates, EachTagGetsItsDpWithItsChecks) {
    const test::Outcome o = batch(file("tests/data/installed-plates.csv"));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "7 rows: 7 ok, 0 errors, 0 failed\n");
    const struct {
        const char* tag;
        const char* solved;
        const char* dp, *dp_av, *qmax;
        std::string check;
    } expected[] = {
        {"R91-103", "DP", "2186.07", "719.89", "", kBeta},      // 2186.06683291034, 719.885834223950
        {"R91-104", "DP", "2505.20", "2018.58", "", ""},        // 2505.19703060789, 2018.57750410730
        {"R91-115", "DP", "2217.33", "716.21", "", kPipe},      // 2217.32703537523, 716.205990257615
        {"R91-212", "DP", "2220.44", "499.96", "", kBeta},      // 2220.44242140879, 499.958984602947
        {"R91-302", "DP", "1008.61", "638.90", "", ""},         // 1008.61257575182, 638.903778954919
        {"R91-405", "DP", "1009.47", "562.48", "", ""},         // 1009.47239189042, 562.483441560572
        {"R91-104", "QMAX", "", "", "18019.76", ""},            // 18019.7572248486
    };
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Record& r = got[i];
        SCOPED_TRACE(expected[i].tag);
        EXPECT_EQ(r.at("TAGNO"), expected[i].tag);
        EXPECT_EQ(r.at("STATUS"), "ok");
        EXPECT_EQ(r.at("SOLVED"), expected[i].solved);
        EXPECT_EQ(r.at("DP_RATED"), expected[i].dp);
        EXPECT_EQ(r.at("DP_AV_RATED"), expected[i].dp_av);
        EXPECT_EQ(r.at("QMAX_RATED"), expected[i].qmax);
        EXPECT_EQ(r.at("CHECK"), expected[i].check);
        EXPECT_EQ(r.at("BORE_20"), r.at("BORE_INSTALLED"));
        for (const char* sizing_only : {"EAB2", "AB2", "BETA2", "XU", "XD", "QCAL", "E1", "E2"})
            EXPECT_EQ(r.at(sizing_only), "") << sizing_only;
    }
    // The rated point of R91-103 (the table's BETA 0.196171 and RED_AT_QMAX 26786.35).
    EXPECT_EQ(got[0].at("BETA"), ".19617");
    EXPECT_EQ(got[0].at("REDMX"), "26786.4");
}

// The conditions of the first row of tests/data/spreadsheet/well-formed.csv with a column for
// the bore and one for the uncertainty of DP.
const std::string kHeader =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,"
    "BORE_INSTALLED,U_DP\n";
std::string row(const std::string& qmax, const std::string& dp, const std::string& bore, const std::string& u_dp = "") {
    return "T,J,AIR,1,1," + qmax + ",800,1.293,,20,2,1000,1,0.018,1.4,1,100,1," + dp + "," + bore + "," + u_dp + "\n";
}

// One row for each refusal that a face can meet: of the question, of the bore's and (with
// --uncertainty, which reads U_DP) the uncertainty's cells, and of the rating itself (P 1000
// mmH2O G: 11332 mmH2O absolute).
TEST(InstalledPlates, ARatingWithoutAnswerIsRefusedWithItsReason) {
    const struct {
        std::string row;
        const char* status;
    } cases[] = {
        {row("1000", "2500", "54.663"), "error: BORE_INSTALLED: a rated row leaves one of DP and QMAX empty"},
        {row("", "", "54.663"), "error: BORE_INSTALLED: a rated row leaves one of DP and QMAX empty"},
        {row("", "2500", "-3"), "error: BORE_INSTALLED: not greater than 0"},
        {row("", "2500", "54.663", "-1"), "error: U_DP: negative"},
        {row("1000", "", "100"), "error: rating: the bore at T1 is not smaller than the pipe bore"},
        {row("100000", "", "20"), "error: rating: the differential pressure is at or above the absolute pressure"},
        {row("", "12000", "54.663"), "error: rating: the differential pressure is at or above the absolute pressure"},
    };
    std::string input = kHeader;
    for (const auto& c : cases) input += c.row;
    const test::Outcome o = batch(input, {"--iso2003", "--uncertainty"});
    EXPECT_EQ(o.status, 1);
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].at("STATUS"), cases[i].status) << cases[i].row;
        EXPECT_EQ(got[i].at("SOLVED"), "");
        EXPECT_EQ(got[i].at("DP_RATED"), "");
    }
}

// Every rated figure is the converged solution to 2 decimals, whatever its size: the rows of
// tests/data/ratings-1991/ratings.csv (50-digit values) rated for DP at QMAX and QAV, and for QMAX
// at DP, against the table's DP_AT_QMAX, DP_AT_QAV and QMAX_AT_DP rounded to 2 decimals (a single-
// precision field printed 115750.40 for 115750.394746856 and 127585.10 for 127585.118419039); and
// a flow above 1e6 Nm3/h, whose 50-digit value is 1372800.004 Nm3/h.
TEST(InstalledPlates, RatedFiguresAreTheConvergedSolutionToTwoDecimals) {
    const std::vector<test::TableRow> table = test::read_table("ratings-1991/ratings.csv");
    ASSERT_EQ(table.size(), 60u);
    const char* const columns[] = {"TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV", "GAMMAN", "PHAI", "T1",
                                   "IPUNIT", "P1", "K", "IITA", "KAPPA", "IMATP", "D20", "IMATO", "DP"};
    std::string input = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,"
                        "BORE_INSTALLED\n";
    for (const char* solved : {"DP", "QMAX"})
        for (const test::TableRow& r : table) {
            for (const char* column : columns) input += (std::string(column) == solved ? "" : r.text(column)) + ",";
            input += r.text("BORE") + "\n";
        }
    input += "H20272-20,J-R91,NATURAL GAS,1,1,,,0.717,,15,1,7,0.98,0.0247,1.31,3,774.1,8,77619,549.33\n";
    const test::Outcome o = batch(input);
    EXPECT_EQ(o.status, 0) << o.err;
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), 2 * table.size() + 1);
    const auto two_decimals = [](double v) {
        char s[64];
        std::snprintf(s, sizeof s, "%.2f", v);
        return std::string(s);
    };
    for (std::size_t i = 0; i < table.size(); ++i) {
        const test::TableRow& r = table[i];
        SCOPED_TRACE(r.text("TAGNO"));
        EXPECT_EQ(got[i].at("DP_RATED"), two_decimals(r["DP_AT_QMAX"]));
        EXPECT_EQ(got[i].at("DP_AV_RATED"), two_decimals(r["DP_AT_QAV"]));
        EXPECT_EQ(got[table.size() + i].at("QMAX_RATED"), two_decimals(r["QMAX_AT_DP"]));
    }
    EXPECT_EQ(got.back().at("QMAX_RATED"), "1372800.00");
}

// A DP at QAV without an answer: README's plates.csv row 1 (DP 2640.83 at QMAX 1000) with QAV 9000,
// which needs about 81 x 2640 mmH2O, far above the 11332 mmH2O absolute. The row is rated, its DP
// at QAV empty, and CHECK names QAV; the 2003 rating, which reads no QAV, is that of QAV 800.
TEST(InstalledPlates, ADpAtQavWithoutAnswerIsACheckMessage) {
    const test::Outcome o = batch(kHeader + row("1000", "", "54.663") +
                                      "T,J,AIR,1,1,1000,9000,1.293,,20,2,1000,1,0.018,1.4,1,100,1,,54.663,\n",
                                  {"--iso2003"});
    EXPECT_EQ(o.status, 0) << o.err;
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), 2u);
    const Record& qav = got[1];
    EXPECT_EQ(qav.at("STATUS"), "ok");
    EXPECT_EQ(qav.at("DP_RATED"), "2640.83");
    EXPECT_EQ(qav.at("DP_AV_RATED"), "");
    EXPECT_EQ(qav.at("REDAV"), "");
    EXPECT_EQ(qav.at("CHECK"), "QAV: the differential pressure is at or above the absolute pressure");
    EXPECT_EQ(got[0].at("DP_AV_RATED"), "1583.52");
    EXPECT_NE(qav.at("DP_RATED_2003"), "");
    for (const char* column : {"BETA_2003", "C_2003", "EPS_2003", "CHECK_2003", "DP_RATED_2003"})
        EXPECT_EQ(qav.at(column), got[0].at(column)) << column;

    orifice::Conditions c = test::worked_example_conditions(orifice::Tap::corner);
    c.qav = 9000;
    const orifice::Rating r = orifice::rate(c, 54.663, orifice::Solve::dp);
    EXPECT_EQ(r.status, orifice::Status::ok) << r.status_text;
    EXPECT_EQ(r.dp_rated.printed, "2640.83");
    EXPECT_FALSE(r.dp_av_rated.shown);
    EXPECT_EQ(r.check, std::vector<std::string>{"QAV: the differential pressure is at or above the absolute pressure"});
}

// The README's plates.csv rows through --iso2003 (a 2640.83 mmH2O DP at QMAX 1000 Nm3/h, QAV 800),
// with their conditions changed; each value from outside the program:
// - row 1 at T1 300 deg C with an SUS304 plate: the bore at T1 grows by the plate's coefficient,
//   1.78E-5 /deg C up to 316 deg C, dt = 54.663 (1 + 1.78E-5 x 280) = 54.9354 mm, and the pipe by
//   SS41P's 1.299E-5 up to 300 deg C, Dt = 100.3637 mm. python3-fluids (ISO 5167 orifice, corner
//   taps) at rho1 = 1.293 x 11332 / 10332 x 273.15 / 573.15 = 0.675855 kg/m3, mu 1.8E-5 Pa s,
//   kappa 1.4, p1 = 11332 x 9.80665 Pa and m = 1000 x 1.293 / 3600 kg/s solves 6098.4998 mmH2O
//   (6338.94 at dt 54.663, without the plate's expansion);
// - row 2 made wet, IGAS 2, PHAI 80 %, T1 60 deg C: its GAMMA1 1.1002 and GAMMAD .1303 Kg/m3 leave
//   GDRY = 1.1002 - 0.8 x .1303 = 0.99596 Kg/m3 of dry gas; Dt = 100 (1 + 1.123E-5 x 40) = 100.0449
//   and dt 54.6876 mm (SS41P up to 60 deg C). python3-fluids at rho1 1.1002 and 2500 x 9.80665 Pa
//   gives m = 0.325307 kg/s, and the dry gas's flow m 3600 / (GAMMAN GAMMA1 / GDRY) = 819.912
//   Nm3/h (905.73 without the factor GAMMA1 / GDRY);
// - row 1 with QAV empty: rated at QMAX alone, its DP that of QAV 800 (the DP at QMAX does not
//   read QAV), no DP at QAV and nothing in CHECK.
TEST(InstalledPlates, ThePlatesOfTheReadmeChanged) {
    const std::string header = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,"
                               "IMATO,DP,BORE_INSTALLED\n";
    const test::Outcome o = batch(header + "FT-101,J-1,AIR,1,1,1000,800,1.293,,300,2,1000,1,0.018,1.4,1,100,6,,54.663\n" +
                                      "FT-101,J-1,AIR,2,1,,800,1.293,80,60,2,1000,1,0.018,1.4,1,100,1,2500,54.663\n" +
                                      "FT-101,J-1,AIR,1,1,1000,,1.293,,20,2,1000,1,0.018,1.4,1,100,1,,54.663\n",
                                  {"--iso2003"});
    EXPECT_EQ(o.err, "3 rows: 3 ok, 0 errors, 0 failed\n");
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), 3u);
    const struct {
        std::size_t row;
        const char* column;
        const char* value;
    } expected[] = {
        {0, "BORE_T_2003", "54.9354"}, {0, "DP_RATED_2003", "6098.50"},
        {1, "GAMMA1", "1.1002"},       {1, "GAMMAD", ".1303"},          {1, "BORE_T_2003", "54.6876"},
        {1, "QMAX_RATED_2003", "819.91"},
        {2, "STATUS", "ok"},           {2, "DP_RATED", "2640.83"},      {2, "DP_AV_RATED", ""},
        {2, "REDAV", ""},              {2, "CHECK", ""},
    };
    for (const auto& e : expected) EXPECT_EQ(got[e.row].at(e.column), e.value) << "row " << e.row + 1 << ", " << e.column;

    orifice::Conditions c = test::worked_example_conditions(orifice::Tap::corner);
    c.qav = 0;  // not given
    const orifice::Rating r = orifice::rate(c, 54.663, orifice::Solve::dp);
    EXPECT_EQ(r.status, orifice::Status::ok) << r.status_text;
    EXPECT_EQ(r.dp_rated.printed, "2640.83");
    EXPECT_FALSE(r.dp_av_rated.shown);
    EXPECT_TRUE(r.check.empty());
}

// A flow above the largest that the plate passes is refused as a DP at or above the absolute
// pressure: the README's plate (D20 100 mm, bore 54.663 mm, corner taps) at P1 0 mmH2O G, PABS
// 10332 mmH2O, 20 deg C. By hand: beta^4 = 0.089284, the corner expansion EPS = 1 - (0.3707 +
// 0.3184 beta^4) (1 - (1 - x)^(1 / 1.4))^0.935 with x = DP / PABS; EPS sqrt(x) is at most 0.64450
// (at x 0.812). Stolz's C at Re 335000 is 0.60466, ALPHA = C / sqrt(1 - beta^4) = 0.63361,
// GAMMA1 = 1.293 x 273.15 / 293.15 = 1.20479 Kg/m3, so the flow equation W = 0.012522 EPS ALPHA
// beta^2 Dt^2 sqrt(DP GAMMA1) passes at most 1704.7 kg/h, 1318.4 Nm3/h: QMAX 1320 has no DP. Nor
// has 1950 Nm3/h, whose x EPS^2 = 0.64450^2 (1950 / 1318.4)^2 = 0.909 lies past the largest
// product's x 0.812 and below PABS.
TEST(InstalledPlates, AFlowAboveThePlatesLargestHasNoDp) {
    for (const double qmax : {1320, 1950}) {
        orifice::Conditions c = test::worked_example_conditions(orifice::Tap::corner);
        c.pressure = 0;
        c.qmax = qmax;
        const orifice::Rating r = orifice::rate(c, 54.663, orifice::Solve::dp);
        EXPECT_EQ(r.status_text, "error: rating: the differential pressure is at or above the absolute pressure")
            << "QMAX " << qmax;
    }
}

// The flange plate whose 2003 DP lies near its largest flow: a 50-digit evaluation, an independent
// ISO 5167-2:2003 implementation and python3-fluids give 9929.70060 mmH2O, and that DP rated back
// 9785.50 Nm3/h.
TEST(InstalledPlates, The2003DpNearThePlatesLargestFlow) {
    const std::string header = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,"
                               "IMATO,DP,BORE_INSTALLED\n";
    const test::Outcome o = batch(header + "H20271-78,J-R91,N2,1,3,9785.5,4892.8,1.2505,,300,2,1500,1,0.0131,1.4,6,421.9,4,,162.09\n" +
                                      "H20271-78,J-R91,N2,1,3,,4892.8,1.2505,,300,2,1500,1,0.0131,1.4,6,421.9,4,9929.70,162.09\n",
                                  {"--iso2003"});
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].at("DP_RATED_2003"), "9929.70");
    EXPECT_EQ(got[1].at("QMAX_RATED_2003"), "9785.50");
}

// QMAX at DP 2500 mmH2O, bore 54.663 mm (the table's beta 0.54663 at T1 20 deg C), U_DP 0.5 %:
// U_C = 0.5 (0.2 <= beta <= 0.6, D 100 mm, Re_D above 10000); U_EPS = 3.5 x 2500 / (1.4 x 11332)
// = 0.5515; U_QM = sqrt(0.25 + 0.30419 + 0.5^2 / 4) = 0.78534. A sized row without U_DP gives
// none. Run again on its results, the file gives the same results.
TEST(InstalledPlates, TheUncertaintyColumnsAndARunOnTheResults) {
    const std::string input = kHeader + row("", "2500", "54.663", "0.5") + row("1000", "2500", "");
    const test::Outcome o = batch(input, {"--iso2003", "--uncertainty"});
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].at("U_C_2003"), "0.500");
    EXPECT_EQ(got[0].at("U_EPS_2003"), "0.552");
    EXPECT_EQ(got[0].at("U_QM_2003"), "0.785");
    EXPECT_EQ(got[0].at("U_GIVEN"), "U_DP");
    EXPECT_EQ(got[0].at("DP_RATED_2003"), "");
    EXPECT_NE(got[0].at("QMAX_RATED_2003"), "");
    EXPECT_EQ(got[1].at("SOLVED"), "BORE");
    EXPECT_EQ(got[1].at("U_GIVEN"), "none");
    EXPECT_EQ(got[1].at("U_C_2003"), "0.500");

    const test::Outcome again = batch(o.out, {"--iso2003", "--uncertainty"});
    EXPECT_EQ(again.out, o.out);
}

// --report pages the sized row only: PRN holds one page, the sized FT-101's (its d20 54.663).
TEST(InstalledPlates, ARatedRowHasNoReportPage) {
    test::Spawn s;
    s.args = {"--batch", "-", "--report"};
    const test::Outcome o = test::run_program(kHeader + row("", "2500", "54.663") + row("1000", "2500", ""), s);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::string prn = test::utf8(o.prn);
    EXPECT_EQ(std::count(prn.begin(), prn.end(), '\f'), 1);
    EXPECT_NE(prn.find("d20        54.663"), std::string::npos) << prn;
}

TEST(InstalledPlates, UncertaintyWithoutIso2003IsAUsageError) {
    const test::Outcome o = batch(kHeader, {"--uncertainty"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "orifice: '--uncertainty' goes with '--iso2003'");
}

// The conditions of a record for the library; an empty number cell is 0.
orifice::Conditions conditions_of(const Record& r) {
    const auto real = [&](const char* name) { return r.at(name).empty() ? 0.0 : std::stod(r.at(name)); };
    const auto code = [&](const char* name) { return std::stoi(r.at(name)); };
    orifice::Conditions c;
    c.tag_no = r.at("TAGNO");
    c.seiban = r.at("SEIBAN");
    c.fluid = r.at("FLUID");
    c.gas = orifice::Gas(code("IGAS"));
    c.tap = orifice::Tap(code("ITAP"));
    c.qmax = real("QMAX");
    c.qav = real("QAV");
    c.normal_density = real("GAMMAN");
    c.humidity = real("PHAI");
    c.temperature = real("T1");
    c.pressure_unit = orifice::PressureUnit(code("IPUNIT"));
    c.pressure = real("P1");
    c.compressibility = real("K");
    c.viscosity = real("IITA");
    c.kappa = real("KAPPA");
    c.pipe_material = orifice::Material(code("IMATP"));
    c.pipe_bore = real("D20");
    c.plate_material = orifice::Material(code("IMATO"));
    c.differential_pressure = real("DP");
    return c;
}

std::string joined_check(const std::vector<std::string>& check) {
    std::string s;
    for (const std::string& m : check) (s += s.empty() ? "" : " / ") += m;
    return s;
}

// The printed field of a value, empty where it is not shown.
std::string field(const orifice::Value& v) { return v.shown ? v.printed : std::string(); }

// Each rated row of the installed plates, and the refusals, through --batch --iso2003
// --uncertainty and through rate() in both editions with U_DP 0.5 %: the same status and every
// field the same.
TEST(InstalledPlates, TheBatchRowsAreThoseOfRate) {
    std::string input = file("tests/data/installed-plates.csv");
    input.insert(input.find('\n'), ",U_DP");
    for (std::size_t at = input.find('\n'); (at = input.find('\n', at + 1)) != std::string::npos; at += 4)
        input.insert(at, ",0.5");
    for (const char* refused : {"R-1,J,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,,100,0.5\n",
                                "R-2,J,AIR,1,4,,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,12000,54.663,0.5\n",
                                "R-3,J,AIR,1,4,,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500,54.663,0.5\n"})
        input += refused;
    const test::Outcome o = batch(input, {"--iso2003", "--uncertainty"});
    const std::vector<Record> got = records(o.out);
    ASSERT_EQ(got.size(), 10u) << o.err;
    orifice::Options options;
    options.uncertainty = true;
    options.instruments.differential_pressure = 0.5;
    for (const Record& r : got) {
        SCOPED_TRACE(r.at("TAGNO") + " " + r.at("SOLVED"));
        const orifice::Solve solve = r.at("DP").empty() ? orifice::Solve::dp : orifice::Solve::qmax;
        const orifice::Conditions c = conditions_of(r);
        const double bore = std::stod(r.at("BORE_INSTALLED"));
        const orifice::Rating legacy = orifice::rate(c, bore, solve, orifice::Edition::legacy_1991, options);
        EXPECT_EQ(legacy.status_text, r.at("STATUS"));
        for (const orifice::Column& col : orifice::kColumns)
            EXPECT_EQ(field(legacy.results.*col.value), r.at(col.name)) << col.name;
        EXPECT_EQ(field(legacy.dp_rated), r.at("DP_RATED"));
        EXPECT_EQ(field(legacy.dp_av_rated), r.at("DP_AV_RATED"));
        EXPECT_EQ(field(legacy.qmax_rated), r.at("QMAX_RATED"));
        EXPECT_EQ(joined_check(legacy.check), r.at("CHECK"));
        EXPECT_FALSE(legacy.uncertainty);

        const orifice::Rating iso = orifice::rate(c, bore, solve, orifice::Edition::iso_2003, options);
        if (legacy.status != orifice::Status::ok) continue;
        const bool rated = iso.status == orifice::Status::ok;
        EXPECT_EQ(rated, r.at("ITAP") != "4") << iso.status_text;
        EXPECT_EQ(rated ? joined_check(iso.check) : "vena-contracta taps are not covered by ISO 5167-2:2003",
                  rated ? r.at("CHECK_2003") : iso.refusal.rule);
        EXPECT_EQ(field(iso.results.beta), r.at("BETA_2003"));
        EXPECT_EQ(field(iso.results.c), r.at("C_2003"));
        EXPECT_EQ(field(iso.results.eps), r.at("EPS_2003"));
        EXPECT_EQ(field(iso.results.bore_t), r.at("BORE_T_2003"));
        EXPECT_EQ(field(iso.results.bore_20), r.at("BORE_20_2003"));
        EXPECT_EQ(field(iso.dp_rated), r.at("DP_RATED_2003"));
        EXPECT_EQ(field(iso.qmax_rated), r.at("QMAX_RATED_2003"));
        const std::array<std::string, 3> none;
        EXPECT_EQ(iso.uncertainty ? iso.uncertainty->printed : none,
                  (std::array<std::string, 3>{r.at("U_C_2003"), r.at("U_EPS_2003"), r.at("U_QM_2003")}));
        EXPECT_EQ(iso.uncertainty ? iso.uncertainty->given : "", r.at("U_GIVEN"));
    }
}

// The columns of the results that size_row's Result holds for the same row, by the batch's names:
// STATUS and what follows it.
Record result_cells(const orifice::Result& x) {
    const bool sized = x.status == orifice::Status::ok || x.status == orifice::Status::no_bore;
    Record out{{"STATUS", x.status_text}, {"CHECK", joined_check(x.check)}, {"SOLVED", sized ? x.solved : ""},
               {"DP_RATED", field(x.dp_rated)}, {"DP_AV_RATED", field(x.dp_av_rated)},
               {"QMAX_RATED", field(x.qmax_rated)}, {"DP_RATED_2003", field(x.dp_rated_2003)},
               {"QMAX_RATED_2003", field(x.qmax_rated_2003)}};
    for (const orifice::Column& col : orifice::kColumns) out[col.name] = field(x.results.*col.value);
    const char* const iso2003[] = {"BETA_2003", "BORE_T_2003", "BORE_20_2003", "C_2003", "EPS_2003",
                                   "DELTA_BORE_20_MM", "DELTA_BORE_20_PCT"};
    for (std::size_t k = 0; k < std::size(iso2003); ++k) out[iso2003[k]] = x.iso2003 ? x.iso2003->printed[k] : "";
    out["CHECK_2003"] = x.iso2003 ? joined_check(x.iso2003->messages) : "not computed";
    const std::optional<orifice::Uncertainty>& u = x.iso2003 ? x.iso2003->uncertainty : std::nullopt;
    const char* const figures[] = {"U_C_2003", "U_EPS_2003", "U_QM_2003"};
    for (std::size_t k = 0; k < std::size(figures); ++k) out[figures[k]] = u ? u->printed[k] : "";
    out["U_GIVEN"] = u ? u->given : "";
    return out;
}

// The batch's rating and fault fixtures through size_row: the installed plates with their
// instruments' uncertainties, a refused row for each rule of a row (the question, the bore, the
// uncertainties, the rating itself), a failed rating, and the well-formed spreadsheet file, each
// with --iso2003 --uncertainty and without; every cell of the results the batch's.
TEST(InstalledPlates, SizeRowGivesTheBatchRowOfEachFixture) {
    std::string plates = file("tests/data/installed-plates.csv");
    plates.insert(plates.find('\n'), ",U_D20,U_BORE,U_DP,U_RHO1");
    const std::string uncertainties = ",0.1,0.05,0.5,";
    for (std::size_t at = plates.find('\n'); (at = plates.find('\n', at + 1)) != std::string::npos;
         at += uncertainties.size())
        plates.insert(at, uncertainties);
    // QMAX, then DP, BORE_INSTALLED, U_D20, U_BORE, U_DP, U_RHO1 after the conditions between.
    const struct {
        const char *qmax, *rest;
    } faults[] = {
        {"1000", ",abc,,,,"},         // the bore not a number
        {"1000", "2500,54.663,,,,"},  // DP and QMAX both given
        {"1000", ",-3,,,,"},          // the bore refused by the rule of D20
        {"1000", "2500,,,,-1,"},      // a sized row, its uncertainty negative
        {"1000", ",54.663,,,nan,"},   // not a number
        {"1000", ",54.663,,1e300,,"},  // beyond the range of a real
        {"1000", ",54.663,-0.1,,,"},
        {"1000", ",100,,,,"},          // the rating refused: the bore not smaller than the pipe's
        {"", "12000,54.663,,,,0.2"},   // QMAX at a DP above the absolute pressure
        {"", "2500,54.663,,,,0.2"},    // rated
    };
    for (const auto& f : faults)
        plates += std::string("F,J,AIR,1,1,") + f.qmax + ",800,1.293,,20,2,1000,1,0.018,1.4,1,100,1," + f.rest + "\n";
    // T1 at absolute zero and below: the rating fails in the calculation.
    for (const char* t1 : {"-273.15", "-300"})
        plates += std::string("F") + t1 + ",J,AIR,1,1,1000,800,1.293,," + t1 + ",2,1000,1,0.018,1.4,1,100,1,,54.663,,,,\n";
    for (const std::string& input : {plates, file("tests/data/spreadsheet/well-formed.csv")})
        for (const bool with_2003 : {true, false}) {
            const test::Outcome o = with_2003 ? batch(input, {"--iso2003", "--uncertainty"}) : batch(input);
            ASSERT_EQ(o.status, 1) << o.err;
            const std::vector<Record> got = records(o.out);
            ASSERT_GE(got.size(), 6u) << o.err;
            const std::string header = input.substr(0, input.find('\n'));
            std::set<std::string> statuses;
            for (const Record& r : got) {
                SCOPED_TRACE(r.at("TAGNO"));
                std::map<std::string, std::string> cells;
                for (std::size_t b = 0, e; b <= header.size(); b = e + 1) {
                    e = std::min(header.find(',', b), header.size());
                    cells[header.substr(b, e - b)] = r.at(header.substr(b, e - b));
                }
                orifice::Options options;
                options.iso2003 = options.uncertainty = with_2003;
                const Record mine = result_cells(orifice::size_row(cells, options));
                for (const auto& [column, cell] : r) {
                    if (cells.count(column)) continue;
                    ASSERT_TRUE(mine.count(column)) << column;
                    EXPECT_EQ(mine.at(column), cell) << column;
                }
                statuses.insert(r.at("STATUS").substr(0, 6));
            }
            EXPECT_EQ(statuses.size(), input == plates ? 3u : 2u) << "ok, error and failed rows";
        }
}

}  // namespace

// The check screen and the report end to end: every line as its layout gives it, blanks counted,
// with the printed figures of golden sessions of the same conditions.
#include <cstring>
#include <map>
#include <sstream>

#include "tests/support.hpp"

using test::run_program;
using test::SameBytes;

namespace {

std::string b(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The printed fields of a report by their symbol (REDMX and REDAV for the two RED lines), each
// as wide as its field.
using Figures = std::map<std::string, std::string>;

// Dry gas, corner taps, the worked example: tests/golden-sessions/0238/out, lines 121-154.
const Figures kWorkedFigures = {
    {"QMAX", "  1000.00"}, {"QAV", "   800.00"}, {"T1", "  20.00"}, {"P1", "  1000.00"},
    {"GAMMA-N", "  1.2930"}, {"IITA", "  .0180"}, {"K", "  1.0000"}, {"KAPPA", "   1.400"},
    {"D20", "   100.00"}, {"DP", "  2500.00"}, {"GAMMA1", "  1.3214"}, {"EPS", "  .95265"},
    {"EAB2", "  .17965"}, {"AB2", "  .18858"}, {"BETA", "  .54663"}, {"BETA**2", "  .29880"},
    {"C", "  .60502"}, {"ALPHA", "  .63113"}, {"Dt", "  100.000"}, {"dt", "   54.663"},
    {"d20", "   54.663"}, {"PL", " 1706.685"}, {"REDMX", "    254290.0"}, {"REDAV", "    203430.0"},
    {"Qcal", "   1000.000"}, {"E1", " 1.000000"}, {"E2", " 1.000000"}};

struct Entered {
    int gas, tap;
    float qmax, qav, gamman, phai, t1;
    int unit;
    float p1, k, iita, kappa;
    int pipe;
    float d20;
    int plate;
    float dp;
};

// The answers of the print question, the identification and the entry.
std::string answers(const Entered& c, int print, const std::string& ident) {
    std::ostringstream s;
    s << print << "\n" << ident << c.gas << "\n" << c.tap << "\n" << c.qmax << "\n" << c.qav << "\n"
      << c.gamman << "\n";
    if (c.gas == 2) s << c.phai << "\n";
    s << c.t1 << "\n" << c.unit << "\n" << c.p1 << "\n" << c.k << "\n" << c.iita << "\n" << c.kappa
      << "\n" << c.pipe << "\n" << c.d20 << "\n" << c.plate << "\n" << c.dp << "\n";
    return s.str();
}

const Entered kWorkedCorner = {1, 1, 1000, 800, 1.293f, 0, 20, 2, 1000, 1, 0.018f, 1.4f, 1, 100, 1, 2500};

// The bores' lines.
std::string bore_lines(const Figures& v) {
    return "\r\n" + b(6) + "管内径（使用状態）" + b(11) + "Dt" + b(6) + v.at("Dt") + b(5) + "(mm)" +
           "\r\n" + b(6) + "絞り径（使用状態）" + b(11) + "dt" + b(6) + v.at("dt") + b(5) + "(mm)" +
           "\r\n" + b(6) + "絞り径（20 DEG-C）" + b(11) + "d20" + b(5) + v.at("d20") + b(5) + "(mm)";
}

std::string reynolds_lines(const Figures& v) {
    return "\r\n" + b(6) + "レイノルズ数（最大流量時）" + b(3) + "RED" + v.at("REDMX") +
           "\r\n" + b(6) + b(12) + "（平均流量時）" + b(3) + "RED" + v.at("REDAV");
}

std::string beta_line(const Figures& v) { return "\r\n" + b(6) + "絞り直径比" + b(19) + "BETA" + b(7) + v.at("BETA"); }

// The value lines of the check screen.
std::string value_lines(const Figures& v) { return bore_lines(v) + beta_line(v) + reynolds_lines(v); }

const std::string kHeader =
    "\x1b[2J\r\n\r\n" + b(6) + "****************************" +
    "\r\n" + b(6) + "*                          *" +
    "\r\n" + b(6) + "*    適用範囲のチェック    *" +
    "\r\n" + b(6) + "*                          *" +
    "\r\n" + b(6) + "****************************";
const std::string kPause = "\r\nPause - Please enter a blank line (to continue) or a DOS command.\r\n";

// From the check screen's clear screen to the end of its PAUSE message.
std::string check_screen(const std::string& out) {
    const std::size_t from = out.find(test::sjis(kHeader));
    if (from == std::string::npos) return out;
    const std::size_t to = out.find("command.\r\n", from);
    return out.substr(from, to == std::string::npos ? std::string::npos : to + 10 - from);
}

TEST(CheckScreen, WithinTheRangeOfApplicationNoMessageStandsBeforeTheValues) {
    const auto o = run_program(answers(kWorkedCorner, 2, "T\nS\nF\n"));
    // Header box, the empty line, the value lines, the empty line, PAUSE.
    EXPECT_TRUE(SameBytes(check_screen(o.out), kHeader + "\r\n" + value_lines(kWorkedFigures) + "\r\n" + kPause));
}

TEST(CheckScreen, AllFourMessagesOfDAndD2TapsInTheirOrder) {
    // A 21 mm pipe with a tiny flow: orifice bore, pipe bore, BETA and Reynolds number all fail.
    // The session and its figures: tests/golden-sessions/0029, out lines 95-100.
    const Figures v = {{"Dt", "   21.114"}, {"dt", "    2.887"}, {"d20", "    2.888"},
                       {"BETA", "  .13674"}, {"REDMX", "      1540.0"}, {"REDAV", "       480.0"}};
    const auto o = run_program(test::read_file(ORIFICE_SOURCE_DIR "/tests/golden-sessions/0029/in"));
    const std::string messages =
        "\r\n\r\n      絞り径(dt)が適用範囲を満足しません"
        "\r\n\r\n      管内径(Dt)が適用範囲を満足しません"
        "\r\n\r\n      BETA が適用範囲を満足しません"
        "\r\n\r\n      Red(ﾚｲﾉﾙｽﾞ･ｽｳ)が適用範囲を外れています。";
    EXPECT_TRUE(SameBytes(check_screen(o.out),
                          kHeader + messages + "\r\n" + value_lines(v) + "\r\n" + kPause));
}

// The report laid out record by record: `first_advance` is what its opening '0' record sends.
std::string report(const Entered& c, const Figures& v, const std::string& tag,
                   const std::string& job, const std::string& fluid, const std::string& first_advance) {
    const char* tap_names[] = {"", "コ－ナ－タップ", "Ｄ・Ｄ／２タップ", "フランジタップ", "縮　流タップ"};
    const char* materials[] = {"", "SS41P(SS41 SGP STPG etc.)", "SCPH2(SCPH2 SCPH21 MCB etc.)",
                               "FC20(FC20 FCBM SC49 etc.)", "SUS410(SUS410 SUS430 SUS630 SUS440A etc.)",
                               "SUS310(SUS310S NAR-A NAR-B etc.)", "SUS304(SUS304 SUS309 etc.)",
                               "SUS316(SUS316 SUS317 SUS347 etc.)", "HC(H-C etc.)", "TITAN(Titan etc.)"};
    auto a20 = [](const std::string& t) { return t + b(20 - static_cast<int>(test::sjis(t).size())); };
    std::string r = first_advance + b(18) + "*************************************" +
                    "\r\n" + b(18) + "*                                   *" +
                    "\r\n" + b(18) + "*   「オリフィスの絞り径」の計算    *" +
                    "\r\n" + b(18) + "*   （乾燥・湿りガス） (Ver 4.61)   *" +
                    "\r\n" + b(18) + "*   Orifice bore for gas flow       *" +
                    "\r\n" + b(18) + "*   ISO 5167-1 and vena contracta   *" +
                    "\r\n" + b(18) + "*************************************" +
                    "\r\n\r\n" + b(6) + "ＴＡＧ Ｎｏ：" + b(16) + a20(tag) +
                    "\r\n" + b(6) + "製　番：" + b(21) + a20(job) +
                    "\r\n\r\n" + b(6) + "*** 計算条件 ***" +
                    "\r\n" +
                    "\r\n" + b(6) + "流体名：" + b(21) + a20(fluid) +
                    "\r\n" + b(6) + "配 管 の 材 質：" + b(13) + materials[c.pipe] +
                    "\r\n" + b(6) + "オリフィスタップ：" + b(11) + tap_names[c.tap] +
                    "\r\n" + b(6) + "オリフィス材質：" + b(13) + materials[c.plate] +
                    "\r\n" + b(6) + "最大流量" + b(21) + "QMAX" + b(3) + v.at("QMAX") + b(6) + "(Nm3/h)" +
                    "\r\n" + b(6) + "平均流量" + b(21) + "QAV" + b(4) + v.at("QAV") + b(6) + "(Nm3/h)" +
                    "\r\n" + b(6) + "流体の温度" + b(19) + "T1" + b(7) + v.at("T1") + b(6) + "(DEG-C)";
    if (c.unit == 1)
        r += "\r\n" + b(6) + "流体の圧力" + b(19) + "P1" + b(7) + v.at("P1") + b(6) + "(Kg/cm2-G)";
    else
        r += "\r\n" + b(6) + "流体の圧力" + b(19) + "P1" + b(5) + v.at("P1") + b(6) + "(mmH2O)";
    r += "\r\n" + b(6) + "流体の密度" + b(19) + "GAMMA-N" + b(3) + v.at("GAMMA-N") + b(4) + "(Kg/Nm3)";
    if (c.gas == 2) {
        r += "\r\n" + b(6) + "相対湿度" + b(21) + "PHAI" + b(6) + v.at("PHAI") + b(6) + "(%)";
        r += "\r\n" + b(6) + "飽和水蒸気密度" + b(15) + "GAMMA-D" + b(3) + v.at("GAMMA-D") + b(4) + "(Kg/ m3)";
        r += "\r\n" + b(6) + "飽和水蒸気圧" + b(17) + "PD" + b(7) + v.at("PD") + b(6) + "(Kg/m2)";
    }
    r += "\r\n" + b(6) + "流体の粘度" + b(19) + "IITA" + b(7) + v.at("IITA") + b(4) + "(cP)" +
         "\r\n" + b(6) + "流体の圧縮係数" + b(15) + "K" + b(9) + v.at("K") +
         "\r\n" + b(6) + "比熱比" + b(23) + "KAPPA" + b(4) + v.at("KAPPA") +
         "\r\n" + b(6) + "管内径" + b(23) + "D20" + b(4) + v.at("D20") + b(6) + "(mm)" +
         "\r\n" + b(6) + "差  圧" + b(23) + "DP" + b(5) + v.at("DP") + b(6) + "(mmH2O)" +
         "\r\n\r\n" + b(6) + "*** 計算結果 ***" +
         "\r\n\r\n" + b(6) + "計算定数" + b(33) + "0.012522" +
         "\r\n" + b(6) + "流体の密度" + b(19) + "GAMMA1" + b(4) + v.at("GAMMA1") + b(4) + "(Kg/m3)" +
         "\r\n" + b(6) + "流体の膨張補正係数" + b(11) + "EPS" + b(8) + v.at("EPS") +
         "\r\n" + b(6) + "EAB**2" + b(23) + "EAB2" + b(7) + v.at("EAB2") +
         "\r\n" + b(6) + "AB **2" + b(23) + "AB2" + b(8) + v.at("AB2") +
         "\r\n" + b(6) + "絞り直径比" + b(19) + "BETA" + b(7) + v.at("BETA") +
         "\r\n" + b(6) + "絞り比(=m)" + b(19) + "BETA**2" + b(4) + v.at("BETA**2") +
         "\r\n" + b(6) + "流出係数（Ｃ）" + b(15) + "C" + b(10) + v.at("C") +
         "\r\n" + b(6) + "流量係数" + b(21) + "ALPHA" + b(6) + v.at("ALPHA") +
         "\r\n" + b(6) + "管内径（使用状態）" + b(11) + "Dt" + b(6) + v.at("Dt") + b(5) + "(mm)" +
         "\r\n" + b(6) + "絞り径（使用状態）" + b(11) + "dt" + b(6) + v.at("dt") + b(5) + "(mm)" +
         "\r\n" + b(6) + "絞り径（20 DEG-C）" + b(11) + "d20" + b(5) + v.at("d20") + b(5) + "(mm)";
    if (c.tap == 2 || c.tap == 4) {
        r += "\r\n" + b(6) + "タップ位置（上流側）" + b(9) + "XU" + b(6) + v.at("XU") + b(5) + "(mm)";
        r += "\r\n" + b(6) + b(10) + "（下流側）" + b(9) + "XD" + b(6) + v.at("XD") + b(5) + "(mm)";
    }
    r += "\r\n" + b(6) + "圧力損失" + b(21) + "PL" + b(6) + v.at("PL") + b(5) + "(mmH2O)" +
         "\r\n" + b(6) + "レイノルズ数（最大流量時）" + b(3) + "RED" + v.at("REDMX") +
         "\r\n" + b(6) + b(12) + "（平均流量時）" + b(3) + "RED" + v.at("REDAV") +
         "\r\n" + b(6) + "計算流量（計算値）" + b(11) + "Qcal" + b(2) + v.at("Qcal") + b(5) + "(Nm3/h)" +
         "\r\n" + b(6) + "Qcal=0.012522*EPS*AB2" +
         "\r\n" + b(10) + "*Dt*Dt*SQRT(DP*GAMMA1)/GAMMAN" +
         "\r\n\r\n" + b(6) + "面積膨張係数（配管）" + b(9) + "E1" + b(9) + v.at("E1") +
         "\r\n" + b(6) + b(6) + "（オリフィス）" + b(9) + "E2" + b(9) + v.at("E2") +
         "\r\n" +
         "\r\n\f\b \r";
    return r;
}

TEST(Report, DryGasCornerTapsOnTheConsole) {
    const auto o = run_program(answers(kWorkedCorner, 2, "FT-101\nJ-2026-7\nAIR\n") + "\n1\n\n3\n");
    ASSERT_EQ(o.status, 0);
    // The report follows the clear screen that the report step writes after the menu read.
    const std::string expected = "\x1b[2J" +
                                 report(kWorkedCorner, kWorkedFigures, "FT-101", "J-2026-7", "AIR", "\r\n\r\n") +
                                 "\r\n" + kPause;  // the empty line, then PAUSE on a new line
    const std::size_t at = o.out.find(test::sjis(expected));
    EXPECT_NE(at, std::string::npos) << "report not found as laid out";
    if (at == std::string::npos) {
        const std::size_t start = o.out.find(test::sjis(b(18) + "*****"));
        EXPECT_TRUE(SameBytes(o.out.substr(start == std::string::npos ? 0 : start - 4),
                              expected.substr(4)));
    }
}

TEST(Report, WetGasVenaContractaTapsIntoPrn) {
    // The conditions of tests/golden-sessions/0120, its answers in their plain forms, and the
    // figures of its prn, lines 19-57: a saturation pressure too wide for its field among them.
    const Entered c = {2, 4, 4035.8f, 3154.2f, 1.4034f, 2, 242, 1, 0, 1.03125f, 0.0204f, 1.3134f, 8, 835, 3, 63.9f};
    const Figures v = {
        {"QMAX", "  4035.80"}, {"QAV", "  3154.20"}, {"T1", " 242.00"}, {"P1", "    .00"},
        {"GAMMA-N", "  1.4034"}, {"PHAI", "  2.00"}, {"GAMMA-D", " 17.3697"}, {"PD", "*******"},
        {"IITA", "  .0204"}, {"K", "  1.0313"}, {"KAPPA", "   1.313"}, {"D20", "   835.00"},
        {"DP", "    63.90"}, {"GAMMA1", "   .5748"}, {"EPS", "  .99866"}, {"EAB2", "  .26904"},
        {"AB2", "  .26940"}, {"BETA", "  .63539"}, {"BETA**2", "  .40373"}, {"C", "  .60000"},
        {"ALPHA", "  .66728"}, {"Dt", "  837.354"}, {"dt", "  532.050"}, {"d20", "  530.730"},
        {"XU", "  835.000"}, {"XD", "  429.696"}, {"PL", "   36.778"}, {"REDMX", "    296670.0"},
        {"REDAV", "    231860.0"}, {"Qcal", "   4035.801"}, {"E1", " 1.005639"}, {"E2", " 1.004973"}};
    const std::string ident = "a,b,c\nﾁｯｿｶﾞｽ\n窒素ガス\n";
    const auto o = run_program(test::sjis(answers(c, 1, ident) + "\n1\n\n3\n"));
    ASSERT_EQ(o.status, 0);
    ASSERT_TRUE(o.prn_exists);
    // The first '0' record finds no open line; CR LF ends the open new-page line at program end.
    EXPECT_TRUE(SameBytes(o.prn, report(c, v, "a,b,c", "ﾁｯｿｶﾞｽ", "窒素ガス", "\r\n") + "\r\n"));
}

}  // namespace

namespace {

// A failing calculation ends the program with its report; the screen shows the entry complete.
TEST(CalculationFailure, AReynoldsNumberBelowTenIsADivisionByZero) {
    Entered c = kWorkedCorner;
    c.qav = 0.001f;  // REDAV about 0.25, truncated to 0
    const auto o = run_program(answers(c, 2, "T\nS\nF\n"));
    EXPECT_EQ(o.status, 131);
    EXPECT_EQ(o.err, "\r\nrun-time error M6103: MATH\r\n- floating-point error: divide by 0\r\n");
    const std::string last = test::sjis("差圧(Delta-P) DP(mmH2O): ");
    ASSERT_GE(o.out.size(), last.size());
    EXPECT_EQ(o.out.substr(o.out.size() - last.size()), last)
        << "nothing after the last prompt: the line was closed by its answer";
}

TEST(CalculationFailure, AWetGasSaturatedAtItsPressureEndsWithAReport) {
    // 100 deg C, 0 gauge, 100 %: the vapour alone holds the whole absolute pressure.
    const Entered c = {2, 1, 1000, 800, 1.293f, 100, 100, 2, 0, 1, 0.018f, 1.4f, 1, 100, 1, 2500};
    const auto o = run_program(answers(c, 2, "T\nS\nF\n"));
    EXPECT_TRUE(o.status == 1 || o.status == 129 || o.status == 131 || o.status == 132) << o.status;
    EXPECT_EQ(o.err.rfind("\r\nrun-time error M6", 0), 0u) << o.err;
    EXPECT_EQ(o.out.find(test::sjis("適用範囲のチェック")), std::string::npos)
        << "no check screen with garbage after a failed calculation";
}

}  // namespace

namespace {

// The lines of a report as CP932 bytes, without their line ends.
std::vector<std::string> lines_of(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 2;
    }
    return lines;
}

TEST(Report, EveryValueLineFollowsTheColumnPlan) {
    // Symbol at column 36, decimal point at 49, unit at 58, counted in CP932 bytes.
    const Entered c = {2, 2, 1000, 800, 1.293f, 50, 35, 1, 0.5f, 1, 0.018f, 1.4f, 2, 120, 6, 2500};
    const auto o = run_program(answers(c, 1, "T\nS\nF\n") + "\n1\n\n3\n");
    const char* symbols[] = {"QMAX", "QAV", "T1", "P1", "GAMMA-N", "PHAI", "GAMMA-D", "PD", "IITA",
                             "K ", "KAPPA", "D20", "DP", "GAMMA1", "EPS", "EAB2", "AB2", "BETA ",
                             "BETA**2", "C ", "ALPHA", "Dt", "dt", "d20", "XU", "XD", "PL", "RED",
                             "Qcal ", "E1", "E2"};
    int checked = 0;
    for (const std::string& line : lines_of(o.prn)) {
        if (line.size() < 49) continue;
        for (const char* sym : symbols) {
            if (line.compare(35, std::strlen(sym), sym) != 0) continue;
            ++checked;
            EXPECT_EQ(line[34], ' ') << test::utf8(line);
            EXPECT_EQ(line[48], '.') << test::utf8(line);
            if (line.size() > 57) {
                EXPECT_EQ(line[57], '(') << test::utf8(line);
            }
        }
    }
    EXPECT_EQ(checked, 32) << "every value line of a wet-gas D and D/2 report was seen";
}

TEST(Report, AValueTooWideForItsFieldIsAsterisksAndTheLineKeepsItsLayout) {
    Entered c = kWorkedCorner;
    c.p1 = 1e7f;  // 10000000.00 needs 11 positions of the F9.2 field
    const auto o = run_program(answers(c, 2, "T\nS\nF\n") + "\n1\n\n3\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find(test::sjis("\r\n" + b(6) + "流体の圧力" + b(19) + "P1" + b(5) + "*********" +
                                    b(6) + "(mmH2O)\r\n")),
              std::string::npos);
}

// The whole of a working session: print to the console, wet gas with D and D/2 taps, each of
// the six amendments with a report after it, a next calculation with vena-contracta taps
// printed to PRN, then the end.
TEST(Session, EveryPathOfATypicalRunEndsWithStatusZero) {
    const Entered wet = {2, 2, 1000, 800, 1.293f, 60, 40, 1, 0.2f, 1, 0.018f, 1.4f, 1, 100, 6, 2500};
    const Entered vena = {1, 4, 500, 400, 1.2f, 0, 15, 2, 300, 1, 0.017f, 1.4f, 6, 80, 6, 1500};
    const std::string report_and_back = "\n1\n\n1\n";  // check PAUSE, continue, report PAUSE, amend
    std::string in = answers(wet, 2, "W-1\nJ-1\nWET\n") + report_and_back;
    in += "1\n1100\n900\n" + report_and_back;  // flows
    in += "2\n2000\n" + report_and_back;       // differential pressure
    in += "3\n110\n" + report_and_back;        // pipe bore
    in += "4\n2\n1500\n" + report_and_back;    // pressure unit and pressure
    in += "5\n7\n" + report_and_back;          // pipe material
    in += "6\n9\n\n1\n\n2\n";                  // plate material, report, next calculation
    in += answers(vena, 1, "V-2\nJ-2\nAIR\n") + "\n1\n\n3\n";
    const auto o = run_program(in);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    const std::string out = test::utf8(o.out);
    auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("適用範囲のチェック"), 8);
    EXPECT_EQ(count("*** 計算結果 ***"), 7) << "seven reports on the console";
    EXPECT_EQ(count("番号を選んで下さい。(1 ･･･ 6): "), 6);
    EXPECT_EQ(count("用紙をセットしてください"), 1);
    EXPECT_EQ(out.substr(out.size() - 28), "Stop - Program terminated.\r\n");
    // Each amendment shows in the report after it.
    for (const char* line : {"QMAX     1100.00", "DP       2000.00", "D20       110.00",
                                    "P1       1500.00      (mmH2O)", "SUS316(SUS316 SUS317 SUS347 etc.)",
                                    "TITAN(Titan etc.)"})
        EXPECT_NE(out.find(line), std::string::npos) << line;
    const std::string prn = test::utf8(o.prn);
    EXPECT_NE(prn.find("縮　流タップ"), std::string::npos);
    EXPECT_NE(prn.find("ＴＡＧ Ｎｏ：                V-2"), std::string::npos);
    EXPECT_EQ(prn.find("WET"), std::string::npos) << "only the second calculation was printed";
}

}  // namespace

// The amendment menu end to end: its box, refused answers that repeat only the prompt, the unit
// box, the catalogue, and the recalculation that follows.
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

using test::run_program;
using test::SameBytes;

namespace {

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Dry-gas worked example with corner taps up to the check screen's PAUSE, then item 3 of the
// next-processing menu.
const std::string kToAmend = test::worked_example_text({"2", "TAG", "JOB", "AIR"}, {"", "3"});

const std::string kMenu =
    "\x1b[2J\r\n\r\n****************************"
    "\r\n*                          *"
    "\r\n*  1 ･･ 最大流量･平均流量  *"
    "\r\n*  2 ･･ 最大差圧           *"
    "\r\n*  3 ･･ 管内径　　　　     *"
    "\r\n*  4 ･･ 流体の圧力単位     *"
    "\r\n*  5 ･･ 配管の材質　       *"
    "\r\n*  6 ･･ オリフィス材質     *"
    "\r\n*                          *"
    "\r\n****************************"
    "\r\n"
    "\r\n番号を選んで下さい。(1 ･･･ 6): ";
const std::string kMenuAgain = "番号を選んで下さい。(1 ･･･ 6): ";

// The amendment screen: from its clear screen to the clear screen of the check screen after it.
std::string amend_screen(const std::string& out) {
    const std::size_t from = out.find(test::sjis(kMenu));
    if (from == std::string::npos) return out;
    const std::size_t to = out.find("\x1b[2J", from + 4);
    return out.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

TEST(Amend, RefusedAnswersRepeatOnlyThePromptAndBothFlowsAreRead) {
    const auto o = run_program(kToAmend + "0\n7\n1\n0\n-5\n900\n0\n700\n");
    EXPECT_TRUE(SameBytes(amend_screen(o.out),
                          kMenu + kMenuAgain + kMenuAgain + "\r\n最大流量 Qmax.(m3/h): " +
                              "最大流量 Qmax.(m3/h): 最大流量 Qmax.(m3/h): " +
                              "\r\n平均流量 Qav. (m3/h): 平均流量 Qav. (m3/h): "));
}

TEST(Amend, SingleValueItems) {
    const auto dp = run_program(kToAmend + "2\n0\n2000\n");
    EXPECT_TRUE(SameBytes(amend_screen(dp.out), kMenu + "\r\n差圧(Delta-P) DP(mmH2O): " +
                                                    "差圧(Delta-P) DP(mmH2O): "));
    const auto bore = run_program(kToAmend + "3\n150\n");
    EXPECT_TRUE(SameBytes(amend_screen(bore.out), kMenu + "\r\n管内径 D(mm): "));
}

const std::string kUnitBox =
    "\r\n *********************"
    "\r\n *  1 ･･･ Kg/cm2 G   *"
    "\r\n *  2 ･･･ mmH2O      *"
    "\r\n *********************"
    "\r\n"
    "\r\n圧力単位( 1 ･･ 2)を選択： ";

TEST(Amend, PressureUnitAndPressureAreReadTogether) {
    // Unit 3 is refused; unit 1 and 1.5 Kg/cm2 then print as 1.50 (Kg/cm2-G) in the report.
    const auto o = run_program(kToAmend + "4\n3\n1\n1.5\n\n1\n\n3\n");
    EXPECT_TRUE(SameBytes(amend_screen(o.out), kMenu + kUnitBox + "圧力単位( 1 ･･ 2)を選択： " +
                                                   "\r\n流体の圧力 P(Kg/cm2 G): "));
    // ' ' 6X "流体の圧力" 19X "P1" 7X F7.2 6X "(Kg/cm2-G)"
    const std::string line =
        "\r\n" + blanks(6) + "流体の圧力" + blanks(19) + "P1" + blanks(7) + "   1.50" + blanks(6) + "(Kg/cm2-G)";
    EXPECT_NE(o.out.find(test::sjis(line)), std::string::npos);
    EXPECT_EQ(o.status, 0);

    // Unit 2 takes any pressure, a negative one included.
    const auto mm = run_program(kToAmend + "4\n2\n-20\n\n1\n\n3\n");
    EXPECT_TRUE(SameBytes(amend_screen(mm.out), kMenu + kUnitBox + "\r\n流体の圧力 P(mmH2O): "));
    // ' ' 6X "流体の圧力" 19X "P1" 5X F9.2 6X "(mmH2O)"
    const std::string mm_line =
        "\r\n" + blanks(6) + "流体の圧力" + blanks(19) + "P1" + blanks(5) + "   -20.00" + blanks(6) + "(mmH2O)";
    EXPECT_NE(mm.out.find(test::sjis(mm_line)), std::string::npos);
}


TEST(Amend, MaterialItemsShowTheCatalogueAndRepeatOnlyThePrompt) {
    const auto pipe = run_program(kToAmend + "5\n10\n6\n");
    const std::size_t at = pipe.out.find(test::sjis(kMenu));
    ASSERT_NE(at, std::string::npos);
    const std::string after = pipe.out.substr(at + test::sjis(kMenu).size());
    EXPECT_TRUE(SameBytes(after.substr(0, after.find("\x1b[2J", 4)),
                          test::kCatalogue + "\r\n配管の材質を選んで下さい：配管の材質を選んで下さい："));
    const auto plate = run_program(kToAmend + "6\n0\n9\n\n1\n\n3\n");
    EXPECT_NE(plate.out.find(test::sjis(test::kCatalogue + "\r\nオリフィスの材質を選んで下さい：" +
                                        "オリフィスの材質を選んで下さい：")),
              std::string::npos);
    EXPECT_NE(plate.out.find(test::sjis("\r\n" + blanks(6) + "オリフィス材質：" + blanks(13) +
                                        "TITAN(Titan etc.)")),
              std::string::npos)
        << "the next report names the new plate material";
}

TEST(Amend, ALetterEndsTheProgramWithoutTheEntryMessage) {
    const auto o = run_program(kToAmend + "1\nabc\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\r\nrun-time error F6103: READ(CON)\r\n- invalid REAL\r\n");
    EXPECT_EQ(o.out.find(test::sjis("入力エラーです")), std::string::npos);
}

TEST(Amend, FinalMenuItemOneLeadsToTheAmendmentAndTheRecalculation) {
    // Report, final menu 1, a new DP, then the check screen and the next-processing menu again.
    const auto o = run_program(kToAmend.substr(0, kToAmend.size() - 2) + "1\n\n1\n2\n2000\n\n1\n\n3\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find(test::sjis(kMenu + "\r\n差圧(Delta-P) DP(mmH2O): \x1b[2J")), std::string::npos);
    // ' ' 6X "差  圧" 23X "DP" 5X F9.2 6X "(mmH2O)"
    EXPECT_NE(o.out.find(test::sjis("\r\n" + blanks(6) + "差  圧" + blanks(23) + "DP" + blanks(5) +
                                    "  2000.00" + blanks(6) + "(mmH2O)")),
              std::string::npos);
    // ' ' 6X "製　番：" 21X A20
    EXPECT_NE(o.out.find(test::sjis("\r\n" + blanks(6) + "製　番：" + blanks(21) + "JOB" + blanks(17))),
              std::string::npos)
        << "the identification stays";
}

}  // namespace

// Condition entry end to end: every question of a dry and a wet gas, refused and unconvertible
// answers, on the built program with a scripted console.
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

using test::run_program;
using test::SameBytes;

namespace {

const std::string kIdent = "2\nTAG\nJOB\nAIR\n";
const std::string kEndOfFile = "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";

const std::string kGasQuestion = "\r\n流体の条件を選んで下さい。\r\n1...乾燥ガス　2...湿りガス: ";
// The tap-type box after a successful read (no line open): its '0' record gives one CR LF.
const std::string kTapQuestion =
    "\r\n ****************************"
    "\r\n *  1 ･･･ コ－ナ－タップ    *"
    "\r\n *  2 ･･･ Ｄ・Ｄ／２タップ  *"
    "\r\n *  3 ･･･ フランジタップ    *"
    "\r\n *  4 ･･･ 縮　流　タップ    *"
    "\r\n ****************************"
    "\r\n"
    "\r\nタップの種類を選んで下さい：";


// After a successful read the line is closed, so an empty line and a prompt give one CR LF.
std::string q(const std::string& prompt) { return "\r\n" + prompt; }
const std::string kError = "\r\n入力エラーです";

// The output of the entry: from its first question to the differential-pressure prompt.
std::string entry_output(const std::string& out) {
    const std::size_t from = out.find(test::sjis("\r\n流体の条件"));
    if (from == std::string::npos) return out;
    const std::string last = test::sjis("差圧(Delta-P) DP(mmH2O): ");
    const std::size_t to = out.find(last, from);
    return out.substr(from, to == std::string::npos ? std::string::npos : to + last.size() - from);
}

std::string rest_of_entry() {
    return q("流体の温度 T(DEG-C): ") + q("圧力単位( 1...Kg/cm2G  2...mmH20 ): ") +
           q("流体の圧力 P(mmH2O): ") + q("流体の圧縮係数(K): ") + q("流体の粘度ν(cP): ") +
           q("比熱比κ(KAPPA): ") + test::kCatalogue + "\r\n" + q("配管の材質を選択： ") +
           q("管内径 D(mm): ") + test::kCatalogue + "\r\n" + q("オリフィスの材質を選択： ") +
           q("差圧(Delta-P) DP(mmH2O): ");
}

TEST(ConditionEntry, DryGasAsksEveryQuestionButTheHumidity) {
    const auto o =
        run_program(kIdent + test::worked_example_text());
    EXPECT_TRUE(SameBytes(entry_output(o.out),
                          kGasQuestion + kTapQuestion + q("最大流量 Qmax.(Nm3/h): ") +
                              q("平均流量 Qave.(Nm3/h): ") +
                              q("流体密度(γN)(0 deg 1 atm)(Kg/m3): ") + rest_of_entry()));
    EXPECT_EQ(o.err, kEndOfFile) << "the check screen's PAUSE finds the end of input";
}

TEST(ConditionEntry, WetGasAsksTheHumidityAfterTheDensityAndRefusesANegativeOne) {
    const auto o = run_program(kIdent +
                               "2\n2\n1000\n800\n1.293\n-1\n0\n20\n2\n1000\n1\n0.018\n1.4\n1\n100\n1\n2500\n");
    EXPECT_TRUE(SameBytes(entry_output(o.out),
                          kGasQuestion + kTapQuestion + q("最大流量 Qmax.(Nm3/h): ") +
                              q("平均流量 Qave.(Nm3/h): ") +
                              q("流体密度(γN)(0 deg 1 atm)(Kg/m3): ") +
                              q("流体の相対湿度 φ(%): ") + q("流体の相対湿度 φ(%): ") +
                              rest_of_entry()));
}

TEST(ConditionEntry, RefusedAndUnconvertibleAnswersRepeatTheirQuestion) {
    // Gas 3 then x; tap 5 then a letter; QMAX 0, letters, empty; a pressure unit letter; pipe
    // material 10; then the rest.
    const auto o = run_program(kIdent +
                               "3\nx\n1\n5\nb\n1\n0\nabc\n\n1000\n800\n1.293\n\nz\n2\n1000\n1\n"
                               "0.018\n1.4\n10\n1\n100\n1\n2500\n");
    // A failed read leaves the line open: the empty line before the next question shows.
    EXPECT_TRUE(SameBytes(
        entry_output(o.out),
        kGasQuestion + kGasQuestion + kError + "\r\n" + kGasQuestion +  //
            kTapQuestion + kTapQuestion + kError + "\r\n" + kTapQuestion +            //
            q("最大流量 Qmax.(Nm3/h): ") + q("最大流量 Qmax.(Nm3/h): ") + kError + "\r\n" +
            q("最大流量 Qmax.(Nm3/h): ") + q("最大流量 Qmax.(Nm3/h): ") +
            q("平均流量 Qave.(Nm3/h): ") + q("流体密度(γN)(0 deg 1 atm)(Kg/m3): ") +
            q("流体の温度 T(DEG-C): ") + q("圧力単位( 1...Kg/cm2G  2...mmH20 ): ") + kError +
            "\r\n" + q("圧力単位( 1...Kg/cm2G  2...mmH20 ): ") + q("流体の圧力 P(mmH2O): ") +
            q("流体の圧縮係数(K): ") + q("流体の粘度ν(cP): ") + q("比熱比κ(KAPPA): ") +
            test::kCatalogue + "\r\n" + q("配管の材質を選択： ") + q("配管の材質を選択： ") +
            q("管内径 D(mm): ") + test::kCatalogue + "\r\n" + q("オリフィスの材質を選択： ") +
            q("差圧(Delta-P) DP(mmH2O): ")));
}

TEST(ConditionEntry, TheEndOfInputDuringTheEntryIsTheEndOfFileReport) {
    const auto o = run_program(kIdent + "1\n1\n1000\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, kEndOfFile);
    EXPECT_TRUE(SameBytes(entry_output(o.out), kGasQuestion + kTapQuestion +
                                                   q("最大流量 Qmax.(Nm3/h): ") +
                                                   q("平均流量 Qave.(Nm3/h): ") + "\r\n"));
}

}  // namespace

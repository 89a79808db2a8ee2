// ISO 5167-2:2003 beside the legacy result: the conversion of the legacy conditions to SI, the
// screen of its block after the check screen and the columns of the batch form.
#include <algorithm>
#include <cmath>

#include "calc/calc.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

// The worked example, converted by hand: p1 = (1000 + 10332) x 9.80665 = 111128.9578 Pa,
// DP = 2500 x 9.80665 = 24516.625 Pa, qm = 1000 x 1.293 / 3600 = 0.3591667 kg/s (dry gas),
// mu = 0.018 cP = 1.8E-5 Pa s, D = 0.1 m. The bores of tests/data/iso5167-2003/bores.csv rows 1
// to 3 take 101325 Pa for the atmosphere (p1 111131.65 Pa) and rho1 = 1.32138989; the legacy
// conversion's p1 is 2.7 Pa lower and its rho1 = GAMMA1 = 1.3213930, so its beta differs from
// theirs in the sixth digit only.
TEST(Iso2003Beside, TheWorkedExampleThroughTheLegacyConversion) {
    struct Row {
        std::int32_t itap;
        double beta;  // bores.csv
    };
    const Row rows[] = {{1, 0.548778712540030}, {3, 0.548871381143065}, {2, 0.548727853889865}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.itap);
        State s = test::worked_example(r.itap);
        calc::calculate(s);
        const calc::Iso2003Beside iso = calc::iso2003_beside(s);
        ASSERT_TRUE(iso.covered);
        EXPECT_NEAR(iso.conditions.p1, 111128.9578, 1e-6);
        EXPECT_EQ(iso.conditions.dp, 24516.625);
        EXPECT_NEAR(iso.conditions.qm, 0.35916666666, 1e-8) << "GAMMAN is the float 1.293f";
        // GAMMA1 of the worked example, 0x1.5246dp+0 = 1.3213930 (its report prints 1.3214).
        EXPECT_EQ(iso.conditions.rho1, static_cast<double>(0x1.5246dp+0f));
        EXPECT_NEAR(iso.conditions.mu, 1.8e-5, 1e-12);
        EXPECT_EQ(iso.conditions.D, 0.1);
        ASSERT_EQ(iso.bore.no_bore, calc::iso2003::NoBore::none);
        EXPECT_NEAR(iso.bore.beta, r.beta, 5e-6);
        EXPECT_NEAR(iso.dt, r.beta * 100, 5e-4) << "dt = beta D, D = 100 mm";
        EXPECT_EQ(iso.d20, iso.dt) << "at 20 deg C the plate does not expand";
        EXPECT_EQ(iso.unmet, 0u);
    }
    State vc = test::worked_example(Tap::vena_contracta);
    calc::calculate(vc);
    EXPECT_FALSE(calc::iso2003_beside(vc).covered);
}

// Far from 20 deg C, with a pipe and a plate of other materials: the ISO bore is taken to 20 deg C
// with the plate's coefficient. At 300 deg C SUS316 (7) has 1.62E-5 /deg C (its row at 315 deg C)
// and SS41P (1) 1.299E-5: d20 = dt / (1 + 1.62E-5 x 280) = dt / 1.004536, where the pipe's
// coefficient would give dt / 1.0036372.
TEST(Iso2003Beside, TheBoreAt20DegCTakesThePlatesExpansion) {
    State s = test::worked_example(Tap::flange);
    s.T1 = 300;
    s.IMATP = 1;
    s.IMATO = 7;
    calc::vapour_step(s);
    calc::calculate(s);
    const calc::Iso2003Beside iso = calc::iso2003_beside(s);
    ASSERT_EQ(iso.bore.no_bore, calc::iso2003::NoBore::none);
    EXPECT_NEAR(iso.d20, iso.dt / 1.004536, 1e-9 * iso.dt)
        << "BORE_20_2003 at 300 deg C, plate SUS316, pipe SS41P: " << iso.dt / 1.004536
        << " expected, " << iso.d20 << " got";
}

const std::vector<std::string> kSession = test::worked_example_answers({"2", "FT-1", "J", "AIR"}, {"", "3"});

const std::string kBlock =
    "\r\n      *** ISO 5167-2:2003 による計算（最大流量時） ***"
    "\r\n      絞り径（使用状態）           dt         54.8779    (mm)"
    "\r\n      絞り径（20 DEG-C）           d20        54.8779    (mm)"
    "\r\n      絞り直径比                   BETA        0.548779"
    "\r\n      流出係数（Ｃ）               C           0.606639"
    "\r\n      流体の膨張補正係数           EPS         0.937722"
    "\r\n      旧規格との差（20 DEG-C）     d20         0.2150    (mm)"
    "\r\n      旧規格との差（比率）         d20         0.3933    (%)";
// The flow's uncertainty from C and EPS alone at beta 0.548779: U_C 0.5 (0.2 <= beta <= 0.6,
// D 100 mm, Re_D above 10000), U_EPS = 3.5 x 2500 / (1.4 x 11332) = 0.55153, U_QM =
// sqrt(0.25 + 0.30419) = 0.74444.
const std::string kUncertaintyLine = "\r\n      流量の不確かさ（Ｃ・EPS）    U_QM        0.744     (%)  拡張 k=2、約95 %";
const std::string kPause = "\r\nPause - Please enter a blank line (to continue) or a DOS command.\r\n";

// With --iso2003 the block is a screen of its own after the check screen's PAUSE: cleared, the
// block and its empty line, a PAUSE of its own (which takes one more answer line). Without the
// screen, the session is byte for byte the one without the option.
TEST(Iso2003Beside, TheBlockHasAScreenOfItsOwnOnRequestOnly) {
    std::vector<std::string> answers = kSession;
    const test::Outcome without = test::run_program(test::joined(answers));
    answers.insert(answers.end() - 1, "");  // the block's PAUSE
    const struct {
        std::vector<std::string> args;
        std::string block;
    } cases[] = {
        {{"--iso2003"}, kBlock},
        {{"--iso2003", "--uncertainty"}, kBlock + kUncertaintyLine},
    };
    for (const auto& c : cases) {
        test::Spawn s;
        s.args = c.args;
        const test::Outcome with = test::run_program(test::joined(answers), s);
        const std::string screen = test::sjis("\x1b[2J" + c.block + "\r\n" + kPause + "\r\n");
        const std::size_t at = with.out.find(screen);
        ASSERT_NE(at, std::string::npos) << test::utf8(with.out);
        EXPECT_EQ(with.out.substr(at - 12, 12), "command.\r\n\r\n");  // the check screen's PAUSE
        EXPECT_EQ(std::string(with.out).erase(at, screen.size()), without.out);
    }
}

// The longest 2003 screen: no limit of use met, and so no uncertainty stated
// (a 30 mm pipe, a tiny flow), stays within 24 lines of an 80x25 terminal.
TEST(Iso2003Beside, TheBlocksScreenNeverPassesTwentyFourLines) {
    std::vector<std::string> answers = kSession;
    answers[6] = "0.5";    // QMAX
    answers[7] = "0.4";    // QAV
    answers[16] = "30";    // D20
    answers[18] = "3000";  // DP
    answers.insert(answers.end() - 1, "");
    test::Spawn s;
    s.args = {"--iso2003", "--uncertainty"};
    const std::string out = test::utf8(test::run_program(test::joined(answers), s).out);
    const std::size_t from = out.find("\x1b[2J\r\n      *** ISO 5167-2:2003");
    ASSERT_NE(from, std::string::npos) << out;
    const std::size_t to = out.find("command.\r\n", from);
    const std::string screen = out.substr(from, to - from);
    EXPECT_NE(screen.find("不確かさはありません"), std::string::npos) << screen;
    EXPECT_NE(screen.find("レイノルズ数 ReD が下限未満です"), std::string::npos) << screen;
    // The lines from the clear screen to the PAUSE line, both counted.
    EXPECT_LE(std::count(screen.begin(), screen.end(), '\n') + 1, 24) << screen;
}

TEST(Iso2003Beside, BatchColumns) {
    const std::string csv =
        "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n"
        "FT-1,J,AIR," + test::worked_example_cells() + "\n"
        "FT-2,J,AIR,1,4,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n"
        "FT-3,J,AIR,1,1,0,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n"
        "FT-4,J,AIR,1,2,60000,50000,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n";
    test::Spawn s;
    s.args = {"--batch", "-", "--iso2003"};
    const test::Outcome o = test::run_program(csv, s);
    EXPECT_NE(o.out.find(",CHECK,BETA_2003,BORE_T_2003,BORE_20_2003,C_2003,EPS_2003,DELTA_BORE_20_MM,"
                         "DELTA_BORE_20_PCT,CHECK_2003\n"),
              std::string::npos);
    EXPECT_NE(o.out.find(",0.548779,54.8779,54.8779,0.606639,0.937722,0.2150,0.3933,\n"), std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find(",,,,,,,,縮流タップは ISO 5167-2:2003 の対象外です\n"), std::string::npos);
    EXPECT_NE(o.out.find(",,,,,,,,not computed\n"), std::string::npos);
    // A flow that no bore passes keeps its legacy results, with the reason.
    EXPECT_NE(o.out.find(",ok,"), std::string::npos);
    EXPECT_NE(o.out.find(",,,,,,,,BETA 0.01～0.99 に解がなく、絞り径はありません\n"), std::string::npos) << o.out;
}

}  // namespace

// Flow-coefficient correlations, the fixed-count bore solver and the derived results.
#include <cmath>
#include <functional>
#include <string>

#include "calc/calc.hpp"
#include "calc/correlations.hpp"
#include "numeric/numeric.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

using test::worked_example;

// True when v shows `expected` to its three significant digits.
::testing::AssertionResult ThreeDigits(float v, double expected) {
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 2);
    if (std::lround(v / unit) == std::lround(expected / unit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << v << " does not show " << expected;
}

// Distance of two floats in units in the last place.
long ulps(float a, float b) { return std::lround(std::fabs(a - b) / (std::nextafter(b, INFINITY) - b)); }

struct WorkedRow {
    std::int32_t itap;
    double C, ALPHA, EPS, BETA, dt, PL;
};

TEST(WorkedExample, EveryTapTypeGivesTheTabulatedResults) {
    const WorkedRow rows[] = {
        {1, 0.605, 0.631, 0.953, 0.547, 54.7, 1.71e3},
        {2, 0.606, 0.632, 0.956, 0.545, 54.5, 1.71e3},
        {3, 0.606, 0.632, 0.956, 0.545, 54.5, 1.71e3},
        {4, 0.6, 0.634, 0.956, 0.545, 54.5, 1.71e3},
    };
    for (const WorkedRow& r : rows) {
        SCOPED_TRACE("ITAP " + std::to_string(r.itap));
        State s = worked_example(r.itap);
        calc::calculate(s);
        calc::report_discharge_coefficient(s);
        calc::check_flow(s);

        EXPECT_TRUE(ThreeDigits(s.GAMMA1, 1.32));
        EXPECT_TRUE(ThreeDigits(s.EAB2, 0.180));
        // Re = 354 W / (Dt mu): 354 x 1000 x 1.293 / (100 x 0.018) = 254290, and at 800 Nm3/h
        // 203432, cut to 203430.
        EXPECT_EQ(s.REDMX, 254290.0f);
        EXPECT_EQ(s.REDAV, 203430.0f);

        if (r.itap == 4) EXPECT_EQ(s.C, 0.6f);
        else EXPECT_TRUE(ThreeDigits(s.C, r.C));
        EXPECT_TRUE(ThreeDigits(s.ALPHA, r.ALPHA));
        EXPECT_TRUE(ThreeDigits(s.EPS, r.EPS));
        EXPECT_TRUE(ThreeDigits(s.BETA, r.BETA));
        EXPECT_TRUE(ThreeDigits(s.dt, r.dt));
        EXPECT_TRUE(ThreeDigits(s.PL, r.PL));

        EXPECT_LE(ulps(s.Qcal, 1000.0f), 4) << s.Qcal;

        // At 20 deg C there is no thermal expansion.
        EXPECT_EQ(s.Dt, 100.0f);
        EXPECT_EQ(s.d20, s.dt);
        EXPECT_EQ(s.E1, 1.0f);
        EXPECT_EQ(s.E2, 1.0f);

        if (r.itap == 2) {
            EXPECT_EQ(s.XU, 100.0f);
            EXPECT_EQ(s.XD, 50.0f);
        }
        if (r.itap == 4) {
            EXPECT_EQ(s.XU, 100.0f);
            EXPECT_TRUE(ThreeDigits(s.XD, 59.4));
        }
    }
}

// Every result the calculation writes, for bitwise comparison.
std::vector<float> results(const State& s) {
    return {s.GDRY, s.GAMMA1, s.Dt, s.EAB2, s.RQ, s.REDMX, s.REDAV, s.C, s.EA, s.ALPHA,
            s.EPS, s.AB2, s.BETA2, s.BETA, s.dt, s.d20, s.XDF, s.PL, s.E1, s.E2};
}

TEST(Solver, SameConditionsGiveBitIdenticalResultsWhateverCameBefore) {
    for (std::int32_t itap = 1; itap <= 4; ++itap) {
        SCOPED_TRACE("ITAP " + std::to_string(itap));
        State fresh = worked_example(itap);
        calc::calculate(fresh);
        State again = fresh;
        calc::calculate(again);
        EXPECT_EQ(results(again), results(fresh));

        // A state left by other conditions and another tap type: nothing of it enters.
        State used = worked_example(itap == 4 ? 1 : 4);
        used.DP = 900;
        used.QAV = 300;
        calc::calculate(used);
        used.DP = fresh.DP;
        used.QAV = fresh.QAV;
        used.ITAP = itap;
        if (itap == 4) {  // VCCAL leaves C and EA as they were
            used.C = fresh.C;
            used.EA = fresh.EA;
        } else {  // only tap type 4 computes XDF
            used.XDF = fresh.XDF;
        }
        calc::calculate(used);
        EXPECT_EQ(results(used), results(fresh));
    }
}

TEST(Solver, TapPositionsAndTheVenaContractaCoefficientKeepEarlierValues) {
    State s = worked_example(2);
    calc::calculate(s);
    for (std::int32_t itap : {1, 3}) {
        s.ITAP = itap;
        calc::calculate(s);
        EXPECT_EQ(s.XU, 100.0f) << itap;
        EXPECT_EQ(s.XD, 50.0f) << itap;
        const float c = s.C;
        calc::report_discharge_coefficient(s);
        EXPECT_EQ(s.C, c) << "the report keeps the discharge coefficient of ITAP " << itap;
    }
    s.ITAP = 4;
    s.C = 0.123f;
    calc::calculate(s);
    EXPECT_EQ(s.C, 0.123f);
    calc::report_discharge_coefficient(s);
    EXPECT_EQ(s.C, 0.6f);
}

// EAB2 evaluated in extended precision from the stored operands. At 20 deg C Dt = D20, and
// GDRY = GAMMA1 = 0x1.5246dp+0 (1.3213930), s1 = sqrt(GAMMA1) = 0x1.2646dap+0 stored. The formula
// evaluated exactly (Python's fractions and 60-digit decimals) and rounded once gives
// 0x1.e6cd62p-5; evaluated in double it stores 0x1.e6cd64p-5, in float 0x1.e6cd66p-5.
TEST(Solver, RequiredProductIsEvaluatedInExtendedPrecision) {
    State s = worked_example(2);
    s.DP = 2207.375f;
    s.QMAX = 1506.875f;
    s.QAV = 1200;
    s.D20 = 220.1875f;
    calc::calculate(s);
    ASSERT_EQ(s.GDRY, 0x1.5246dp+0f);
    EXPECT_EQ(s.EAB2, 0x1.e6cd62p-5f) << std::hexfloat << s.EAB2;
}

TEST(Solver, ReynoldsNumbersAreTruncatedToMultiplesOfTen) {
    State s = worked_example(1);
    s.P = 0;
    s.QMAX = 0.13725f;  // a raw REDMX of 34.9
    s.QAV = 0.0785f;    // a raw REDAV of 19.96, which rounding would make 20
    // Dry gas, so GAMMA1 / GDRY = 1: Re = 354 q 1.293 / (100 x 0.018) = 254.2933 q, which is
    // 34.90 at q = 0.13725 and 19.96 at q = 0.0785.
    calc::calculate(s);
    EXPECT_EQ(s.REDMX, 30.0f);
    EXPECT_EQ(s.REDAV, 10.0f);
}

// The discharge coefficient at one set of powers, by tap geometry: corner taps have no tap
// terms; flange taps take CK = 0.039 up to a bore of 58.62 mm and 0.09 x 25.4 / Dt above it.
struct GeometryCase {
    std::int32_t itap;
    float Dt;
    float L2;
    long double CK;
    double C;  // by hand, from the powers below
};

TEST(Correlations, TapGeometryAndTheDischargeCoefficient) {
    // The floats 58.62 and its neighbours. L1 = L2 = 25.4 / Dt, the floats nearest the quotients
    // of the float 25.4 by them, and CK = 0.09 L1 the exact product of the float 0.09 by L1
    // (Python's fractions).
    const float bound = 0x1.d4f5c2p+5f, above = 0x1.d4f5c4p+5f, below = 0x1.d4f5cp+5f;
    const float L_at = 0x1.bbb2cap-2f, L_above = 0x1.bbb2c8p-2f, L_below = 0x1.bbb2ccp-2f;
    const float L_100 = 0x1.041894p-2f;            // 0.254
    const long double CK_above = 0x1.3f767c5a186p-5L;  // 0.0389969
    const long double CK_100 = 0x1.7689cbdaf8ep-6L;    // 0.02286
    // With beta^3 0.16, beta^4 0.09, beta^8 0.0081, beta^2.5 0.22, beta^2.1 0.28 and
    // (1E6/Re)^0.75 3.3, the terms without tap distance sum to
    // 0.5959 + 0.0312 x 0.28 - 0.184 x 0.0081 + 0.0029 x 0.22 x 3.3 = 0.605251. D and D/2 taps add
    // 0.039 x 0.09 / 0.91 - 0.0337 x 0.47 x 0.16 = 0.0013229, flange taps on 100 mm
    // 0.02286 x 0.09 / 0.91 - 0.0337 x 0.254 x 0.16 = 0.00089131; at 58.62 mm, with
    // L2 = 0.433299, 0.039 x 0.09 / 0.91 - 0.0337 x 0.433299 x 0.16 = 0.0015208, and just above
    // it, with CK = 0.09 x 0.433299 = 0.0389969, 0.0015205.
    const GeometryCase cases[] = {
        {1, 100.0f, 0.0f, 0.0L, 0.605251},
        {2, 100.0f, 0.47f, 0.039f, 0.6065739},
        {2, 40.0f, 0.47f, 0.039f, 0.6065739},
        {3, bound, L_at, 0.039f, 0.6067717},
        {3, below, L_below, 0.039f, 0.6067717},
        {3, above, L_above, CK_above, 0.6067715},
        {3, 100.0f, L_100, CK_100, 0.6061423},
    };
    const calc::Powers b{0.16f, 0.09f, 0.0081f, 0.22f, 0.28f};
    const float r75 = 3.3f;
    const long double w = 1 - static_cast<long double>(b.beta4);
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE("ITAP " + std::to_string(c.itap) + " Dt " + std::to_string(c.Dt));
        numeric::begin();
        const calc::TapGeometry g = calc::tap_geometry(c.itap, c.Dt);
        EXPECT_EQ(g.L2, c.L2);
        EXPECT_EQ(g.CK, c.CK);
        EXPECT_NEAR(calc::discharge_coefficient(b, r75, w, g), c.C, 2e-7);
    }
    // Above the bound CK continues the 0.039 of the smaller bores (58.62 is 25.4 / (0.039 / 0.09)
    // = 58.615 rounded, hence the small step from 0.039 to 0.0389969).
}

TEST(Correlations, FlangeTapsOneInchFromThePlateOfA54mmPipeAreDandDOver2Taps) {
    // The float nearest 25.4 / 0.47 = 54.042553; 25.4 / Dt rounds to the float 0.47 there, and
    // the bore is below 58.62 mm: same L2, same CK, same expansion form, so the whole solution is
    // the same.
    const float Dt = 0x1.b05726p+5f;
    numeric::begin();
    ASSERT_EQ(calc::tap_geometry(Tap::flange, Dt).L2, 0.47f);
    State d = worked_example(2);
    d.D20 = Dt;
    d.QMAX = 300;
    d.QAV = 250;
    State f = d;
    f.ITAP = 3;
    calc::calculate(d);
    calc::calculate(f);
    EXPECT_EQ(results(f), results(d));
}

TEST(Solver, CheckFlowOfAWetGasCountsOnlyItsDryPart) {
    State s = worked_example(2);
    s.IGAS = 2;
    s.PHAI = 80;
    s.T1 = 40;
    calc::vapour_step(s);
    calc::calculate(s);
    calc::check_flow(s);
    EXPECT_LE(ulps(s.Qcal, s.QMAX), 4) << s.Qcal;
    // The dry-gas form gives the whole mass flow, vapour included, 1000 GAMMA1 / GDRY. By the
    // steam tables saturated vapour at 40 deg C has 7.3851 kPa = 753.07 Kg/m2 and 19.515 m3/kg:
    // GDRY = (1000 + 10332 - 0.8 x 753.07) 1.293 x 273.15 / (313.15 x 10332) = 1.171235,
    // GAMMA1 = 0.8 / 19.515 + 1.171235 = 1.212229, and 1000 x 1.212229 / 1.171235 = 1035.00.
    s.IGAS = 1;
    calc::check_flow(s);
    EXPECT_NEAR(s.Qcal, 1035.0, 0.1);
}

struct TapCase {
    float beta;
    float xdf;
};

// The ends of the table give its values (0.84 at 0.10, 0.28 at 0.85); between points and beyond
// the ends by hand, on the segments 0.10 -> 0.84, 0.15 -> 0.82 (slope -0.4), 0.75 -> 0.40,
// 0.80 -> 0.34 (slope -1.2) and 0.80 -> 0.34, 0.85 -> 0.28 (slope -1.2).
TEST(Correlations, VenaContractaTapDistance) {
    numeric::begin();
    const TapCase cases[] = {
        {0.10f, 0.84f},  {0.85f, 0.28f}, {0.125f, 0.83f}, {0.05f, 0.86f}, {0.0f, 0.88f},
        {0.775f, 0.37f}, {0.90f, 0.22f}, {0.95f, 0.16f},  {1.0f, 0.10f},
    };
    for (const TapCase& c : cases) {
        float xdf = -1;
        calc::VCTAP(c.beta, xdf);
        EXPECT_NEAR(xdf, c.xdf, 1e-6f) << c.beta;
    }
}

// ---- Failures end the program with the report of the first failing step.

struct FailureCase {
    const char* what;
    std::function<void(State&)> conditions;
    int status;
    const char* report;
};

TEST(Failures, EndTheProgramWithTheirReports) {
    const FailureCase cases[] = {
        {"REDAV below 10, corner taps", [](State& s) { s.QAV = 0.03f; }, 131,
         "M6103: MATH\r\n- floating-point error: divide by 0"},
        {"REDAV below 10, vena-contracta taps", [](State& s) { s.ITAP = 4; s.QAV = 0.03f; }, 131,
         "M6103: MATH\r\n- floating-point error: divide by 0"},
        // The vapour pressure at 100 deg C exceeds one atmosphere: GDRY < 0, a negative ratio.
        {"saturated wet gas at 100 deg C",
         [](State& s) {
             s.IGAS = 2;
             s.PHAI = 100;
             s.T1 = 100;
             s.P = 0;
             calc::vapour_step(s);
         },
         1, "M6201: MATH\r\n- sqrt: DOMAIN error"},
        {"absolute pressure below zero", [](State& s) { s.P = -20000; }, 1,
         "M6201: MATH\r\n- sqrt: DOMAIN error"},
        // TAU rounds to 1: form A takes the logarithm of 1 - 1.
        {"corner taps at a vanishing differential",
         [](State& s) {
             s.DP = 0.0001f;
             s.QMAX = 0.2f;
             s.QAV = 0.16f;
         },
         1, "M6202: MATH\r\n- log: SING error"},
        // EAB2 overflows the float; invalid operations follow, the overflow is reported.
        {"EAB2 too large for a float",
         [](State& s) {
             s.QMAX = 1e38f;
             s.QAV = 1e38f;
             s.D20 = 1;
             s.DP = 1;
         },
         132, "M6104: MATH\r\n- floating-point error: overflow"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        State s = worked_example(1);
        c.conditions(s);
        s.EAB2 = -7;
        s.RQ = -7;
        auto o = test::run_in_process("", [&](textio::Io&) { calc::calculate(s); });
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, std::string("\r\nrun-time error ") + c.report + "\r\n");
        EXPECT_EQ(o.out, "");
        if (c.status == 132) {
            EXPECT_EQ(s.EAB2, -7.0f) << "nothing is stored by the failing step";
            EXPECT_EQ(s.RQ, -7.0f) << "the steps after it do not run";
        }
    }
}

}  // namespace

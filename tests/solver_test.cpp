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

        // The last pass leaves the corrected ratio: EPS ALPHA BETA2 reproduces EAB2.
        EXPECT_NEAR(static_cast<double>(s.EPS) * s.ALPHA * s.BETA2, s.EAB2, 1e-6 * s.EAB2);
        EXPECT_EQ(s.BETA2, static_cast<float>(static_cast<long double>(s.AB2) / s.ALPHA));
        EXPECT_LE(ulps(s.Qcal, 1000.0f), 4) << s.Qcal;

        // At 20 deg C there is no thermal expansion.
        EXPECT_EQ(s.Dt, s.D20);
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

// EAB2 evaluated in extended precision from the stored operands; at these conditions double
// and float evaluations of the same formula store other bits.
TEST(Solver, RequiredProductIsEvaluatedInExtendedPrecision) {
    State s = worked_example(2);
    s.DP = 2207.375f;
    s.QMAX = 1506.875f;
    s.QAV = 1200;
    s.D20 = 220.1875f;
    calc::calculate(s);

    auto eab2 = [&](auto zero) {
        using T = decltype(zero);
        const float s1 = static_cast<float>(std::sqrt(T(s.GAMMA1)));
        return static_cast<float>(((T(s.QMAX) * T(s.GAMMAN)) * T(s1)) /
                                  ((((std::sqrt(T(s.DP)) * T(s.Dt)) * T(s.Dt)) * T(s.GDRY)) *
                                   T(0.012522f)));
    };
    const float extended = eab2(0.0L);
    ASSERT_NE(extended, eab2(0.0)) << "double would give the same bits here";
    ASSERT_NE(extended, eab2(0.0f)) << "float would give the same bits here";
    EXPECT_EQ(s.EAB2, extended);
    EXPECT_EQ(s.EAB2, 0x1.e6cd62p-5f);
}

TEST(Solver, ReynoldsNumbersAreTruncatedToMultiplesOfTen) {
    State s = worked_example(1);
    s.P = 0;
    s.QMAX = 0.13725f;  // a raw REDMX of 34.9
    s.QAV = 0.0785f;    // a raw REDAV of 19.96, which rounding would make 20
    calc::calculate(s);
    const long double mass = static_cast<long double>(s.GAMMAN) * s.GAMMA1 * 354;
    const long double bore = (static_cast<long double>(s.Dt) * s.IITA) * s.GDRY;
    ASSERT_NEAR(static_cast<float>((s.QMAX * mass) / bore), 34.9f, 0.05f);
    ASSERT_NEAR(static_cast<float>((s.QAV * mass) / bore), 19.96f, 0.01f);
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
    const float bound = 58.62f;
    const float above = std::nextafter(bound, 100.0f);
    const float below = std::nextafter(bound, 0.0f);
    const float L_at = static_cast<float>(25.4f / static_cast<long double>(bound));
    const float L_above = static_cast<float>(25.4f / static_cast<long double>(above));
    const float L_below = static_cast<float>(25.4f / static_cast<long double>(below));
    const float L_100 = static_cast<float>(25.4f / 100.0L);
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
        {3, above, L_above, 0.09f * static_cast<long double>(L_above), 0.6067715},
        {3, 100.0f, L_100, 0.09f * static_cast<long double>(L_100), 0.6061423},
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
    // = 58.615 rounded, hence the small step).
    EXPECT_LT(0.09f * static_cast<long double>(L_above), 0.039L);
    EXPECT_NEAR(static_cast<double>(0.09f * static_cast<long double>(L_above)), 0.039, 5e-6);
}

TEST(Correlations, FlangeTapsOneInchFromThePlateOfA54mmPipeAreDandDOver2Taps) {
    // 25.4 / Dt rounds to 0.47 here, and the bore is below 58.62 mm: same L2, same CK, same
    // expansion form, so the whole solution is the same.
    const float Dt = static_cast<float>(25.4L / 0.47L);
    ASSERT_EQ(static_cast<float>(25.4f / static_cast<long double>(Dt)), 0.47f);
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
    // The dry-gas form gives the whole mass flow, vapour included.
    s.IGAS = 1;
    calc::check_flow(s);
    EXPECT_NEAR(s.Qcal, 1000.0 * s.GAMMA1 / s.GDRY, 1e-3);
}

struct TapCase {
    float beta;
    float xdf;
};

TEST(Correlations, VenaContractaTapDistance) {
    const float betas[] = {0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f, 0.45f,
                           0.50f, 0.55f, 0.60f, 0.65f, 0.70f, 0.75f, 0.80f, 0.85f};
    const float xdfs[] = {0.84f, 0.82f, 0.80f, 0.78f, 0.76f, 0.73f, 0.70f, 0.67f,
                          0.63f, 0.59f, 0.55f, 0.50f, 0.45f, 0.40f, 0.34f, 0.28f};
    numeric::begin();
    for (int i = 0; i < 16; ++i) {
        float xdf = -1;
        calc::VCTAP(betas[i], xdf);
        EXPECT_EQ(xdf, xdfs[i]) << "a tabulated BETA gives its value: " << betas[i];
    }
    // Between points, and the first and last segments extended beyond the table.
    const TapCase between[] = {
        {0.125f, 0.83f}, {0.05f, 0.86f}, {0.0f, 0.88f}, {0.775f, 0.37f},
        {0.90f, 0.22f},  {0.95f, 0.16f}, {1.0f, 0.10f},
    };
    for (const TapCase& c : between) {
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

// Rating a given plate by the legacy correlations: the conditions as the sizing forms them, the
// three ratings of every row of tests/data/ratings-1991 (50-digit reference values), the flow
// equation at each solution, a converged bore rated back, and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <string>
#include <vector>

#include "calc/calc.hpp"
#include "calc/correlations.hpp"
#include "calc/rating.hpp"
#include "state/state.hpp"
#include "tests/table.hpp"
#include "textio/fields.hpp"

namespace {

namespace rating = calc::rating;
using test::TableRow;

::testing::AssertionResult Relative(long double actual, long double expected, long double tol) {
    const long double rel = std::fabs(actual - expected) / std::fabs(expected);
    if (rel <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(20) << actual << " against " << expected
                                         << ", relative " << rel << " > " << tol;
}

std::vector<TableRow> table() { return test::read_table("ratings-1991/ratings.csv"); }

// A typed number as F10.0 stores it; an empty field reads as 0.
float typed(const TableRow& r, const std::string& column) {
    float v = 0;
    EXPECT_EQ(textio::parse_real(r.text(column), 10, v), textio::Conv::ok) << column;
    return v;
}

std::int32_t code(const TableRow& r, const std::string& column) {
    std::int32_t v = 0;
    EXPECT_EQ(textio::parse_integer(r.text(column), 10, v), textio::Conv::ok) << column;
    return v;
}

// The state of the row as the program holds it before it calculates.
State state_of(const TableRow& r) {
    State s;
    s.IGAS = code(r, "IGAS");
    s.ITAP = code(r, "ITAP");
    s.IPUNIT = code(r, "IPUNIT");
    s.IMATP = code(r, "IMATP");
    s.IMATO = code(r, "IMATO");
    s.QMAX = typed(r, "QMAX");
    s.QAV = typed(r, "QAV");
    s.GAMMAN = typed(r, "GAMMAN");
    s.PHAI = typed(r, "PHAI");
    s.T1 = typed(r, "T1");
    s.P1 = typed(r, "P1");
    s.K = typed(r, "K");
    s.IITA = typed(r, "IITA");
    s.KAPPA = typed(r, "KAPPA");
    s.D20 = typed(r, "D20");
    s.DP = typed(r, "DP");
    calc::vapour_step(s);
    s.P = working_pressure(s.IPUNIT, s.P1);
    return s;
}

// The conditions of the row from the table's own stored values.
rating::RatingLine conditions_of(const TableRow& r) {
    const State s = state_of(r);
    return {s.ITAP, s.GAMMAN, static_cast<float>(r["GAMMA1"]), static_cast<float>(r["GDRY"]),
            static_cast<float>(r["P"]), s.T1, s.IITA, s.KAPPA, s.D20, static_cast<float>(r["CTEP"]),
            static_cast<float>(r["CTEO"])};
}

std::string name_of(const TableRow& r) { return "ratings-1991 line " + std::to_string(r.line) + ", " + r.text("TAGNO"); }

// GAMMA1, GDRY, P and the expansion coefficients are the floats the legacy sizing stores; the
// table has them to 15 digits, which round back to the float.
TEST(RatingConditions, AreTheFloatsOfTheSizing) {
    for (const TableRow& r : table()) {
        SCOPED_TRACE(name_of(r));
        const rating::RatingLine c = rating::rating_conditions(state_of(r));
        EXPECT_EQ(c.GAMMA1, static_cast<float>(r["GAMMA1"]));
        EXPECT_EQ(c.GDRY, static_cast<float>(r["GDRY"]));
        EXPECT_EQ(c.P, static_cast<float>(r["P"]));
        EXPECT_EQ(c.CTEP, static_cast<float>(r["CTEP"]));
        EXPECT_EQ(c.CTEO, static_cast<float>(r["CTEO"]));
    }
}

// The table's 15 digits against the long double solution from the same floats: the two differ by
// the printing to 15 digits (up to 5e-15) and by the long double evaluation.
constexpr long double kTable = 1e-14L;

void expect_point(const rating::Rated& x, const TableRow& r, const std::string& at) {
    ASSERT_EQ(x.refusal, rating::RatingRefusal::none) << at;
    EXPECT_TRUE(Relative(x.Dt, r["PIPE_T"], kTable)) << at;
    EXPECT_TRUE(Relative(x.dt, r["BORE_T"], kTable)) << at;
    EXPECT_TRUE(Relative(x.beta, r["BETA"], kTable)) << at;
    EXPECT_TRUE(Relative(x.Re, r["RED_AT_" + at], kTable)) << at;
    EXPECT_TRUE(Relative(x.ALPHA, r["ALPHA_AT_" + at], kTable)) << at;
    EXPECT_TRUE(Relative(x.EPS, r["EPS_AT_" + at], kTable)) << at;
    if (r.text("ITAP") == "4")
        EXPECT_EQ(x.C, 0) << at;
    else
        EXPECT_TRUE(Relative(x.C, r["C_AT_" + at], kTable)) << at;
}

TEST(Rating1991, EveryRowOfTheTable) {
    for (const TableRow& r : table()) {
        SCOPED_TRACE(name_of(r));
        const rating::RatingLine c = conditions_of(r);
        const float bore = typed(r, "BORE");
        const rating::Rated at_qmax = rating::dp_at_flow(c, bore, typed(r, "QMAX"));
        expect_point(at_qmax, r, "QMAX");
        EXPECT_TRUE(Relative(at_qmax.DP, r["DP_AT_QMAX"], kTable));
        const rating::Rated at_qav = rating::dp_at_flow(c, bore, typed(r, "QAV"));
        expect_point(at_qav, r, "QAV");
        EXPECT_TRUE(Relative(at_qav.DP, r["DP_AT_QAV"], kTable));
        const rating::Rated at_dp = rating::flow_at_dp(c, bore, typed(r, "DP"));
        expect_point(at_dp, r, "DP");
        EXPECT_TRUE(Relative(at_dp.Q, r["QMAX_AT_DP"], kTable));
    }
}

// The solver against its equation: the mass flow (kg/h) of the flow equation as the reference
// table's README writes it (W = 0.012522 EPS ALPHA beta^2 Dt^2 sqrt(DP GAMMA1), Re = 354 W /
// (Dt IITA)), with its coefficients formed anew at the solution from the correlations, which the
// table checks on their own. What these tests catch is a solution that does not solve: a wrong
// point for C or EPS, a stop before convergence, the wrong root.
long double equation_flow(const rating::RatingLine& c, long double beta, long double Dt, long double Re,
                          long double DP) {
    const long double b4 = std::pow(beta, 4);
    const long double r = 1e6L / Re;
    const long double xp = DP / (c.P + 10332.0L);
    long double alpha, eps;
    if (c.ITAP == Tap::vena_contracta) {
        const calc::VenaContractaAlphaTerms t = calc::unrounded_vena_contracta_alpha(beta, Dt);
        alpha = t.K0 + t.BB * std::sqrt(r);
        eps = calc::unrounded_expansion_vena_contracta_taps(b4, xp, c.KAPPA).eps;
    } else {
        const calc::DischargeTerms t = calc::unrounded_discharge_coefficient(c.ITAP, beta, Dt);
        alpha = (t.fixed + t.reynolds * std::pow(r, 0.75L)) / std::sqrt(1 - b4);
        eps = c.ITAP == Tap::corner ? calc::unrounded_expansion_corner_taps(b4, xp, c.KAPPA).eps
                                    : calc::unrounded_expansion_d_and_flange_taps(b4, xp, c.KAPPA).eps;
    }
    return 0.012522L * eps * alpha * beta * beta * Dt * Dt * std::sqrt(DP * c.GAMMA1);
}

long double mass_flow(const rating::RatingLine& c, long double Q) { return Q * c.GAMMAN * c.GAMMA1 / c.GDRY; }
long double reynolds(const rating::RatingLine& c, long double Dt, long double W) { return 354 * W / (Dt * c.IITA); }

// The relative residual of the flow equation at a solution, and of its Reynolds number.
long double residual(const rating::RatingLine& c, const rating::Rated& x) {
    const long double W = mass_flow(c, x.Q);
    const long double Re = reynolds(c, x.Dt, W);
    return std::fmax(std::fabs(equation_flow(c, x.beta, x.Dt, Re, x.DP) / W - 1), std::fabs(Re / x.Re - 1));
}

TEST(Rating1991, TheFlowEquationHoldsAtEachSolution) {
    for (const TableRow& r : table()) {
        SCOPED_TRACE(name_of(r));
        const rating::RatingLine c = conditions_of(r);
        const float bore = typed(r, "BORE");
        for (const rating::Rated& x : {rating::dp_at_flow(c, bore, typed(r, "QMAX")),
                                       rating::dp_at_flow(c, bore, typed(r, "QAV")),
                                       rating::flow_at_dp(c, bore, typed(r, "DP"))}) {
            ASSERT_EQ(x.refusal, rating::RatingRefusal::none);
            EXPECT_LE(residual(c, x), 1e-12L);
        }
    }
}

// A bore sized to convergence by the same equations (C at Re(QMAX), EPS at DP): bisection on
// beta, the flow of the bore rising with beta, until the interval no longer narrows. The bore at
// 20 deg C is taken back by the plate's coefficient.
long double converged_bore(const rating::RatingLine& c, float QMAX, float DP) {
    const long double Dt = ((c.T1 - 20.0L) * c.CTEP + 1) * c.D20;
    const long double W = mass_flow(c, QMAX);
    const long double Re = reynolds(c, Dt, W);
    long double lo = 0.05L, hi = 0.95L;
    for (;;) {
        const long double mid = (lo + hi) / 2;
        if (mid <= lo || mid >= hi) break;
        (equation_flow(c, mid, Dt, Re, DP) < W ? lo : hi) = mid;
    }
    return (lo + hi) / 2 * Dt / ((c.T1 - 20.0L) * c.CTEO + 1);
}

TEST(Rating1991, AConvergedBoreRatesBackToItsDpAndFlow) {
    for (const TableRow& r : table()) {
        SCOPED_TRACE(name_of(r));
        const rating::RatingLine c = conditions_of(r);
        const float QMAX = typed(r, "QMAX"), DP = typed(r, "DP");
        const long double bore = converged_bore(c, QMAX, DP);
        EXPECT_TRUE(Relative(rating::dp_at_flow(c, bore, QMAX).DP, DP, 1e-10L));
        EXPECT_TRUE(Relative(rating::flow_at_dp(c, bore, DP).Q, QMAX, 1e-10L));
    }
}

// The refusals, one row each, from the first row of the table (corner taps, D20 50 mm at 20 deg C,
// natural gas at 3000 mmH2O gauge, PABS 13332 mmH2O; the bore 16.502 mm passes 53.5 Nm3/h at
// 400 mmH2O).
struct RefusalCase {
    const char* what;
    std::int32_t ITAP;
    float KAPPA, D20;
    bool dp_given;      // flow_at_dp, else dp_at_flow
    long double bore, given;
    rating::RatingRefusal expected;
};

TEST(Rating1991, RefusesWithItsReason) {
    using R = rating::RatingRefusal;
    const rating::RatingLine base = conditions_of(table().front());
    const RefusalCase cases[] = {
        {"the bore of the row", Tap::corner, 1.31f, 50, true, 16.502f, 400, R::none},
        {"bore equal to the pipe", Tap::corner, 1.31f, 50, true, 50, 400, R::bore_not_smaller},
        {"bore above the pipe", Tap::flange, 1.31f, 50, false, 60, 53.497f, R::bore_not_smaller},
        {"DP equal to PABS", Tap::corner, 1.31f, 50, true, 16.502f, 13332, R::dp_not_below_p},
        // DP grows as Q^2: 100 times the flow would need 40000 mmH2O.
        {"a flow that needs a DP above PABS", Tap::corner, 1.31f, 50, false, 16.502f, 5349.7f, R::dp_not_below_p},
        // Form B at kappa 0.3: EPS = 1 - 0.41 x 0.9 / 0.3 < 0 at DP / PABS = 0.9.
        {"EPS not positive at the DP", Tap::d_and_d2, 0.3f, 50, true, 16.502f, 0.9f * 13332, R::eps_not_positive},
        // The same plate at 125.718 Nm3/h, 2.35 times the row's flow: x = DP / PABS would need
        // x EPS(x)^2 = 2.35^2 x 0.0293 = 0.162 (the row's DP 399.8 and EPS 0.989 give 0.0293), but
        // x (1 - 1.37 x)^2 is at most 0.108 (at x 0.244), and EPS is 0 at x 0.73: the flow is above
        // the largest that the plate passes, worded as a DP at or above PABS, as in the 2003 rating.
        {"a flow above the plate's largest", Tap::d_and_d2, 0.3f, 50, false, 16.502f, 125.718f, R::dp_not_below_p},
        // Flange taps in a 1 mm pipe at beta 0.9: L2 = 25.4, and C = -0.0079 + 0.00223 (1E6/Re)^0.75
        // (-0.0337 L2 beta^3 = -0.624); 20 Nm3/h is 14.3 kg/h, Re 3.05E5, C -0.0025: no DP passes it.
        {"ALPHA not positive at the flow", Tap::flange, 1.31f, 1, false, 0.9f, 20, R::no_flow},
        {"no bore", Tap::corner, 1.31f, 50, true, 0, 400, R::not_finite},
        {"no flow given", Tap::corner, 1.31f, 50, false, 16.502f, 0, R::not_finite},
    };
    for (const RefusalCase& k : cases) {
        rating::RatingLine c = base;
        c.ITAP = k.ITAP;
        c.KAPPA = k.KAPPA;
        c.D20 = k.D20;
        const rating::Rated x = k.dp_given ? rating::flow_at_dp(c, k.bore, k.given) : rating::dp_at_flow(c, k.bore, k.given);
        EXPECT_EQ(x.refusal, k.expected) << k.what;
    }
}

// Form A at kappa 1.4 and beta 0.33 (a = 0.3707 + 0.3184 beta^4 = 0.374): x EPS(x)^2, x = DP /
// PABS, rises to 0.44 near x 0.85 and falls to (1 - a)^2 = 0.39 at x 1 (by hand: 0.420 at x
// 0.68, 0.440 at 0.85, 0.428 at 0.95). So a flow that x 0.68 passes is passed again between x
// 0.85 and 1; the rating is the lower DP, where the DP rises with the flow.
TEST(Rating1991, TakesTheLowerOfTwoDpsThatPassTheFlow) {
    rating::RatingLine c = conditions_of(table().front());
    c.KAPPA = 1.4f;
    const long double PABS = c.P + 10332.0L;
    const rating::Rated at_dp = rating::flow_at_dp(c, 16.502f, 0.68L * PABS);
    ASSERT_EQ(at_dp.refusal, rating::RatingRefusal::none);
    const rating::Rated back = rating::dp_at_flow(c, 16.502f, at_dp.Q);
    ASSERT_EQ(back.refusal, rating::RatingRefusal::none);
    EXPECT_TRUE(Relative(back.DP, 0.68L * PABS, 1e-10L));
    // The higher DP that passes the same flow: the flow of x 0.97 lies within 0.5 % of it.
    EXPECT_TRUE(Relative(rating::flow_at_dp(c, 16.502f, 0.97L * PABS).Q, at_dp.Q, 5e-3L));
}

}  // namespace

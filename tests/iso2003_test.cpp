// The ISO 5167-2:2003 orifice calculation in double: coefficients and bores against the golden
// tables of tests/data/iso5167-2003, the limits of use on both sides, and the bores that do not
// exist.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "calc/iso2003.hpp"
#include "tests/table.hpp"

namespace {

namespace iso = calc::iso2003;

using Row = test::TableRow;

std::vector<Row> read_table(const std::string& name) { return test::read_table("iso5167-2003/" + name); }

iso::Taps taps_of(const std::string& name) {
    if (name == "corner") return iso::Taps::corner;
    if (name == "flange") return iso::Taps::flange;
    EXPECT_EQ(name, "D");
    return iso::Taps::d_and_d2;
}

::testing::AssertionResult Relative(double actual, double expected, double tol) {
    const double rel = std::fabs(actual - expected) / std::fabs(expected);
    if (rel <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << actual << " against " << expected
                                         << ", relative " << rel << " > " << tol;
}

std::string row_name(const std::string& file, const Row& r) {
    std::ostringstream s;
    s << file << " line " << r.line << ": " << r.text("TAPS") << ", D " << r["D_MM"] << " mm";
    return s.str();
}

// Each row holds a C case (taps, D, beta, ReD) and an eps case (beta, p1, p2, kappa). The tables
// are printed to 15 digits and agree with a 50-digit evaluation to that digit.
TEST(Iso2003Coefficients, EveryRowOfTheTableToTwelveDigits) {
    const std::vector<Row> rows = read_table("coefficients.csv");
    ASSERT_EQ(rows.size(), 87u);
    for (const Row& r : rows) {
        SCOPED_TRACE(row_name("coefficients.csv", r) + ", beta " + std::to_string(r["BETA"]) + ", ReD " +
                     std::to_string(r["RED"]));
        EXPECT_TRUE(Relative(iso::discharge_coefficient(taps_of(r.text("TAPS")), r["D_MM"], r["BETA"], r["RED"]), r["C"],
                             1e-12));
        EXPECT_TRUE(Relative(iso::expansibility(r["BETA"], r["P1_PA"], r["P2_PA"], r["KAPPA"]), r["EPS"], 1e-12));
    }
}

iso::Iso2003Line conditions_of(const Row& r) {
    return {taps_of(r.text("TAPS")), r["QM_KG_S"], r["RHO1_KG_M3"], r["MU_PA_S"], r["KAPPA"],
            r["P1_PA"],      r["DP_PA"],   r["D_MM"] / 1000};
}

// Rows 1 to 3 are the worked case (air, 100 mm, 1000 Nm3/h at 2500 mmH2O) for the three tap
// types; the others cover 50 to 1000 mm, beta 0.101 to 0.749 and ReD 5293 to 6.94e7, all within
// the limits of use.
TEST(Iso2003Solve, EveryBoreOfTheTable) {
    const std::vector<Row> rows = read_table("bores.csv");
    ASSERT_EQ(rows.size(), 30u);
    for (const Row& r : rows) {
        SCOPED_TRACE(row_name("bores.csv", r) + ", qm " + std::to_string(r["QM_KG_S"]) + " kg/s");
        const iso::Iso2003Line c = conditions_of(r);
        const iso::Bore b = iso::solve(c);
        ASSERT_EQ(b.no_bore, iso::NoBore::none);
        EXPECT_TRUE(Relative(b.ReD, r["RED"], 1e-12));
        EXPECT_TRUE(Relative(b.beta, r["BETA"], 1e-9));
        EXPECT_TRUE(Relative(b.d * 1000, r["D_BORE_MM"], 1e-9));
        EXPECT_TRUE(Relative(b.C, r["C"], 1e-9));
        EXPECT_TRUE(Relative(b.eps, r["EPS"], 1e-9));
        EXPECT_EQ(iso::unmet_limits(c, b), 0u);
    }
}

// At p2/p1 = 0.1 eps falls below zero toward beta 0.99 (1 - 1.454 x 0.807 = -0.17 at kappa
// 1.4), so the flow rises and falls again and is negative at both ends of [0.01, 0.99] for a
// flow near beta 0.5 (about 0.4 kg/s for air at 1.2 kg/m3 in 100 mm at 90 kPa). The bore is
// the rising crossing, where eps is still well above zero. The bore, C and eps there are those of
// Debian's python3-fluids 1.0.22 (fluids.flow_meter.differential_pressure_meter_solver and
// differential_pressure_meter_C_epsilon, meter_type 'ISO 5167 orifice', taps 'corner').
TEST(Iso2003Solve, FindsTheBoreWhereTheFlowIsNotMonotonic) {
    const iso::Iso2003Line c{iso::Taps::corner, 0.4, 1.2, 1.8e-5, 1.4, 1e5, 0.9e5, 0.1};
    const iso::Bore b = iso::solve(c);
    ASSERT_EQ(b.no_bore, iso::NoBore::none);
    EXPECT_TRUE(Relative(b.beta, 0.5001877216175071, 1e-9));
    EXPECT_TRUE(Relative(b.C, 0.6050438999057813, 1e-9));
    EXPECT_TRUE(Relative(b.eps, 0.7008969640449876, 1e-9));
    EXPECT_EQ(iso::unmet_limits(c, b), unsigned{iso::pressure_ratio_too_low});
}

// Flows that rise and fall again (p2/p1 from 0.91 to 0.998), near their top: the bore, or that
// there is none, exactly as the scan of every beta from 0.01 by 0.01 finds it. The expected betas
// are those of that scan, printed with %a by the program of the main branch before the bracket
// was found from the shape of the flow equation.
TEST(Iso2003Solve, TheFirstRisingCrossingOfAFlowThatRisesAndFalls) {
    struct Case {
        iso::Iso2003Line c;
        iso::NoBore expected;
        double beta;
    };
    const Case cases[] = {
        {{iso::Taps(1), 0x1.ed2c56981177dp-3, 0x1.43306910ab234p-3, 0x1.2308754a16f4dp-20, 0x1.43cd3a6f047e6p+0,
          0x1.86ap+16, 0x1.822dd2348dfafp+16, 0x1.8f0e797d59022p-4},
         iso::NoBore::none, 0x1.60fd8544f521ap-1},
        {{iso::Taps(0), 0x1.312675bd60b38p-4, 0x1.8c2f4ddec8c46p-3, 0x1.c09db716ec2acp-17, 0x1.3a13808abcfeap+0,
          0x1.86ap+16, 0x1.86902d53e081bp+16, 0x1.a7702a7925eddp-5},
         iso::NoBore::none, 0x1.62fac5a754eep-1},
        {{iso::Taps(1), 0x1.0c2b8560f56f9p+3, 0x1.0ac91fa313b46p+3, 0x1.6211db2921963p-19, 0x1.8b6d42a42899ep+0,
          0x1.86ap+16, 0x1.854f01bcd4f3fp+16, 0x1.c95a61078fea8p-3},
         iso::NoBore::none, 0x1.4de6f50c16b9cp-1},
        {{iso::Taps(0), 0x1.abf0910e5a7e3p-2, 0x1.dc88c1972c5fep-4, 0x1.32ef749a91791p-14, 0x1.8ec68ef224c74p+0,
          0x1.86ap+16, 0x1.745ab155eaa7dp+16, 0x1.c1b5f4dc43759p-4},
         iso::NoBore::no_root, 0},
        {{iso::Taps(1), 0x1.ac7aa1bea2e22p-2, 0x1.b14ff8536afb8p+1, 0x1.e562554ac93bp-17, 0x1.32ce20ad15eb2p+0,
          0x1.86ap+16, 0x1.85d0743fc03fdp+16, 0x1.bf9f8f7892b25p-5},
         iso::NoBore::no_root, 0},
    };
    for (const Case& k : cases) {
        const iso::Bore b = iso::solve(k.c);
        EXPECT_EQ(b.no_bore, k.expected) << k.c.qm;
        EXPECT_EQ(b.beta, k.beta) << k.c.qm;
    }
}

// No bore: the solve ends with the reason and without a bore.
struct NoBoreCase {
    const char* what;
    iso::Iso2003Line c;
    iso::NoBore expected;
};

TEST(Iso2003Solve, SaysWhenThereIsNoBore) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The worked case, corner taps: beta 0.5488 passes 0.359 kg/s.
    const iso::Iso2003Line w{iso::Taps::corner, 0.359166666666667, 1.32138989483889, 1.8e-5, 1.4,
                            111131.65,         24516.625,         0.1};
    auto with = [&](auto change) {
        iso::Iso2003Line c = w;
        change(c);
        return c;
    };
    const NoBoreCase cases[] = {
        // Beta 0.99 passes about 5 kg/s (0.6 x 0.9 / sqrt(1 - 0.96) x 0.785 x 0.01 m2 x 255).
        {"flow too large for beta 0.99", with([](auto& c) { c.qm = 36; }), iso::NoBore::no_root},
        {"flow too small for beta 0.01", with([](auto& c) { c.qm = 1e-7; }), iso::NoBore::no_root},
        {"dp equal to p1", with([](auto& c) { c.dp = c.p1; }), iso::NoBore::pressure},
        {"dp above p1", with([](auto& c) { c.dp = 2 * c.p1; }), iso::NoBore::pressure},
        {"no dp", with([](auto& c) { c.dp = 0; }), iso::NoBore::pressure},
        {"negative dp", with([](auto& c) { c.dp = -100; }), iso::NoBore::pressure},
        {"negative p1", with([](auto& c) { c.p1 = -c.p1; }), iso::NoBore::pressure},
        {"NaN qm", with([&](auto& c) { c.qm = nan; }), iso::NoBore::not_finite},
        {"NaN rho1", with([&](auto& c) { c.rho1 = nan; }), iso::NoBore::not_finite},
        {"NaN mu", with([&](auto& c) { c.mu = nan; }), iso::NoBore::not_finite},
        {"NaN kappa", with([&](auto& c) { c.kappa = nan; }), iso::NoBore::not_finite},
        {"NaN p1", with([&](auto& c) { c.p1 = nan; }), iso::NoBore::not_finite},
        {"NaN dp", with([&](auto& c) { c.dp = nan; }), iso::NoBore::not_finite},
        {"NaN D", with([&](auto& c) { c.D = nan; }), iso::NoBore::not_finite},
        {"infinite p1", with([&](auto& c) { c.p1 = inf; }), iso::NoBore::not_finite},
        {"infinite qm", with([&](auto& c) { c.qm = inf; }), iso::NoBore::not_finite},
        {"no flow", with([](auto& c) { c.qm = 0; }), iso::NoBore::not_finite},
        {"negative D", with([](auto& c) { c.D = -0.1; }), iso::NoBore::not_finite},
        {"negative kappa", with([](auto& c) { c.kappa = -1.4; }), iso::NoBore::not_finite},
        {"no viscosity", with([](auto& c) { c.mu = 0; }), iso::NoBore::not_finite},
        // Finite inputs whose intermediates are not: ReD and 2 dp rho1 overflow.
        {"viscosity so small that ReD overflows", with([](auto& c) { c.mu = 1e-310; }), iso::NoBore::not_finite},
        {"density so large that 2 dp rho1 overflows", with([](auto& c) { c.rho1 = 1e304; }),
         iso::NoBore::not_finite},
        // A 1e155 m pipe with a near-vacuum density: eq. (1) gives 2e157 kg/s at beta 0.01, and
        // 1e160 kg/s would need beta 0.2, but d^2 overflows from beta 0.134 on.
        {"d^2 overflows before the flow reaches qm", with([](auto& c) { c.D = 1e155, c.rho1 = 1e-300, c.dp = 1e3,
                                                                      c.qm = 1e160; }),
         iso::NoBore::not_finite},
    };
    for (const NoBoreCase& k : cases) {
        const iso::Bore b = iso::solve(k.c);
        EXPECT_EQ(b.no_bore, k.expected) << k.what;
        EXPECT_EQ(b.d, 0) << k.what;
    }
    // The unchanged case has its bore, so each row fails by its one change.
    EXPECT_EQ(iso::solve(w).no_bore, iso::NoBore::none);
}

// Limits of use, each on both sides of its bound (bounds are inclusive). The base bore meets
// them all: corner taps, D 100 mm, beta 0.5, d 50 mm, ReD 1e5, p2/p1 0.9.
struct LimitCase {
    const char* what;
    iso::Taps taps;
    double D_mm, beta, d_mm, ReD, p2_over_p1;
    unsigned expected;
};

TEST(Iso2003Limits, EachLimitOnBothSides) {
    using iso::Taps;
    const unsigned none = 0;
    const LimitCase cases[] = {
        {"all met", Taps::corner, 100, 0.5, 50, 1e5, 0.9, none},
        {"d on 12.5 mm", Taps::corner, 50, 0.25, 12.5, 1e5, 0.9, none},
        {"d below 12.5 mm", Taps::corner, 50, 0.2498, 12.49, 1e5, 0.9, iso::bore_too_small},
        {"D on 50 mm", Taps::corner, 50, 0.5, 25, 1e5, 0.9, none},
        {"D below 50 mm", Taps::corner, 49.99, 0.5, 24.995, 1e5, 0.9, iso::pipe_out_of_range},
        {"D on 1000 mm", Taps::corner, 1000, 0.5, 500, 1e6, 0.9, none},
        {"D above 1000 mm", Taps::corner, 1000.01, 0.5, 500.005, 1e6, 0.9, iso::pipe_out_of_range},
        {"beta on 0.1", Taps::corner, 200, 0.1, 20, 1e5, 0.9, none},
        {"beta below 0.1", Taps::corner, 200, 0.0999, 19.98, 1e5, 0.9, iso::beta_out_of_range},
        {"beta on 0.75", Taps::corner, 100, 0.75, 75, 1e5, 0.9, none},
        {"beta above 0.75", Taps::corner, 100, 0.7501, 75.01, 1e5, 0.9, iso::beta_out_of_range},
        // Corner and D and D/2: 5000 up to beta 0.56, then 16000 beta^2 (5017.6 at 0.56 itself).
        {"ReD 5000 at beta 0.56", Taps::corner, 100, 0.56, 56, 5000, 0.9, none},
        {"ReD 4999 at beta 0.56", Taps::d_and_d2, 100, 0.56, 56, 4999, 0.9, iso::reynolds_too_low},
        {"ReD 16000 b^2 = 5062.5 at beta 0.5625", Taps::corner, 100, 0.5625, 56.25, 5062.5, 0.9, none},
        {"ReD 5062 at beta 0.5625", Taps::d_and_d2, 100, 0.5625, 56.25, 5062, 0.9, iso::reynolds_too_low},
        {"ReD 16000 b^2 = 9000 at beta 0.75", Taps::d_and_d2, 100, 0.75, 75, 9000, 0.9, none},
        {"ReD 8999 at beta 0.75", Taps::corner, 100, 0.75, 75, 8999, 0.9, iso::reynolds_too_low},
        // Flange: 5000 and 170 beta^2 D; 9000 is enough for corner taps, not for flange taps.
        {"flange ReD 170 b^2 D = 9562.5 at beta 0.75, D 100", Taps::flange, 100, 0.75, 75, 9562.5, 0.9, none},
        {"flange ReD 9000 at beta 0.75, D 100", Taps::flange, 100, 0.75, 75, 9000, 0.9, iso::reynolds_too_low},
        {"flange ReD 5000 at beta 0.5, D 50 (170 b^2 D = 2125)", Taps::flange, 50, 0.5, 25, 5000, 0.9, none},
        {"flange ReD 4999 at beta 0.5, D 50", Taps::flange, 50, 0.5, 25, 4999, 0.9, iso::reynolds_too_low},
        {"p2/p1 on 0.75", Taps::corner, 100, 0.5, 50, 1e5, 0.75, none},
        {"p2/p1 below 0.75", Taps::corner, 100, 0.5, 50, 1e5, 0.74999, iso::pressure_ratio_too_low},
        // Unmet limits add up: a 40 mm pipe with a 32 mm bore at ReD 4000 and p2/p1 0.5.
        {"several at once", Taps::flange, 40, 0.8, 32, 4000, 0.5,
         iso::pipe_out_of_range | iso::beta_out_of_range | iso::reynolds_too_low | iso::pressure_ratio_too_low},
    };
    for (const LimitCase& k : cases) {
        // p1 1e5 Pa, dp from the ratio: 1e5 - 0.75e5 is exactly 0.25e5, so 0.75 is met exactly.
        iso::Iso2003Line c{k.taps, 1, 1, 1.8e-5, 1.4, 1e5, 1e5 - k.p2_over_p1 * 1e5, k.D_mm / 1000};
        iso::Bore b;
        b.beta = k.beta;
        b.d = k.d_mm / 1000;
        b.ReD = k.ReD;
        EXPECT_EQ(iso::unmet_limits(c, b), k.expected) << k.what;
    }
}

// The pressure ratio as the legacy conditions give it, in mmH2O taken to Pa (x 9.80665): at P 32
// mmH2O gauge, p1 = 32 + 10332 = 10364 mmH2O, and DP 2591 mmH2O is p1 / 4, p2/p1 = 0.75 exactly;
// (p1 - dp) / p1 in double falls just below 0.75 there.
struct PressureCase {
    double p1_mmH2O, dp_mmH2O;
    unsigned expected;
};

TEST(Iso2003Limits, PressureRatioOnTheLimitInMmH2O) {
    const PressureCase cases[] = {
        {10364, 2591, 0},
        {10364, 2591.001, iso::pressure_ratio_too_low},
        {10364, 2590.999, 0},
    };
    for (const PressureCase& k : cases) {
        const iso::Iso2003Line c{iso::Taps::corner, 1, 1, 1.8e-5, 1.4, k.p1_mmH2O * 9.80665, k.dp_mmH2O * 9.80665, 0.1};
        iso::Bore b;
        b.beta = 0.5;
        b.d = 0.05;
        b.ReD = 1e5;
        EXPECT_EQ(iso::unmet_limits(c, b), k.expected) << "p1 " << k.p1_mmH2O << " mmH2O, dp " << k.dp_mmH2O;
    }
}

}  // namespace

namespace {

// The rating of a given bore, both questions, and the uncertainties at the mass-flow rating:
// 50-digit values printed to 15 digits, so a few units of the 14th digit.
constexpr double kRated = 5e-14;

TEST(Iso2003Rating, EveryRowOfTheTable) {
    const std::vector<Row> rows = read_table("ratings.csv");
    ASSERT_EQ(rows.size(), 42u);
    for (const Row& r : rows) {
        SCOPED_TRACE(row_name("ratings.csv", r) + ", d " + r.text("D_BORE_MM") + " mm");
        const double d = r["D_BORE_MM"] / 1000;
        const iso::Iso2003Line c{taps_of(r.text("TAPS")), r["QM2_KG_S"], r["RHO1_KG_M3"], r["MU_PA_S"], r["KAPPA"],
                                r["P1_PA"],              r["DP_PA"],    r["D_MM"] / 1000};
        const iso::Iso2003Rating flow = iso::rate_mass_flow(c, d);
        ASSERT_EQ(flow.no_rating, iso::NoRating::none);
        EXPECT_EQ(flow.unmet, 0u);
        EXPECT_TRUE(Relative(flow.conditions.qm, r["QM_KG_S"], kRated));
        EXPECT_TRUE(Relative(flow.bore.ReD, r["RED"], kRated));
        EXPECT_TRUE(Relative(flow.bore.C, r["C"], kRated));
        EXPECT_TRUE(Relative(flow.bore.eps, r["EPS"], kRated));
        const iso::Iso2003Rating dp = iso::rate_differential_pressure(c, d);
        ASSERT_EQ(dp.no_rating, iso::NoRating::none);
        EXPECT_TRUE(Relative(dp.conditions.dp, r["DP2_PA"], kRated));
        const iso::Instruments given{r["U_D_PCT"], r["U_BORE_PCT"], r["U_DP_PCT"], r["U_RHO1_PCT"]};
        const iso::Uncertainty u = iso::uncertainty(flow.conditions, flow.bore, given);
        ASSERT_TRUE(u.stated);
        EXPECT_EQ(u.given, iso::given_D | iso::given_d | iso::given_dp | iso::given_rho1);
        EXPECT_TRUE(Relative(u.U_C, r["U_C_PCT"], kRated));
        EXPECT_TRUE(Relative(u.U_EPS, r["U_EPS_PCT"], kRated));
        EXPECT_TRUE(Relative(u.U_QM, r["U_QM_PCT"], kRated));
    }
}

// The DP rating answers every flow below the plate's largest: qm -> dp -> qm at dp/p1 0.2 and 0.8
// (past the largest flow, where the lowest dp is another), and at 0.99995 of the largest flow
// the 50-digit dp of tests/data/iso5167-2003/max_flow.py (run on ratings.csv lines 8 10 22 24 31
// 36); a flow above the largest has no dp below p1.
TEST(Iso2003Rating, EveryFlowBelowThePlatesLargestHasItsDp) {
    const struct {
        std::size_t line;
        double qm_max, qm, dp;
    } plates[] = {
        {8, 1.05711367483674065e+0, 1.0570608191529989, 4.10010130389390466e+5},
        {10, 1.62753418536613613e+1, 16.27452808656868, 1.35177253637430455e+6},
        {22, 2.15264949192507674e+0, 2.1525418594504804, 4.10011788925240651e+5},
        {24, 1.07545709096741698e+2, 107.54033181128686, 4.11551250438814056e+6},
        {31, 1.29502265170299006e+0, 1.2949579005704048, 7.55865188054894261e+4},
        {36, 4.30502546262656246e+0, 4.3048102113534314, 1.64004909548313789e+6},
    };
    const std::vector<Row> rows = read_table("ratings.csv");
    for (const auto& p : plates) {
        const Row& r = rows.at(p.line - 2);
        SCOPED_TRACE(row_name("ratings.csv", r));
        const double d = r["D_BORE_MM"] / 1000;
        iso::Iso2003Line c{taps_of(r.text("TAPS")), 0, r["RHO1_KG_M3"], r["MU_PA_S"], r["KAPPA"], r["P1_PA"], 0,
                          r["D_MM"] / 1000};
        const auto round_trip = [&](double qm) {
            c.qm = qm;
            const iso::Iso2003Rating dp = iso::rate_differential_pressure(c, d);
            EXPECT_EQ(dp.no_rating, iso::NoRating::none) << "qm " << qm;
            c.dp = dp.conditions.dp;
            EXPECT_TRUE(Relative(iso::rate_mass_flow(c, d).conditions.qm, qm, 1e-12));
            return dp.conditions.dp;
        };
        for (double ratio : {0.2, 0.8}) {
            c.dp = ratio * c.p1;
            const iso::Iso2003Rating flow = iso::rate_mass_flow(c, d);
            ASSERT_EQ(flow.no_rating, iso::NoRating::none);
            round_trip(flow.conditions.qm);
        }
        EXPECT_TRUE(Relative(round_trip(p.qm), p.dp, 1e-9));
        c.qm = p.qm_max * (1 + 1e-9);
        EXPECT_EQ(iso::rate_differential_pressure(c, d).no_rating, iso::NoRating::pressure);
    }
}

// A bore sized for qm at dp makes dp again at qm.
TEST(Iso2003Rating, ASizedBoreRatesBackToItsDp) {
    for (const Row& r : read_table("bores.csv")) {
        SCOPED_TRACE(row_name("bores.csv", r));
        const iso::Iso2003Line c = conditions_of(r);
        const iso::Bore b = iso::solve(c);
        ASSERT_EQ(b.no_bore, iso::NoBore::none);
        const iso::Iso2003Rating back = iso::rate_differential_pressure(c, b.d);
        ASSERT_EQ(back.no_rating, iso::NoRating::none);
        EXPECT_TRUE(Relative(back.conditions.dp, c.dp, 1e-10));
        EXPECT_TRUE(Relative(iso::rate_mass_flow(c, b.d).conditions.qm, c.qm, 1e-10));
    }
}

// No rating, one row each, from the worked case (corner taps, 100 mm, d 54.88 mm).
TEST(Iso2003Rating, SaysWhenThereIsNone) {
    const iso::Iso2003Line w{iso::Taps::corner, 0.359166666666667, 1.32138989483889, 1.8e-5, 1.4,
                            111131.65,         24516.625,         0.1};
    struct Case {
        const char* what;
        bool flow;  // rate_mass_flow, else rate_differential_pressure
        double d, qm, dp, kappa;
        iso::NoRating expected;
        unsigned unmet = 0;
    };
    using N = iso::NoRating;
    const Case cases[] = {
        {"the worked bore, flow", true, 0.0548778712540030, w.qm, w.dp, 1.4, N::none},
        {"the worked bore, dp", false, 0.0548778712540030, w.qm, w.dp, 1.4, N::none},
        // A rating outside the limits of use is given, with the limits it does not meet:
        // p2/p1 0.7, and a thousandth of the flow at Re_D 254.
        {"the worked bore at p2/p1 0.7", true, 0.0548778712540030, w.qm, 0.3 * w.p1, 1.4, N::none,
         iso::pressure_ratio_too_low},
        {"the worked bore at Re_D 254", false, 0.0548778712540030, w.qm / 1000, w.dp, 1.4, N::none,
         iso::reynolds_too_low},
        {"bore equal to the pipe", true, 0.1, w.qm, w.dp, 1.4, N::bore_not_smaller},
        {"dp equal to p1", true, 0.05, w.qm, w.p1, 1.4, N::pressure},
        // dp grows as qm^2: ten times the flow would need about 2.5 MPa, above p1.
        {"a flow that needs dp above p1", false, 0.0548778712540030, 10 * w.qm, w.dp, 1.4, N::pressure},
        // At beta 0.99 and p2/p1 0.1: 1 - (0.351 + 0.256 x 0.961 + 0.93 x 0.923)(1 - 0.1^(1/1.4))
        // = 1 - 1.457 x 0.807 < 0.
        {"eps not positive", true, 0.099, w.qm, 0.9 * w.p1, 1.4, N::no_root},
        {"no bore", true, 0, w.qm, w.dp, 1.4, N::not_finite},
        {"no flow", false, 0.05, 0, w.dp, 1.4, N::not_finite},
    };
    for (const Case& k : cases) {
        iso::Iso2003Line c = w;
        c.qm = k.qm;
        c.dp = k.dp;
        c.kappa = k.kappa;
        const iso::Iso2003Rating r = k.flow ? iso::rate_mass_flow(c, k.d) : iso::rate_differential_pressure(c, k.d);
        EXPECT_EQ(r.no_rating, k.expected) << k.what;
        EXPECT_EQ(r.unmet, k.unmet) << k.what;
    }
}

// U_C at the edges of its bands and terms (by hand from 5.3.3.1), in a 100 mm pipe at Re_D 1e5
// unless the case moves D or Re_D; U_EPS 3.5 dp / (kappa p1) = 3.5 x 0.1 / 1.4 = 0.25 % at
// p2/p1 0.9. Outside the limits of use nothing is stated.
TEST(Iso2003Uncertainty, BandsAndTermsOnBothSides) {
    struct Case {
        const char* what;
        double D_mm, beta, ReD, U_C;
    };
    const Case cases[] = {
        {"beta 0.1999: 0.7 - beta", 100, 0.1999, 1e5, 0.5001},
        {"beta 0.2: 0.5", 100, 0.2, 1e5, 0.5},
        {"beta 0.6: 0.5", 100, 0.6, 1e5, 0.5},
        {"beta 0.6001: 1.667 beta - 0.5", 100, 0.6001, 1e5, 0.5003667},
        {"beta 0.75: 1.667 x 0.75 - 0.5", 100, 0.75, 1e5, 0.75025},
        {"D 71.12 mm: no small-pipe term", 71.12, 0.4, 1e5, 0.5},
        // 0.9 x 0.35 x (2.8 - 71.11 / 25.4) = 0.315 x 0.000393700787 = 0.000124015748
        {"D 71.11 mm: 0.9 (0.75 - beta)(2.8 - D / 25.4)", 71.11, 0.4, 1e5, 0.500124015748031},
        {"Re_D 10000 at beta 0.55: no Reynolds term", 100, 0.55, 10000, 0.5},
        {"Re_D 9999 at beta 0.55: plus 0.5", 100, 0.55, 9999, 1.0},
        {"Re_D 9999 at beta 0.5: no Reynolds term", 100, 0.5, 9999, 0.5},
    };
    for (const Case& k : cases) {
        const iso::Iso2003Line c{iso::Taps::corner, 1, 1, 1.8e-5, 1.4, 1e5, 1e4, k.D_mm / 1000};
        iso::Bore b;
        b.beta = k.beta;
        b.d = k.beta * c.D;
        b.ReD = k.ReD;
        const iso::Uncertainty u = iso::uncertainty(c, b);
        ASSERT_TRUE(u.stated) << k.what;
        EXPECT_TRUE(Relative(u.U_C, k.U_C, 1e-12)) << k.what;
        EXPECT_TRUE(Relative(u.U_EPS, 0.25, 1e-12)) << k.what;
        // With no instrument given, U_QM combines C and eps alone.
        EXPECT_TRUE(Relative(u.U_QM, std::hypot(k.U_C, 0.25), 1e-12)) << k.what;
        EXPECT_EQ(u.given, 0u) << k.what;
    }
}

TEST(Iso2003Uncertainty, NoneOutsideTheLimitsAndTheInstrumentsGiven) {
    const iso::Iso2003Line c{iso::Taps::corner, 1, 1, 1.8e-5, 1.4, 1e5, 1e4, 0.1};
    iso::Bore b;
    b.beta = 0.5;
    b.d = 0.05;
    b.ReD = 1e5;
    // beta 0.5: U_C 0.5, b^4 = 1/16: 2 b^4 / (1 - b^4) = 2/15, 2 / (1 - b^4) = 32/15.
    // U_D 1.5 gives 0.2, U_d 0.075 gives 0.16, U_dp 1 gives 0.5: sqrt(0.25 + 0.0625 + 0.04 +
    // 0.0256 + 0.25) = sqrt(0.6281).
    const iso::Uncertainty u = iso::uncertainty(c, b, {.D = 1.5, .d = 0.075, .dp = 1});
    ASSERT_TRUE(u.stated);
    EXPECT_EQ(u.given, iso::given_D | iso::given_d | iso::given_dp);
    EXPECT_TRUE(Relative(u.U_QM, std::sqrt(0.6281), 1e-12));
    b.ReD = 4000;
    const iso::Uncertainty none = iso::uncertainty(c, b, {.rho1 = 1});
    EXPECT_FALSE(none.stated);
    EXPECT_EQ(none.unmet, unsigned{iso::reynolds_too_low});
    EXPECT_EQ(none.given, unsigned{iso::given_rho1});
    EXPECT_EQ(none.U_QM, 0);
}

}  // namespace

// Gas state at operating conditions: saturated water vapour, dry-gas and operating density.
#include <cmath>

#include "calc/calc.hpp"
#include "numeric/numeric.hpp"
#include "tests/support.hpp"

namespace {

// Saturated vapour by temperature, from steam tables (pressure in Kg/m2, specific volume in
// m3/Kg, density in Kg/m3); 100 deg C lies within a few tenths of one atmosphere, 10332.
struct VapourCase {
    float t;
    float pd, pd_tol;
    float vd, vd_tol;
    float gammad, gammad_tol;
};

TEST(GasState, SaturatedVapourFollowsTheSteamTable) {
    const VapourCase cases[] = {
        {0.0f, 62.3f, 0.05f, 206.0f, 0.5f, 0.00485f, 0.000005f},
        {20.0f, 238.0f, 0.5f, 57.8f, 0.05f, 0.0173f, 0.00005f},
        {100.0f, 10332.0f, 0.5f, 1.67f, 0.005f, 0.598f, 0.0005f},
        {40.0f, 752.0f, 0.5f, 19.5f, 0.05f, 0.0512f, 0.00005f},
    };
    for (const VapourCase& c : cases) {
        State s;
        s.T1 = c.t;
        calc::vapour_step(s);
        EXPECT_NEAR(s.PD, c.pd, c.pd_tol) << c.t << " deg C";
        EXPECT_NEAR(s.VD, c.vd, c.vd_tol) << c.t << " deg C";
        EXPECT_NEAR(s.GAMMAD, c.gammad, c.gammad_tol) << c.t << " deg C";
        // The density is 1 over the stored volume, rounded once.
        EXPECT_EQ(s.GAMMAD, static_cast<float>(1.0L / s.VD)) << c.t << " deg C";
    }
}

// The density step at 40 deg C, 5000 mmH2O gauge, GAMMAN 1.293, K 1; the dry gas at its
// partial pressure, the vapour adding PHAI x GAMMAD.
TEST(GasState, DryAndWetGasAtFortyDegrees) {
    State dry;
    dry.T1 = 40;
    dry.P = 5000;
    dry.GAMMAN = 1.293f;
    dry.K = 1;
    dry.PHAI = 0;
    calc::vapour_step(dry);
    numeric::begin();
    calc::density_step(dry);
    EXPECT_NEAR(dry.GAMMA1, 1.67f, 0.005f);
    EXPECT_EQ(dry.GAMMA1, dry.GDRY);

    State wet = dry;
    wet.IGAS = 2;
    wet.PHAI = 80;
    numeric::begin();
    calc::density_step(wet);
    EXPECT_NEAR(wet.PD, 752.0f, 0.5f);
    EXPECT_NEAR(wet.GAMMAD, 0.0512f, 0.00005f);
    EXPECT_NEAR(wet.GDRY, 1.61f, 0.005f);
    EXPECT_NEAR(wet.GAMMA1, 1.65f, 0.005f);

    // A wet gas at 0 % humidity is exactly the dry gas.
    State none = wet;
    none.PHAI = 0;
    calc::density_step(none);
    EXPECT_EQ(none.GDRY, dry.GDRY);
    EXPECT_EQ(none.GAMMA1, dry.GAMMA1);
}

TEST(GasState, TheNormalStateGivesTheNormalDensity) {
    State s;
    s.T1 = 0;
    s.P = 0;
    s.GAMMAN = 1.293f;
    s.K = 1;
    calc::vapour_step(s);
    numeric::begin();
    calc::density_step(s);
    EXPECT_EQ(s.GAMMA1, 1.293f);
}

// GDRY evaluated in extended precision from the stored operands and rounded once. At these
// conditions a double or a float evaluation of the same formula stores other bits, so the test
// fails unless the formula is evaluated in long double.
TEST(GasState, DryDensityIsEvaluatedInExtendedPrecision) {
    State s;
    s.T1 = 162;
    s.P = 0x1.528af4p+11f;  // 2708.34229
    s.PHAI = 80;
    s.PD = 752.2028f;
    s.GAMMAN = 1.293f;
    s.K = 1;
    numeric::begin();
    calc::density_step(s);

    auto gdry = [&](auto zero) {
        using T = decltype(zero);
        return static_cast<float>(
            ((((T(s.P) - ((T(s.PHAI) / 100) * T(s.PD))) + 10332) * T(s.GAMMAN)) * T(273.15f)) /
            (((T(s.T1) + T(273.15f)) * T(s.K)) * 10332));
    };
    const float extended = gdry(0.0L);
    ASSERT_NE(extended, gdry(0.0)) << "double would give the same bits here";
    ASSERT_NE(extended, gdry(0.0f)) << "float would give the same bits here";
    EXPECT_EQ(s.GDRY, extended);
    EXPECT_EQ(s.GDRY, 0x1.f448dap-1f);
}

}  // namespace

// Gas state at operating conditions: saturated water vapour, dry-gas and operating density.
#include <cmath>

#include "calc/calc.hpp"
#include "numeric/numeric.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

// Saturated vapour by temperature against the saturation table of IAPWS-IF97 (the industrial
// formulation of the International Association for the Properties of Water and Steam): pressure
// in Pa, taken to Kg/m2 by 9.80665, and specific volume in m3/kg. The legacy correlations keep
// within 0.2 % of it from the triple point to 100 deg C. Their stored bits are pinned by the
// golden states (golden_states_test.cpp).
struct VapourCase {
    float t;
    double pd;  // Kg/m2
    double vd;  // m3/kg
};

TEST(GasState, SaturatedVapourFollowsTheSteamTable) {
    const VapourCase cases[] = {
        {0.01f, 611.66 / 9.80665, 205.99},   // 62.372 Kg/m2
        {20.0f, 2339.3 / 9.80665, 57.757},   // 238.54
        {40.0f, 7384.9 / 9.80665, 19.515},   // 753.05
        {100.0f, 101418 / 9.80665, 1.6718},  // 10341.8
    };
    for (const VapourCase& c : cases) {
        State s;
        s.T1 = c.t;
        calc::vapour_step(s);
        EXPECT_NEAR(s.PD, c.pd, 0.002 * c.pd) << "PD at " << c.t << " deg C";
        EXPECT_NEAR(s.VD, c.vd, 0.002 * c.vd) << "VD at " << c.t << " deg C";
        EXPECT_NEAR(s.GAMMAD, 1 / c.vd, 0.002 / c.vd) << "GAMMAD at " << c.t << " deg C";
    }
}

// The worked example's dry gas, GAMMAN 1.293 Kg/Nm3 and K 1, at T1 deg C and P mmH2O gauge, its
// vapour step taken and its density step computed.
State dry_gas(float t1, float p) {
    State s = test::worked_example(Tap::corner);
    s.T1 = t1;
    s.P = p;
    calc::vapour_step(s);
    numeric::begin();
    calc::density_step(s);
    return s;
}

// The density step at 40 deg C, 5000 mmH2O gauge, GAMMAN 1.293, K 1; the dry gas at its
// partial pressure, the vapour adding PHAI x GAMMAD. By hand: dry, (5000 + 10332) 1.293 x 273.15
// / (313.15 x 10332) = 1.6736; wet at 80 %, with the steam table's 753.05 Kg/m2 and
// 1 / 19.515 = 0.051243 Kg/m3, GDRY = (15332 - 0.8 x 753.05) 1.293 x 273.15 / (313.15 x 10332)
// = 1.6079 and GAMMA1 = 1.6079 + 0.8 x 0.051243 = 1.6489.
TEST(GasState, DryAndWetGasAtFortyDegrees) {
    const State dry = dry_gas(40, 5000);
    EXPECT_NEAR(dry.GAMMA1, 1.6736f, 0.0005f);
    EXPECT_EQ(dry.GAMMA1, dry.GDRY);

    State wet = dry;
    wet.IGAS = 2;
    wet.PHAI = 80;
    numeric::begin();
    calc::density_step(wet);
    EXPECT_NEAR(wet.GDRY, 1.6079f, 0.0005f);
    EXPECT_NEAR(wet.GAMMA1, 1.6489f, 0.0005f);

    // A wet gas at 0 % humidity is exactly the dry gas.
    State none = wet;
    none.PHAI = 0;
    calc::density_step(none);
    EXPECT_EQ(none.GDRY, dry.GDRY);
    EXPECT_EQ(none.GAMMA1, dry.GAMMA1);
}

TEST(GasState, TheNormalStateGivesTheNormalDensity) {
    EXPECT_EQ(dry_gas(0, 0).GAMMA1, 1.293f);
}

// GDRY evaluated in extended precision from the stored operands and rounded once. The formula
// evaluated exactly (Python's fractions) and rounded once gives 0x1.f448dap-1 (0.97760); in
// double it stores 0x1.f448d8p-1, in float 0x1.f448dcp-1, so the test fails unless the formula
// is evaluated in long double.
TEST(GasState, DryDensityIsEvaluatedInExtendedPrecision) {
    State s = test::worked_example(Tap::corner);
    s.T1 = 162;
    s.P = 0x1.528af4p+11f;  // 2708.34229
    s.PHAI = 80;
    s.PD = 752.2028f;
    numeric::begin();
    calc::density_step(s);
    EXPECT_EQ(s.GDRY, 0x1.f448dap-1f) << std::hexfloat << s.GDRY;
}

}  // namespace

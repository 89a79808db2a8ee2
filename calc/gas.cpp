// Gas state at operating conditions: saturated water vapour at the gas temperature, the density
// of the dry-gas component at its partial pressure, and the operating density of a dry or wet gas.
// Pressures in mmH2O, taken as Kg/m2.
#include "calc/calc.hpp"
#include "numeric/numeric.hpp"

namespace calc {

using namespace numeric;

namespace {

// 0 deg C in kelvin, each kept as the reports have it: 273.15 in the gas density, whose normal
// state is 0 deg C and 1 atm; 273.16 in the water-vapour routines, as the float in PSAT and in
// the ideal-gas term of VSTEAM, as the double in VSTEAM's real-gas terms.
constexpr float kGasKelvin = 273.15f;
constexpr float kVapourKelvin = 273.16f;
constexpr double kVapourKelvinDouble = 273.16;

}  // namespace

// Saturated water-vapour pressure, Kg/m2:
// pd = pc / exp((Tc / T - 1) (7.21379 + (1.152E-5 - 4.787E-9 T) (t - 210)^2)),
// with the critical point of water Tc = 647.31 K, pc = 2256500 Kg/m2 and T = t + 273.16 K.
// The source of the correlation is not stated; the form is kept as the reports have it. No
// range is checked: any entered temperature is taken. The square, the exponential and the
// quotient are rounded where they are kept, in this order, so that the printed vapour values
// repeat.
void PSAT(float t, float& pd) {
    const float a = store(wide(t) - 210);
    const float a2 = store((wide(t) - 210) * wide(a));
    const long double tk = wide(t) + kVapourKelvin;
    const long double b = (((tk * -4.787e-9f) + 1.152e-5f) * wide(a2)) + 7.21379f;
    const long double x = ((647.31f / tk) - 1) * b;
    const float ex = store(EXP(x));
    pd = store(2256500 / wide(ex));
}

// Specific volume of water vapour, m3/Kg, at t deg C and the absolute pressure p Kg/m2: the
// ideal-gas volume R T / p (R = 47.06 kgf m/(kg K)) less the real-gas corrections in powers of
// p and of th = T / 100. Double precision throughout: p^25 reaches 1E148 near 300 deg C.
// Only the ideal-gas term takes the single-precision 273.16 and 47.06. The source of the
// correlation is not stated; the form is kept as the reports have it. No range is checked.
// Rounded once, at the end, where the volume is stored.
void VSTEAM(float t, float p, float& v) {
    const double td = t;
    const double pd = p;
    const double p5 = pd * pd * pd * pd * pd;
    const double p25 = POW(p5, 5.0);
    const double th = (td + kVapourKelvinDouble) / 100;
    const double lt = LOG(th);
    const double th27 = EXP(2.7 * lt);
    const double th84 = EXP(8.4 * lt);
    const double th305 = EXP(30.5 * lt);
    const double th147 = EXP(147 * lt);
    const double term0 = ((td + double{kVapourKelvin}) * double{47.06f}) / pd;
    const double term1 = 0.668 / th27;
    const double term2 = (((0.00631 * pd) - (1.81e-29 * p5)) + 437) / th84;
    const double term3 = (1.6e-10 * p5) / th305;
    const double term4 = (3.26e-43 * p25) / th147;
    v = store(term0 - (((term1 + term2) + term3) + term4));
}

// Saturated vapour at the gas temperature: pressure, specific volume, density (Kg/m3).
void vapour_step(State& s) {
    step = Step::vapour;
    begin();
    PSAT(s.T1, s.PD);
    VSTEAM(s.T1, s.PD, s.VD);
    s.GAMMAD = store(1 / wide(s.VD));
}

// Operating density, Kg/m3. The dry gas is taken at its partial pressure (absolute pressure
// less the vapour partial pressure) and at the operating temperature, with the compressibility
// factor; the vapour adds its partial density. Each is rounded where it is stored, GDRY being
// an operand of the calculation that follows.
void density_step(State& s) {
    step = Step::density;
    // rho_dry = (P + atm - phi pd) rho_n T_n / (T Z p_n)
    s.GDRY = store(((((wide(s.P) - ((wide(s.PHAI) / 100) * wide(s.PD))) + kAtmosphere) * wide(s.GAMMAN))
                    * kGasKelvin)
                   / (((wide(s.T1) + kGasKelvin) * wide(s.K)) * kAtmosphere));
    // rho = phi rho_vap + rho_dry
    s.GAMMA1 = store(((wide(s.PHAI) / 100) * wide(s.GAMMAD)) + wide(s.GDRY));
}

}  // namespace calc

// Flow-coefficient correlations: ISO 5167-1:1991 for corner, D and D/2 and flange taps, and the
// vena-contracta correlation.
#include "calc/correlations.hpp"

#include "calc/calc.hpp"
#include "numeric/numeric.hpp"

#include <cmath>

namespace calc {

using namespace numeric;

// Fixed once per calculation, before the passes; L1 is stored, as the reports have it, and
// the terms of C take the stored value.
TapGeometry tap_geometry(std::int32_t ITAP, float Dt) {
    TapGeometry g;
    if (ITAP == Tap::d_and_d2) {
        g.L1 = 1;
        g.L2 = 0.47f;
        g.CK = 0.039f;
    } else if (ITAP == Tap::flange) {
        g.L1 = store(kInch / wide(Dt));
        g.L2 = g.L1;
        g.CK = Dt > 58.62f ? 0.09f * wide(g.L1) : 0.039f;
    } else {  // corner taps: no tap distance, CK = 0.09 x 0
        g.CK = 0.09f * wide(g.L1);
    }
    return g;
}

// Each power is stored, as the reports have it, and the next takes the stored one; beta8 takes
// the product BETA beta3 unrounded, so that beta^8 does not inherit the rounding of beta^4.
Powers powers(long double beta, float BETA2, float BETA) {
    Powers w;
    w.beta3 = store(beta * wide(BETA2));
    w.beta4 = store(wide(BETA) * wide(w.beta3));
    w.beta8 = store((wide(BETA) * wide(w.beta3)) * wide(w.beta4));
    w.beta25 = store(wide(BETA2) * SQRT(wide(BETA)));
    w.beta21 = store(EXP(2.1f * LOG(wide(BETA))));
    return w;
}

float reynolds_term(float REDAV) { return store(EXP(0.75f * LOG(kReynoldsScale / wide(REDAV)))); }

// C = 0.5959 + 0.0312 beta^2.1 - 0.1840 beta^8 + 0.0029 beta^2.5 (1E6/Re)^0.75
//     + CK beta^4 / (1 - beta^4) - 0.0337 L2 beta^3,
// summed in the order below and rounded once, where C is stored.
float discharge_coefficient(const Powers& b, float r75, long double w, const TapGeometry& g) {
    const long double t1 = (g.CK * wide(b.beta4)) / w;
    const long double t2 = (wide(b.beta25) * wide(r75)) * 0.0029f;
    const long double t3 = (wide(g.L2) * wide(b.beta3)) * 0.0337f;
    const long double t4 = wide(b.beta21) * 0.0312f;
    const long double t5 = wide(b.beta8) * 0.184f;
    return store(((((t1 + t2) - t3) + t4) - t5) + 0.5959f);
}

// TAU = (P - DP RQ^2 + atm) / (P + atm), gauge pressures in mmH2O.
float pressure_ratio(float P, float DP, float RQ) {
    return store(((wide(P) - ((wide(DP) * wide(RQ)) * wide(RQ))) + kAtmosphere)
                 / (wide(P) + kAtmosphere));
}

// EPS = 1 - (0.3707 + 0.3184 beta^4) (1 - TAU^(1/kappa))^0.935. TAU^(1/kappa) stays unrounded and
// the term is stored, as the reports have it: 1 - TAU^(1/kappa) is small, so a rounding of the
// power moves the term's last bits, and a term carried on unrounded moves EPS, each by enough
// to change a printed last digit now and then.
float expansion_corner_taps_term(float TAU, float KAPPA) {
    const long double y = EXP((1 / wide(KAPPA)) * LOG(wide(TAU)));
    return store(EXP(0.935f * LOG(1 - y)));
}

float expansion_corner_taps(float x, float beta4) {
    return store(1 - (((wide(beta4) * 0.3184f) + 0.3707f) * wide(x)));
}

// EPS = 1 - (0.41 + 0.35 beta^4) (1 - TAU) / kappa, 1 - TAU being delta p / p1.
float expansion_d_and_flange_taps_term(float TAU, float KAPPA) {
    return store((1 / wide(KAPPA)) * (1 - wide(TAU)));
}

float expansion_d_and_flange_taps(float x, float beta4) {
    return store(1 - (((wide(beta4) * 0.35f) + 0.41f) * wide(x)));
}

namespace {

// The vena-contracta correlation is written for the pipe bore D in inches; with D = Dt / kInch
// and Dt in mm its bore terms become these constants, kept as the float decimals the reports
// have (0.07874 for 2 / 25.4 = 0.0787402).
constexpr float kK0Area = 0.3871f;   // mm^2: 0.0006 in^2 x 25.4^2, so 0.0006 / (D^2 m + 0.01 D)
                                     // = 0.3871 / (Dt^2 m + 0.254 Dt)
constexpr float kK0Bore = 0.254f;    // mm: 0.01 in x 25.4
constexpr float kBBBore = 0.07874f;  // 1/mm: 2 / 25.4, so 2 D beta^16 = 0.07874 Dt beta^16

// VCTAP table: downstream tap distance over the pipe bore by diameter ratio. Its source is not
// stated; the values are kept as the reports have them. BETA 0.1 to 0.8 is the range that
// checks::RNGVC accepts.
constexpr int kTapPoints = 16;
constexpr float kTapBeta[kTapPoints] = {0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f, 0.45f,
                                        0.50f, 0.55f, 0.60f, 0.65f, 0.70f, 0.75f, 0.80f, 0.85f};
constexpr float kTapXdf[kTapPoints] = {0.84f, 0.82f, 0.80f, 0.78f, 0.76f, 0.73f, 0.70f, 0.67f,
                                       0.63f, 0.59f, 0.55f, 0.50f, 0.45f, 0.40f, 0.34f, 0.28f};

}  // namespace

// Each term is stored once per calculation, as the reports have it, and every pass takes the
// stored values.
VenaContracta vena_contracta_terms(float Dt, float REDAV, float DP, float RQ, float P) {
    VenaContracta v;
    v.dsq = store(wide(Dt) * wide(Dt));
    v.dlin = store(wide(Dt) * kK0Bore);
    v.sre = store(SQRT(kReynoldsScale / wide(REDAV)));
    v.DPAV = store((wide(DP) * wide(RQ)) * wide(RQ));
    v.PABS = store(wide(P) + kAtmosphere);
    return v;
}

// ALPHA = K0 + BB sqrt(1E6 / Re), with D = Dt / kInch in inches:
// K0 = 0.5922 + 0.4252 (0.0006 / (D^2 beta^2 + 0.01 D) + beta^4 + 1.25 beta^16),
// BB = 0.00025 + 0.002325 (beta + 1.75 beta^4 + 10 beta^12 + 2 D beta^16);
// ALPHA includes the velocity of approach. beta^4 and beta^12 stay unrounded; beta^16, K0 and BB
// are stored where they are formed, as the reports have them.
float vena_contracta_alpha(const VenaContracta& v, float Dt, float BETA2, float BETA,
                           long double& beta4) {
    const long double m = wide(BETA2);
    beta4 = m * m;
    const long double beta12 = (beta4 * beta4) * beta4;
    const float beta16 = store(beta4 * beta12);
    const float K0 = store(((((kK0Area / ((wide(v.dsq) * m) + wide(v.dlin))) + (wide(beta16) * 1.25f))
                             + beta4) * 0.4252f) + 0.5922f);
    const float BB = store(((((((wide(Dt) * wide(beta16)) * kBBBore) + wide(BETA)) + (beta4 * 1.75f))
                             + (beta12 * 10)) * 0.002325f) + 0.00025f);
    return store((wide(v.sre) * wide(BB)) + wide(K0));
}

// EPS = 1 - ((0.41 + 0.35 beta^4) XP) / kappa, XP = DPAV / PABS being delta p / p1.
float expansion_vena_contracta_taps_term(const VenaContracta& v) {
    return store(wide(v.DPAV) / wide(v.PABS));
}

long double expansion_vena_contracta_taps(float XP, long double beta4, float KAPPA) {
    return 1 - ((((beta4 * 0.35f) + 0.41f) * wide(XP)) / wide(KAPPA));
}

// Linear interpolation over the table; the first segment also serves below 0.10 and the last
// one above 0.85 (outside the range of application, which the check reports).
void VCTAP(const float& BETA, float& XDF) {
    int i = 1;
    while (i < kTapPoints - 1 && kTapBeta[i] < BETA) ++i;
    const float x0 = kTapBeta[i - 1], x1 = kTapBeta[i];
    const float y0 = kTapXdf[i - 1], y1 = kTapXdf[i];
    XDF = store(wide(y0) - (((wide(y0) - wide(y1)) / (wide(x1) - wide(x0))) * (wide(BETA) - wide(x0))));
}

namespace {

// x^y as exp(y ln x), as the sizing forms its powers: powl takes five times as long, for a
// difference of a few units in the last place.
long double power(long double x, long double y) { return std::exp(y * std::log(x)); }

}  // namespace

// C = 0.5959 + 0.0312 beta^2.1 - 0.1840 beta^8 + 0.0029 beta^2.5 (1E6/Re)^0.75
//     + CK beta^4 / (1 - beta^4) - 0.0337 L2 beta^3, the decimals as long double decimals.
// The inch in mm as the exact decimal, where kInch is its float.
constexpr long double kInchDecimal = 25.4L;

DischargeTerms unrounded_discharge_coefficient(std::int32_t ITAP, long double beta, long double Dt) {
    long double L2 = 0, CK = 0;  // corner taps
    if (ITAP == Tap::d_and_d2) {
        L2 = 0.47L;
        CK = 0.039L;
    } else if (ITAP == Tap::flange) {
        L2 = kInchDecimal / Dt;
        CK = Dt > 58.62L ? 0.09L * L2 : 0.039L;
    }
    const long double beta2 = beta * beta, beta3 = beta2 * beta, beta4 = beta2 * beta2, beta8 = beta4 * beta4;
    const long double fixed = 0.5959L + 0.0312L * power(beta, 2.1L) - 0.1840L * beta8
                              + CK * beta4 / (1 - beta4) - 0.0337L * L2 * beta3;
    return {fixed, 0.0029L * beta2 * std::sqrt(beta)};
}

// ALPHA = K0 + BB sqrt(1E6 / Re):
// K0 = (0.3871 / (Dt^2 beta^2 + 0.254 Dt) + 1.25 beta^16 + beta^4) 0.4252 + 0.5922,
// BB = (0.07874 Dt beta^16 + beta + 1.75 beta^4 + 10 beta^12) 0.002325 + 0.00025.
VenaContractaAlphaTerms unrounded_vena_contracta_alpha(long double beta, long double Dt) {
    const long double beta2 = beta * beta, beta4 = beta2 * beta2, beta12 = beta4 * beta4 * beta4,
                      beta16 = beta12 * beta4;
    const long double K0 = (0.3871L / (Dt * Dt * beta2 + 0.254L * Dt) + 1.25L * beta16 + beta4) * 0.4252L + 0.5922L;
    const long double BB = (0.07874L * Dt * beta16 + beta + 1.75L * beta4 + 10 * beta12) * 0.002325L + 0.00025L;
    return {K0, BB};
}

// With z = (1 - x)^(1/kappa) and y = 1 - z: dEPS/dx = -a 0.935 y^0.935 / y x dz/dx, dz/dx =
// -z / (kappa (1 - x)).
Expansion unrounded_expansion_corner_taps(long double beta4, long double x, long double kappa) {
    const long double a = 0.3707L + 0.3184L * beta4;
    const long double z = power(1 - x, 1 / kappa);
    const long double y = 1 - z;
    const long double y935 = power(y, 0.935L);
    return {1 - a * y935, -a * 0.935L * (y935 / y) * (z / (kappa * (1 - x)))};
}

Expansion unrounded_expansion_d_and_flange_taps(long double beta4, long double x, long double kappa) {
    const long double a = 0.41L + 0.35L * beta4;
    return {1 - a * x / kappa, -a / kappa};
}

Expansion unrounded_expansion_vena_contracta_taps(long double beta4, long double x, long double kappa) {
    const long double a = beta4 * 0.35L + 0.41L;
    return {1 - (a * x) / kappa, -a / kappa};
}

}  // namespace calc

// Flow-coefficient correlations and the bore solver.
//
// Flow equation: W = 0.012522 EPS ALPHA m Dt^2 sqrt(DP GAMMA1), W in kg/h, Dt in mm, DP in
// mmH2O, GAMMA1 in Kg/m3, m = beta^2; 0.012522 = 3600 (pi / 4) sqrt(2 g) 1E-6. The solver finds
// m from the required product EAB2 = EPS ALPHA m by a fixed number of passes, so that identical
// conditions always give identical results.
#include <cfenv>
#include <cmath>

#include "calc.hpp"
#include "correlations.hpp"
#include "materials.hpp"
#include "numeric.hpp"

namespace calc {

using namespace numeric;

namespace {

// VCTAP table: downstream tap distance over the pipe bore by diameter ratio.
constexpr int kTapPoints = 16;
constexpr float kTapBeta[kTapPoints] = {0.10f, 0.15f, 0.20f, 0.25f, 0.30f, 0.35f, 0.40f, 0.45f,
                                        0.50f, 0.55f, 0.60f, 0.65f, 0.70f, 0.75f, 0.80f, 0.85f};
constexpr float kTapXdf[kTapPoints] = {0.84f, 0.82f, 0.80f, 0.78f, 0.76f, 0.73f, 0.70f, 0.67f,
                                       0.63f, 0.59f, 0.55f, 0.50f, 0.45f, 0.40f, 0.34f, 0.28f};

}  // namespace

// Five passes from C = 0.5929. Each pass takes the area ratio at which C / sqrt(1 - m^2) alone
// gives EAB2, evaluates the correlations there, and corrects the ratio by the expansion factor
// found, m = (EAB2 / EPS) / (C EA). The next pass starts again from the new C only.
void ORCAL(const std::int32_t& ITAP, const float& RQ, const float& Dt, const float& P,
           const float& DP, const float& EAB2, const float& KAPPA, float& AB2, float& C,
           const float& REDAV, float& BETA, float& BETA2, float& EA, float& ALPHA, float& EPS) {
    const TapGeometry g = tap_geometry(ITAP, Dt);
    C = 0.5929f;
    for (int pass = 0; pass < 5; ++pass) {
        const long double m = wide(EAB2) / SQRT((wide(EAB2) * wide(EAB2)) + (wide(C) * wide(C)));
        BETA2 = store(m);
        const long double beta = SQRT(m);
        BETA = store(beta);
        const Powers b = powers(beta, BETA2, BETA, REDAV);
        const long double w = 1 - wide(b.b4);
        C = discharge_coefficient(b, w, g);
        // Velocity of approach 1 / sqrt(1 - beta^4).
        EA = store(1 / SQRT(w));
        // Downstream over upstream absolute pressure at the average flow.
        const float TAU = store(((wide(P) - ((wide(DP) * wide(RQ)) * wide(RQ))) + 10332)
                                / (wide(P) + 10332));
        EPS = ITAP == 2 || ITAP == 3 ? expansion_form_b(TAU, KAPPA, b.b4)
                                     : expansion_form_a(TAU, KAPPA, b.b4);
        AB2 = store(wide(EAB2) / wide(EPS));
        ALPHA = store(wide(C) * wide(EA));
        const long double m_corrected = wide(AB2) / wide(ALPHA);
        BETA2 = store(m_corrected);
        BETA = store(SQRT(m_corrected));
    }
}

// Ten passes from the area ratio at which a flow coefficient 0.6 / sqrt(1 - m^2) gives EAB2.
// With the pipe bore in inches, D = Dt / 25.4:
// ALPHA = K0 + BB sqrt(1E6 / Re),
// K0 = 0.5922 + 0.4252 (0.0006 / (D^2 beta^2 + 0.01 D) + beta^4 + 1.25 beta^16),
// BB = 0.00025 + 0.002325 (beta + 1.75 beta^4 + 10 beta^12 + 2 D beta^16),
// ALPHA including the velocity of approach. C is not touched.
void VCCAL(const float& DP, const float& REDAV, const float& Dt, const float& P, const float& RQ,
           const float& KAPPA, float& EPS, const float& EAB2, float& AB2, float& BETA,
           float& BETA2, float& ALPHA) {
    // Start: m0 = sqrt(EAB2^2 / (EAB2^2 + 0.6^2)).
    const long double a2 = wide(EAB2) * wide(EAB2);
    const float a2_stored = store(a2);
    const long double m0 = SQRT(a2 / (wide(a2_stored) + 0.36f));
    BETA2 = store(m0);
    BETA = store(SQRT(m0));

    const float dsq = store(wide(Dt) * wide(Dt));
    const float dlin = store(wide(Dt) * 0.254f);
    const float sre = store(SQRT(1000000 / wide(REDAV)));
    const float DPAV = store((wide(DP) * wide(RQ)) * wide(RQ));  // differential at average flow
    const float PABS = store(wide(P) + 10332);

    for (int pass = 0; pass < 10; ++pass) {
        const long double m = wide(BETA2);
        const long double m2 = m * m;              // beta^4
        const long double m6 = (m2 * m2) * m2;     // beta^12
        const float m8 = store(m2 * m6);           // beta^16
        const float K0 = store(((((0.3871f / ((wide(dsq) * m) + wide(dlin))) + (wide(m8) * 1.25f))
                                 + m2) * 0.4252f) + 0.5922f);
        const float BB = store(((((((wide(Dt) * wide(m8)) * 0.07874f) + wide(BETA)) + (m2 * 1.75f))
                                 + (m6 * 10)) * 0.002325f) + 0.00025f);
        ALPHA = store((wide(sre) * wide(BB)) + wide(K0));
        // Expansion factor 1 - (0.41 + 0.35 beta^4) (delta p / p1) / kappa.
        const float XP = store(wide(DPAV) / wide(PABS));
        const long double eps = 1 - ((((m2 * 0.35f) + 0.41f) * wide(XP)) / wide(KAPPA));
        EPS = store(eps);
        const long double ab2 = wide(EAB2) / eps;
        AB2 = store(ab2);
        const long double m_next = ab2 / wide(ALPHA);
        BETA2 = store(m_next);
        BETA = store(SQRT(m_next));
    }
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

// Pipe Reynolds number cut down to a multiple of 10, truncating toward zero.
float multiple_of_ten(float re) { return store(10 * std::trunc(wide(re) / 10)); }

// The calculation sequence, from the operating density to the area expansion factors.
void calculation(State& s) {
    density_step(s);
    const float s1 = store(SQRT(wide(s.GAMMA1)));
    materials::MATEXP(s.IMATP, s.T1, s.CTEP);
    // Pipe bore at the operating temperature, mm.
    s.Dt = store((((wide(s.T1) - 20) * wide(s.CTEP)) + 1) * wide(s.D20));
    // Required EPS ALPHA m from the flow equation at maximum flow. The mass flow of a wet gas
    // includes its vapour: QMAX GAMMAN GAMMA1 / GDRY, so sqrt(GAMMA1) / GDRY remains.
    s.EAB2 = store(((wide(s.QMAX) * wide(s.GAMMAN)) * wide(s1))
                   / ((((SQRT(wide(s.DP)) * wide(s.Dt)) * wide(s.Dt)) * wide(s.GDRY)) * 0.012522f));
    s.RQ = store(wide(s.QAV) / wide(s.QMAX));
    // Re = 354 W / (Dt mu), W the mass flow in kg/h, Dt in mm, mu in cP;
    // 354 = 4 / (3600 pi) x 1E6, rounded.
    s.REDMX = store((((wide(s.QMAX) * wide(s.GAMMAN)) * wide(s.GAMMA1)) * 354)
                    / ((wide(s.Dt) * wide(s.IITA)) * wide(s.GDRY)));
    s.REDMX = multiple_of_ten(s.REDMX);
    s.REDAV = store((((wide(s.QAV) * wide(s.GAMMAN)) * wide(s.GAMMA1)) * 354)
                    / ((wide(s.Dt) * wide(s.IITA)) * wide(s.GDRY)));
    s.REDAV = multiple_of_ten(s.REDAV);

    if (s.ITAP == 4)
        VCCAL(s.DP, s.REDAV, s.Dt, s.P, s.RQ, s.KAPPA, s.EPS, s.EAB2, s.AB2, s.BETA, s.BETA2,
              s.ALPHA);
    else
        ORCAL(s.ITAP, s.RQ, s.Dt, s.P, s.DP, s.EAB2, s.KAPPA, s.AB2, s.C, s.REDAV, s.BETA,
              s.BETA2, s.EA, s.ALPHA, s.EPS);

    materials::MATEXP(s.IMATO, s.T1, s.CTEO);
    // Orifice bore at the operating temperature, and at 20 deg C: the bore to machine, mm.
    s.dt = store(wide(s.Dt) * wide(s.BETA));
    s.d20 = store(wide(s.dt) / (((wide(s.T1) - 20) * wide(s.CTEO)) + 1));

    // Tap positions from the plate, mm: one bore upstream; downstream half a bore (D and D/2
    // taps) or the tabulated fraction (vena-contracta taps). Corner and flange taps leave them.
    if (s.ITAP == 4) {
        VCTAP(s.BETA, s.XDF);
        s.XU = s.D20;
        s.XD = store(wide(s.D20) * wide(s.XDF));
    } else if (s.ITAP == 2) {
        s.XU = s.D20;
        s.XD = store(wide(s.D20) * 0.5f);
    }

    // Permanent pressure loss DP (1 - alpha m) / (1 + alpha m), mmH2O.
    s.PL = store(((1 - wide(s.AB2)) * wide(s.DP)) / (wide(s.AB2) + 1));
    // First-order area expansion of pipe and plate, 1 + 2 x coefficient x (T1 - 20).
    s.E1 = store((((wide(s.T1) - 20) * wide(s.CTEP)) * 2) + 1);
    s.E2 = store((((wide(s.T1) - 20) * wide(s.CTEO)) * 2) + 1);
}

struct Gathering {
    Gathering() { gathering = true; }
    ~Gathering() { gathering = false; }
};

// Raised so far: division by zero, invalid operation or overflow (x87 and SSE).
bool exception_raised() { return std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW) != 0; }

}  // namespace

// Run once gathering the exception flags; on any flag, run again from the same conditions with
// every step checked, which ends the program at the first failing step (see numeric.hpp).
void calculate(State& s) {
    const State conditions = s;
    textio::fp_begin();
    {
        const Gathering scope;
        calculation(s);
    }
    if (!exception_raised()) return;
    s = conditions;
    textio::fp_begin();
    calculation(s);
}

// The discharge coefficient that the report shows for vena-contracta taps, whose correlation
// gives the flow coefficient directly.
void report_discharge_coefficient(State& s) {
    textio::fp_begin();
    if (s.ITAP == 4) s.C = 0.6f;
}

// Flow computed back from the results, Nm3/h of dry gas:
// 0.012522 EPS AB2 Dt^2 sqrt(DP GAMMA1) / GAMMAN, for wet gas times GDRY / GAMMA1 (the share
// of dry gas in the mass flow). One rounding at the end.
void check_flow(State& s) {
    textio::fp_begin();
    const long double q = ((((((SQRT(wide(s.DP) * wide(s.GAMMA1)) * wide(s.EPS)) * wide(s.AB2))
                              * wide(s.Dt)) * wide(s.Dt)) * 0.012522f) / wide(s.GAMMAN));
    s.Qcal = s.IGAS == 2 ? store(q * (wide(s.GDRY) / wide(s.GAMMA1))) : store(q);
}

}  // namespace calc

// The bore solver: the diameter ratio from the required product EAB2 = EPS ALPHA m by a fixed
// number of passes over the correlations, so that identical conditions always give identical
// results.
#include "calc/calc.hpp"
#include "calc/correlations.hpp"
#include "numeric/numeric.hpp"

namespace calc {

using namespace numeric;

namespace {

// The pass counts: fixed, with no convergence test, as the reports have them, so that identical
// conditions always give identical results.
constexpr int kOrcalPasses = 5;
constexpr int kVccalPasses = 10;
// ORCAL's start discharge coefficient, as the reports have it.
constexpr float kOrcalStartC = 0.5929f;
// VCCAL starts from a flow coefficient 0.6: its square, as the float decimal 0.36.
constexpr float kVccalStartAlphaSquared = 0.36f;

}  // namespace

// Five passes from C = 0.5929. Each pass takes the area ratio at which C / sqrt(1 - m^2) alone
// gives EAB2, evaluates the correlations there, and corrects the ratio by the expansion factor
// found, m = (EAB2 / EPS) / (C EA). The next pass starts again from the new C only.
// The Reynolds-number term and the expansion term depend on the conditions alone. The first pass
// forms them at their place in its sequence, so that a failure in them ends the calculation at
// that step; the later passes would form the same values, raising no new flag, and reuse them.
void ORCAL(const std::int32_t& ITAP, const float& RQ, const float& Dt, const float& P,
           const float& DP, const float& EAB2, const float& KAPPA, float& AB2, float& C,
           const float& REDAV, float& BETA, float& BETA2, float& EA, float& ALPHA, float& EPS) {
    const TapGeometry g = tap_geometry(ITAP, Dt);
    const bool corner = ITAP != Tap::d_and_d2 && ITAP != Tap::flange;
    float r75 = 0, x = 0;
    // EAB2^2, exact in extended precision: it can raise no flag, so it is formed before the passes.
    const long double a2 = wide(EAB2) * wide(EAB2);
    C = kOrcalStartC;
    for (int pass = 0; pass < kOrcalPasses; ++pass) {
        const long double m = wide(EAB2) / SQRT(a2 + (wide(C) * wide(C)));
        BETA2 = store(m);
        const long double beta = SQRT(m);
        BETA = store(beta);
        const Powers b = powers(beta, BETA2, BETA);
        if (pass == 0) r75 = reynolds_term(REDAV);
        const long double w = 1 - wide(b.beta4);
        C = discharge_coefficient(b, r75, w, g);
        EA = store(1 / SQRT(w));  // velocity of approach 1 / sqrt(1 - beta^4)
        if (pass == 0) {
            step = Step::expansion;
            const float TAU = pressure_ratio(P, DP, RQ);
            x = corner ? expansion_corner_taps_term(TAU, KAPPA) : expansion_d_and_flange_taps_term(TAU, KAPPA);
            step = Step::solver;
        }
        EPS = corner ? expansion_corner_taps(x, b.beta4) : expansion_d_and_flange_taps(x, b.beta4);
        AB2 = store(wide(EAB2) / wide(EPS));
        ALPHA = store(wide(C) * wide(EA));
        // The root is taken of the unrounded quotient, not of the stored BETA2, as the reports
        // have it: the stored ratio would move BETA by a unit in its last place now and then.
        const long double m_corrected = wide(AB2) / wide(ALPHA);
        BETA2 = store(m_corrected);
        BETA = store(SQRT(m_corrected));
    }
}

// Ten passes from the area ratio at which a flow coefficient 0.6 / sqrt(1 - m^2) gives EAB2.
// Each pass evaluates ALPHA and EPS at the stored trial ratio and corrects it,
// m = (EAB2 / EPS) / ALPHA, with EPS and EAB2 / EPS unrounded. C is not touched. The pressure
// term of EPS depends on the conditions alone: the first pass forms it after its ALPHA, as
// every pass would, and the later passes reuse it.
void VCCAL(const float& DP, const float& REDAV, const float& Dt, const float& P, const float& RQ,
           const float& KAPPA, float& EPS, const float& EAB2, float& AB2, float& BETA,
           float& BETA2, float& ALPHA) {
    // Start: m0 = sqrt(EAB2^2 / (EAB2^2 + 0.6^2)). The square enters the numerator unrounded and
    // the denominator as its stored float, as the reports have it: either square in both places
    // moves the start ratio, and with it the last printed digit of some results.
    const long double a2 = wide(EAB2) * wide(EAB2);
    const float a2_stored = store(a2);
    const long double m0 = SQRT(a2 / (wide(a2_stored) + kVccalStartAlphaSquared));
    BETA2 = store(m0);
    BETA = store(SQRT(m0));

    const VenaContracta v = vena_contracta_terms(Dt, REDAV, DP, RQ, P);
    float XP = 0;
    for (int pass = 0; pass < kVccalPasses; ++pass) {
        long double beta4;
        ALPHA = vena_contracta_alpha(v, Dt, BETA2, BETA, beta4);
        if (pass == 0) {
            step = Step::expansion;
            XP = expansion_vena_contracta_taps_term(v);
            step = Step::solver;
        }
        const long double eps = expansion_vena_contracta_taps(XP, beta4, KAPPA);
        EPS = store(eps);
        const long double ab2 = wide(EAB2) / eps;
        AB2 = store(ab2);
        const long double m_next = ab2 / wide(ALPHA);
        BETA2 = store(m_next);
        BETA = store(SQRT(m_next));
    }
}

}  // namespace calc

// Flow-coefficient correlations of ISO 5167-1:1991 for corner, D and D/2 and flange taps.
#include "correlations.hpp"

#include "numeric.hpp"

namespace calc {

using namespace numeric;

// Fixed once per calculation, before the passes.
TapGeometry tap_geometry(std::int32_t ITAP, float Dt) {
    TapGeometry g;
    if (ITAP == 2) {
        g.L1 = 1;
        g.L2 = 0.47f;
        g.CK = 0.039f;
    } else if (ITAP == 3) {
        g.L1 = store(25.4f / wide(Dt));
        g.L2 = g.L1;
        g.CK = Dt > 58.62f ? 0.09f * wide(g.L1) : 0.039f;
    } else {  // corner taps: no tap distance, CK = 0.09 x 0
        g.CK = 0.09f * wide(g.L1);
    }
    return g;
}

// Each power is stored; b8 takes the product BETA b3 unrounded.
Powers powers(long double beta, float BETA2, float BETA, float REDAV) {
    Powers w;
    w.b3 = store(beta * wide(BETA2));
    w.b4 = store(wide(BETA) * wide(w.b3));
    w.b8 = store((wide(BETA) * wide(w.b3)) * wide(w.b4));
    w.b25 = store(wide(BETA2) * SQRT(wide(BETA)));
    w.b21 = store(EXP(2.1f * LOG(wide(BETA))));
    w.r75 = store(EXP(0.75f * LOG(1000000 / wide(REDAV))));
    return w;
}

// Discharge coefficient (Stolz equation, ISO 5167-1:1991):
// C = 0.5959 + 0.0312 beta^2.1 - 0.1840 beta^8 + 0.0029 beta^2.5 (1E6/Re)^0.75
//     + CK beta^4 / (1 - beta^4) - 0.0337 L2 beta^3,
// summed in the order below; w = 1 - beta^4 unrounded.
float discharge_coefficient(const Powers& b, long double w, const TapGeometry& g) {
    const long double t1 = (g.CK * wide(b.b4)) / w;
    const long double t2 = (wide(b.b25) * wide(b.r75)) * 0.0029f;
    const long double t3 = (wide(g.L2) * wide(b.b3)) * 0.0337f;
    const long double t4 = wide(b.b21) * 0.0312f;
    const long double t5 = wide(b.b8) * 0.184f;
    return store(((((t1 + t2) - t3) + t4) - t5) + 0.5959f);
}

// Expansion factor of corner taps:
// EPS = 1 - (0.3707 + 0.3184 beta^4) (1 - TAU^(1/kappa))^0.935.
float expansion_form_a(float TAU, float KAPPA, float b4) {
    const long double y = EXP((1 / wide(KAPPA)) * LOG(wide(TAU)));
    const float x = store(EXP(0.935f * LOG(1 - y)));
    return store(1 - (((wide(b4) * 0.3184f) + 0.3707f) * wide(x)));
}

// Expansion factor of D and D/2 and flange taps (ISO 5167-1:1991):
// EPS = 1 - (0.41 + 0.35 beta^4) (1 - TAU) / kappa, 1 - TAU being delta p / p1.
float expansion_form_b(float TAU, float KAPPA, float b4) {
    const float x = store((1 / wide(KAPPA)) * (1 - wide(TAU)));
    return store(1 - (((wide(b4) * 0.35f) + 0.41f) * wide(x)));
}

}  // namespace calc

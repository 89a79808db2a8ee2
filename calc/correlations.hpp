#pragma once
// Inside the calculation core: the steps of the ISO 5167-1:1991 correlations that ORCAL
// evaluates in each pass (corner, D and D/2, flange taps). Every result is stored as a float,
// except CK of flange taps and the unrounded values named below.

#include <cstdint>

namespace calc {

// Tap distances over the pipe bore, L1 upstream and L2 downstream, and the whole coefficient CK
// of the term beta^4 / (1 - beta^4). Flange taps sit one inch (25.4 mm) from the plate; above a
// bore of 58.62 mm, where 25.4 / Dt falls below 0.039 / 0.09, CK = 0.09 L1 continues the 0.039
// of the smaller bores.
struct TapGeometry {
    float L1 = 0, L2 = 0;
    long double CK = 0;  // the flange-tap product 0.09 L1 is kept unrounded
};
TapGeometry tap_geometry(std::int32_t ITAP, float Dt);

// Powers of the trial ratio: beta^3, beta^4, beta^8, beta^2.5, beta^2.1, and (1E6 / Re)^0.75.
struct Powers {
    float b3, b4, b8, b25, b21, r75;
};
// beta is the unrounded square root of the trial m whose stored values are BETA2 and BETA.
Powers powers(long double beta, float BETA2, float BETA, float REDAV);

// Discharge coefficient C from the powers and the tap geometry; w = 1 - b4, unrounded.
float discharge_coefficient(const Powers& b, long double w, const TapGeometry& g);

// Expansion factor EPS at the pressure ratio TAU: form A for corner taps, form B for D and D/2
// and flange taps.
float expansion_form_a(float TAU, float KAPPA, float b4);
float expansion_form_b(float TAU, float KAPPA, float b4);

}  // namespace calc

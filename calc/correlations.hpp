#pragma once
// Inside the calculation core: every flow-coefficient correlation, evaluated by the passes of
// ORCAL (corner, D and D/2, flange taps: ISO 5167-1:1991) and VCCAL (vena-contracta taps).
// Every result is stored as a float, except the unrounded values named below.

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

// Discharge coefficient C (Stolz equation) from the powers and the tap geometry; w = 1 - b4,
// unrounded.
float discharge_coefficient(const Powers& b, long double w, const TapGeometry& g);

// Ratio TAU of the absolute static pressures downstream and upstream of the plate at the average
// flow, whose differential pressure is DP RQ^2.
float pressure_ratio(float P, float DP, float RQ);

// Expansion factor of corner taps at the pressure ratio TAU (form A, a power law in TAU).
float expansion_corner_taps(float TAU, float KAPPA, float b4);
// Expansion factor of D and D/2 and flange taps (form B, the ISO 5167-1:1991 expansibility).
float expansion_d_and_flange_taps(float TAU, float KAPPA, float b4);

// Vena-contracta taps: the terms fixed once per calculation, each stored.
struct VenaContracta {
    float dsq;   // Dt^2
    float dlin;  // Dt 0.254
    float sre;   // sqrt(1E6 / REDAV)
    float DPAV;  // differential pressure at the average flow, DP RQ^2
    float PABS;  // absolute upstream pressure
};
VenaContracta vena_contracta_terms(float Dt, float REDAV, float DP, float RQ, float P);
// Flow coefficient ALPHA of vena-contracta taps at the stored trial ratio (m = BETA2, BETA); m2 is
// set to beta^4, unrounded, for the expansion factor of the same pass.
float vena_contracta_alpha(const VenaContracta& v, float Dt, float BETA2, float BETA,
                           long double& m2);
// Expansion factor of vena-contracta taps (form C: form B's equation in another grouping, with the
// unrounded beta^4); returned unrounded, as the pass carries it on.
long double expansion_vena_contracta_taps(const VenaContracta& v, long double m2, float KAPPA);

}  // namespace calc

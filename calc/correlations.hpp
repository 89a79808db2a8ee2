#pragma once
// Inside the calculation core: every flow-coefficient correlation, evaluated by the passes of
// ORCAL (corner, D and D/2, flange taps: ISO 5167-1:1991) and VCCAL (vena-contracta taps).
// Every result is stored as a float, except the unrounded values named below. The range of
// application of each is checked on the results by checks::RNGCHK (corner, D and D/2, flange
// taps) and checks::RNGVC (vena-contracta taps), which report and do not stop.

#include <cstdint>

namespace calc {

// One inch, mm: the distance of flange taps from the plate, and the unit of the pipe bore in the
// vena-contracta correlation.
inline constexpr float kInch = 25.4f;

// The 10^6 of the Reynolds-number terms, (10^6 / ReD)^0.75 and sqrt(10^6 / ReD): whole, so exact.
inline constexpr long double kReynoldsScale = 1000000;

// Tap distances over the pipe bore, L1 upstream and L2 downstream, and the whole coefficient CK
// of the term beta^4 / (1 - beta^4). Flange taps sit one inch (kInch) from the plate; above a
// bore of 58.62 mm, where 25.4 / Dt falls below 0.039 / 0.09, CK = 0.09 L1 continues the 0.039
// of the smaller bores.
struct TapGeometry {
    float L1 = 0, L2 = 0;
    long double CK = 0;  // the flange-tap product 0.09 L1 is kept unrounded
};
TapGeometry tap_geometry(std::int32_t ITAP, float Dt);

// Powers of the trial ratio: beta^3, beta^4, beta^8, beta^2.5, beta^2.1.
struct Powers {
    float beta3, beta4, beta8, beta25, beta21;
};
// beta is the unrounded square root of the trial m whose stored values are BETA2 and BETA.
Powers powers(long double beta, float BETA2, float BETA);
// The Reynolds-number term (1E6 / Re)^0.75 at the average flow.
float reynolds_term(float REDAV);

// Discharge coefficient C, the Stolz equation of ISO 5167-1:1991 for orifice plates with its
// tap-distance terms, from the powers, the Reynolds-number term r75 and the tap geometry;
// w = 1 - beta4, unrounded. Its range (dt, Dt, BETA, REDAV) is checked by checks::RNGCHK.
float discharge_coefficient(const Powers& b, float r75, long double w, const TapGeometry& g);

// Ratio TAU of the absolute static pressures downstream and upstream of the plate at the average
// flow, whose differential pressure is DP RQ^2.
float pressure_ratio(float P, float DP, float RQ);

// Expansion factor EPS = 1 - (a + b beta^4) x in two steps: the term x, which the pressure ratio
// TAU and kappa fix, and the factor at beta^4.
// Corner taps (form A, a power law in TAU): x = (1 - TAU^(1/kappa))^0.935. Its source is not
// stated; the form is kept as the reports have it.
float expansion_corner_taps_term(float TAU, float KAPPA);
float expansion_corner_taps(float x, float beta4);
// D and D/2 and flange taps (form B, the expansibility factor of orifice plates in
// ISO 5167-1:1991): x = (1 - TAU) / kappa.
float expansion_d_and_flange_taps_term(float TAU, float KAPPA);
float expansion_d_and_flange_taps(float x, float beta4);

// Vena-contracta taps: the terms fixed once per calculation, each stored.
struct VenaContracta {
    float dsq;   // Dt^2
    float dlin;  // Dt 0.254
    float sre;   // sqrt(1E6 / REDAV)
    float DPAV;  // differential pressure at the average flow, DP RQ^2
    float PABS;  // absolute upstream pressure
};
VenaContracta vena_contracta_terms(float Dt, float REDAV, float DP, float RQ, float P);
// Flow coefficient ALPHA of vena-contracta taps at the stored trial ratio (m = BETA2, BETA); beta4 is
// set to beta^4, unrounded, for the expansion factor of the same pass. The source of the
// correlation is not stated; the form is kept as the reports have it. Its range (D20, BETA,
// REDAV) is checked by checks::RNGVC.
float vena_contracta_alpha(const VenaContracta& v, float Dt, float BETA2, float BETA,
                           long double& beta4);
// Expansion factor of vena-contracta taps (form C: form B's equation in another grouping, with the
// unrounded beta^4), from the pressure term XP = delta p / p1 (expansion_vena_contracta_taps_term);
// returned unrounded, as the pass carries it on.
float expansion_vena_contracta_taps_term(const VenaContracta& v);
long double expansion_vena_contracta_taps(float XP, long double beta4, float KAPPA);

// The same correlations without their roundings, in long double throughout, for rating a given
// bore: beta and Dt are fixed there, so each is split into the part that beta and Dt fix, formed
// once, and its dependence on the one quantity the rating solves for. Real powers are formed as
// exp(y ln x).

// Stolz discharge coefficient (tap types 1 to 3) as C = fixed + reynolds (1E6 / Re)^0.75, with the
// tap distances and CK of tap_geometry unrounded: L2 = 25.4 / Dt and CK = 0.09 x 25.4 / Dt for
// flange taps above Dt 58.62 mm.
struct DischargeTerms {
    long double fixed, reynolds;
};
DischargeTerms unrounded_discharge_coefficient(std::int32_t ITAP, long double beta, long double Dt);

// Vena-contracta flow coefficient as ALPHA = K0 + BB sqrt(1E6 / Re) (vena_contracta_alpha).
struct VenaContractaAlphaTerms {
    long double K0, BB;
};
VenaContractaAlphaTerms unrounded_vena_contracta_alpha(long double beta, long double Dt);

// Expansion factor EPS at the pressure term x = delta p / p1, with its slope dEPS/dx; beta4 = beta^4.
struct Expansion {
    long double eps, slope;
};
// Form A, corner taps: 1 - (0.3707 + 0.3184 beta4) (1 - (1 - x)^(1/kappa))^0.935.
Expansion unrounded_expansion_corner_taps(long double beta4, long double x, long double kappa);
// Form B, D and D/2 and flange taps: 1 - (0.41 + 0.35 beta4) x / kappa.
Expansion unrounded_expansion_d_and_flange_taps(long double beta4, long double x, long double kappa);
// Form C, vena-contracta taps: 1 - ((0.41 + 0.35 beta4) x) / kappa, form B in the grouping of VCCAL.
Expansion unrounded_expansion_vena_contracta_taps(long double beta4, long double x, long double kappa);

}  // namespace calc

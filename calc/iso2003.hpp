#pragma once
// The orifice plate of ISO 5167-2:2003, in double precision and SI units: the Reader-Harris/
// Gallagher discharge coefficient, the expansibility factor, the bore that passes a given mass
// flow, and the limits of use of the standard. Standalone: it shares nothing with the float
// calculation of ISO 5167-1:1991 in calc.hpp. Nothing here throws, loops without bound or
// touches the floating-point exception flags; an answer that does not exist is reported as such.

namespace calc::iso2003 {

// Pressure tappings of the orifice plate.
enum class Taps { corner, d_and_d2, flange };

// Discharge coefficient C, Reader-Harris/Gallagher, ISO 5167-2:2003 eq. (4), with the small-pipe
// term for D < 71.12 mm. D_mm pipe bore in mm, beta = d/D, ReD the pipe Reynolds number.
// Evaluated as written, without extensions below the limits of use.
double discharge_coefficient(Taps taps, double D_mm, double beta, double ReD);

// Expansibility factor epsilon, eq. (5): 1 - (0.351 + 0.256 b^4 + 0.93 b^8)(1 - (p2/p1)^(1/kappa)).
// p1, p2 absolute pressures at the upstream and downstream tappings, Pa (any one unit will do).
double expansibility(double beta, double p1, double p2, double kappa);

// Operating conditions in SI: mass flow qm kg/s, density at the upstream tapping rho1 kg/m3,
// dynamic viscosity mu Pa s, isentropic exponent kappa, upstream absolute pressure p1 Pa,
// differential pressure dp Pa, pipe bore D m (at operating temperature).
struct Conditions {
    Taps taps;
    double qm, rho1, mu, kappa, p1, dp, D;
};

// Why there is no bore:
//   pressure    the inputs are finite but give no pressure ratio in (0, 1): p1 <= 0, dp <= 0
//               or dp >= p1;
//   no_root     no beta in [0.01, 0.99] passes qm (the flow is too large, or too small);
//   not_finite  an input is NaN or infinite, qm, rho1, mu, kappa or D is not positive, or a
//               quantity of the calculation overflows or has no value.
enum class NoBore { none, pressure, no_root, not_finite };

// The bore that passes qm: beta = d/D, d in m, C and eps at that bore, and the pipe Reynolds
// number 4 qm / (pi D mu). With no_bore other than none, the numbers are 0 or partial.
struct Bore {
    NoBore no_bore = NoBore::none;
    double beta = 0, d = 0, C = 0, eps = 0, ReD = 0;
};

// The diameter ratio at which eq. (1), qm = C / sqrt(1 - b^4) eps (pi/4) d^2 sqrt(2 dp rho1),
// gives qm: the smallest beta in [0.01, 0.99] at which the flow of the bore rises through qm,
// converged to 1e-12 in beta.
Bore solve(const Conditions& c);

// Limits of use of ISO 5167-2:2003 (5.3.1) for orifice plates, checked on a converged bore with
// d and D as given (at operating temperature); one bit per unmet limit, 0 when all are met.
// Bounds are inclusive; a NaN counts as unmet.
enum Limit : unsigned {
    bore_too_small = 1,          // d < 12.5 mm
    pipe_out_of_range = 2,       // D outside 50 .. 1000 mm
    beta_out_of_range = 4,       // beta outside 0.1 .. 0.75
    reynolds_too_low = 8,        // corner, D and D/2: ReD < 5000 (beta <= 0.56), < 16000 beta^2
                                 // (beta > 0.56); flange: ReD < 5000 or < 170 beta^2 D_mm
    pressure_ratio_too_low = 16  // p2/p1 < 0.75, where eq. (5) no longer applies
};
unsigned unmet_limits(const Conditions& c, const Bore& b);

}  // namespace calc::iso2003

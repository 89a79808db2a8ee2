#pragma once
// The orifice plate of ISO 5167-2:2003, in double precision and SI units: the Reader-Harris/
// Gallagher discharge coefficient, the expansibility factor, the bore that passes a given mass
// flow, and the limits of use of the standard. Standalone: it shares nothing with the float
// calculation of ISO 5167-1:1991 in calc.hpp. Nothing here throws, loops without bound or
// touches the floating-point exception flags; an answer that does not exist is reported as such.

#include <optional>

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
// differential pressure dp Pa, pipe bore D m (at operating temperature). A liquid has kappa
// infinite: (p2/p1)^(1/kappa) is then exactly 1, eps exactly 1 and U_EPS 0.
struct Iso2003Line {
    Taps taps;
    double qm, rho1, mu, kappa, p1, dp, D;
};

// The permanent pressure loss of the plate, ISO 5167-2:2003 5.4.1, in the unit of dp:
// (sqrt(1 - b^4 (1 - C^2)) - C b^2) / (sqrt(1 - b^4 (1 - C^2)) + C b^2) dp.
double pressure_loss(double beta, double C, double dp);

// Why there is no bore:
//   pressure    the inputs are finite but give no pressure ratio in (0, 1): p1 <= 0, dp <= 0
//               or dp >= p1;
//   no_root     no beta in [0.01, 0.99] passes qm (the flow is too large, or too small);
//   not_finite  an input is NaN or infinite (kappa aside), qm, rho1, mu, kappa or D is not positive, or a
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
Bore solve(const Iso2003Line& c);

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
unsigned unmet_limits(const Iso2003Line& c, const Bore& b);

// Rating a given bore d (m, at operating temperature) in the pipe of the conditions: the mass
// flow that it passes at c.dp (c.qm is not read), or the differential pressure that it makes at
// c.qm (c.dp is not read). C is taken at the Re_D of the flow itself, and the solution is checked
// against the limits of use (unmet_limits). Why there is no answer:
//   bore_not_smaller  d is not smaller than D;
//   pressure          p1 <= 0, or the dp given or needed is not in (0, p1): a qm above the
//                     largest flow that the plate passes below p1;
//   no_root           at the dp given eps is zero or below (rate_mass_flow), or no solution is
//                     reached;
//   not_finite        an input is NaN or infinite (kappa aside), qm, rho1, mu, kappa, d or D is not positive, or
//                     a quantity overflows.
enum class NoRating { none, bore_not_smaller, pressure, no_root, not_finite };
struct Iso2003Rating {
    NoRating no_rating = NoRating::none;
    Iso2003Line conditions{};  // as given, with the qm or dp solved for
    Bore bore;                // beta, d, C and eps at the solution, and its Re_D
    unsigned unmet = 0;       // the limits of use not met at the solution (Limit bits)
};
Iso2003Rating rate_mass_flow(const Iso2003Line& c, double d);
Iso2003Rating rate_differential_pressure(const Iso2003Line& c, double d);

// Instrument uncertainties that a user may give, % (relative, at the same level of confidence
// as the standard's): of D, of d, of dp and of rho1.
struct Instruments {
    std::optional<double> D, d, dp, rho1;
};
enum Given : unsigned { given_D = 1, given_d = 2, given_dp = 4, given_rho1 = 8 };

// Uncertainty of a converged bore or rating, %:
//   U_C   of C, ISO 5167-2:2003 5.3.3.1: (0.7 - b) for 0.1 <= b < 0.2, 0.5 for 0.2 <= b <= 0.6,
//         (1.667 b - 0.5) for 0.6 < b <= 0.75; plus 0.9 (0.75 - b)(2.8 - D / 25.4) for D below
//         71.12 mm; plus 0.5 for b > 0.5 and Re_D < 10000;
//   U_EPS of eps, 5.3.3.2: 3.5 dp / (kappa p1);
//   U_QM  of qm, ISO 5167-1:2003 clause 8: sqrt(U_C^2 + U_EPS^2 + (2 b^4 / (1 - b^4))^2 U_D^2
//         + (2 / (1 - b^4))^2 U_d^2 + U_dp^2 / 4 + U_rho1^2 / 4), an instrument not given
//         counting 0.
// Outside the limits of use (unmet_limits) the standard states none: stated is false, unmet says
// why, and the figures are 0. given names the instrument uncertainties that were given.
struct Uncertainty {
    bool stated = false;
    unsigned unmet = 0;  // Limit bits
    unsigned given = 0;  // Given bits
    double U_C = 0, U_EPS = 0, U_QM = 0;
};
Uncertainty uncertainty(const Iso2003Line& c, const Bore& b, const Instruments& u = {});

}  // namespace calc::iso2003

#pragma once
// Rating a given plate by the correlations of the legacy sizing (ISO 5167-1:1991 and the
// vena-contracta correlation): the differential pressure the plate makes at a flow, or the flow it
// passes at a differential pressure. The conditions are the floats the sizing holds; the rating
// itself runs in long double without roundings to float, to convergence, with the Reynolds number
// not truncated. C (or ALPHA) is taken at the Reynolds number of the flow rated and EPS at the
// differential pressure rated. Nothing here ends the program or touches the exception flags,
// except rating_conditions, which runs the sizing's own steps.
//
// Units as on the report: mm, mmH2O, Nm3/h of dry gas, kg/h, Kg/m3, cP.

#include <cstdint>

#include "state/state.hpp"

namespace calc::rating {

// The conditions of a rating, as the sizing holds them.
struct RatingLine {
    std::int32_t ITAP = 0;
    float GAMMAN = 0;          // Kg/Nm3
    float GAMMA1 = 0, GDRY = 0;  // operating density and its dry-gas share, Kg/m3
    float P = 0;               // working gauge pressure, mmH2O
    float T1 = 0;              // deg C
    float IITA = 0, KAPPA = 0;
    float D20 = 0;             // pipe bore at 20 deg C, mm
    float CTEP = 0, CTEO = 0;  // expansion coefficients of pipe and plate at T1, 1/deg C
};

// The conditions of the state as the sizing forms them: its density step (GDRY, GAMMA1) and the
// materials' coefficients at T1, on a state whose vapour step has run and whose working pressure
// P is set. A failing step ends the program as it does in the sizing.
RatingLine rating_conditions(const State& s);

// Why a rating has no answer:
//   bore_not_smaller  the plate bore at T1 is not smaller than the pipe bore (beta >= 1);
//   dp_not_below_p    the differential pressure (given, or needed by the flow) is at or above
//                     the absolute upstream pressure P + 10332;
//   eps_not_positive  EPS at the differential pressure is not positive;
//   no_flow           the equation passes no such flow: the flow coefficient at the flow is not
//                     positive, or the solution does not converge;
//   not_finite        an input is not positive and finite (the flow, DP, bore, pipe, densities,
//                     viscosity, kappa), or a quantity overflows.
enum class RatingRefusal { none, bore_not_smaller, dp_not_below_p, eps_not_positive, no_flow, not_finite };

// A rated point: the solved quantity with the coefficients there. With a refusal other than
// none, the numbers are 0 or partial.
struct Rated {
    RatingRefusal refusal = RatingRefusal::none;
    long double Dt = 0, dt = 0, beta = 0;  // pipe and plate bore at T1 (mm), dt / Dt
    long double Q = 0;                     // flow, Nm3/h of dry gas
    long double W = 0;                     // mass flow Q GAMMAN GAMMA1 / GDRY, kg/h
    long double DP = 0;                    // differential pressure, mmH2O
    long double Re = 0;                    // pipe Reynolds number 354 W / (Dt IITA)
    long double C = 0;                     // discharge coefficient; 0 for vena-contracta taps
    long double ALPHA = 0, EPS = 0;
    long double PL = 0;                    // pressure loss DP (1 - ALPHA m) / (1 + ALPHA m), mmH2O
};

// The differential pressure that a plate of bore d20 (mm at 20 deg C) makes at the flow Q. The
// bore and the flow or DP are typed floats; they are taken as long double so that a bore or a
// flow found by another calculation can be rated as it is.
Rated dp_at_flow(const RatingLine& c, long double d20, long double Q);
// The flow that a plate of bore d20 passes at the differential pressure DP.
Rated flow_at_dp(const RatingLine& c, long double d20, long double DP);

}  // namespace calc::rating

#pragma once
// The calculation core: gas state at operating conditions, the flow-coefficient correlations and
// the fixed-count bore solver, on the program state. Every stored real is a float; every formula
// is evaluated in x87 extended precision from the stored operands and rounded once when stored
// (numeric/numeric.hpp). A failing step (square root of a negative number, division by zero,
// overflow ...) ends the program with the math-error or arithmetic-exception report.
//
// vapour_step, calculate and the two report-time routines are the entry points: each starts
// from cleared exception flags. The other routines are their steps; called alone, they expect
// the caller to have cleared the flags (numeric::begin).
//
// Beside them: calc/rating.hpp rates a given plate by the same correlations, unrounded and to
// convergence (the DP at a flow, or the flow at a DP); calc/iso2003.hpp sizes and rates by
// ISO 5167-2:2003, with the uncertainty of the result.

#include <cstdint>

#include "calc/iso2003.hpp"
#include "state/state.hpp"

namespace calc {

// The legacy atmosphere (mmH2O) and standard gravity of the program state.
using ::kAtmosphere;
using ::kGravity;
// The constant of the flow equation W = 0.012522 EPS ALPHA m Dt^2 sqrt(DP GAMMA1), W the mass flow
// in kg/h, Dt in mm, DP in mmH2O, GAMMA1 in Kg/m3: 3600 (pi / 4) sqrt(2 g) 1E-6.
// The legacy sizing stores it as a float; the rating, solved to convergence, takes the decimal.
inline constexpr long double kFlowConstantDecimal = 0.012522L;
inline constexpr float kFlowConstant = static_cast<float>(kFlowConstantDecimal);
// Re = 4 W / (pi D mu) with W in kg/h, D in mm and mu in cP: 4 / (3600 pi) x 1E6 = 353.68,
// rounded to 354 as the reports have it.
inline constexpr int kReynoldsConstant = 354;

// The step of the calculation under way, per thread, as the failure of a step leaves it: each
// step names itself as it begins, so that the caller can say which one failed and why.
enum class Step { none, vapour, pressure, density, flow, reynolds, expansion, solver, bore, check_flow };
inline thread_local Step step = Step::none;

// Saturated water-vapour pressure pd (Kg/m2) at t (deg C).
void PSAT(float t, float& pd);
// Specific volume v (m3/Kg) of water vapour at t (deg C) and absolute pressure p (Kg/m2);
// evaluated in double.
void VSTEAM(float t, float p, float& v);
// Vapour step, run as soon as T1 is entered: PD, VD and GAMMAD from T1.
void vapour_step(State& s);
// Density step, the first step of every calculation: GDRY, then GAMMA1.
void density_step(State& s);

// Diameter ratio for corner, D and D/2 and flange taps: five passes from C = 0.5929.
void ORCAL(const std::int32_t& ITAP, const float& RQ, const float& Dt, const float& P,
           const float& DP, const float& EAB2, const float& KAPPA, float& AB2, float& C,
           const float& REDAV, float& BETA, float& BETA2, float& EA, float& ALPHA, float& EPS);
// Diameter ratio for vena-contracta taps: ten passes from the ratio of a coefficient 0.6.
void VCCAL(const float& DP, const float& REDAV, const float& Dt, const float& P, const float& RQ,
           const float& KAPPA, float& EPS, const float& EAB2, float& AB2, float& BETA,
           float& BETA2, float& ALPHA);
// Downstream tap distance of vena-contracta taps as a fraction of the pipe bore.
void VCTAP(const float& BETA, float& XDF);

// The whole calculation, from the operating density to E1 and E2. Asks and writes nothing.
void calculate(State& s);

// Report-time quantities, formed by the report just before their lines.
void report_discharge_coefficient(State& s);  // C = 0.6 for vena-contracta taps
void check_flow(State& s);                    // Qcal, computed back from the results

// ISO 5167-2:2003 beside the legacy result, on request: the bore for the conditions of the latest
// calculation, taken at maximum flow and DP as ISO 5167 sizing does, in double precision and SI
// units (the legacy coefficients are taken at average flow). It runs after the legacy calculation
// and check, from cleared exception flags and leaving them cleared; it never ends the program.
struct Iso2003Beside {
    bool covered = false;          // vena-contracta taps are not
    iso2003::Iso2003Line conditions{};
    iso2003::Bore bore;
    double dt = 0, d20 = 0;        // the bore at operating temperature and at 20 deg C, mm
    double delta_mm = 0;           // d20 less the legacy d20 as computed, mm
    double delta_pct = 0;          // the same in % of the legacy d20
    unsigned unmet = 0;            // iso2003::Limit bits
};
Iso2003Beside iso2003_beside(const State& s);
// The conditions of the state in SI, as ISO 2003 takes them (D and D/2 taps for vena-contracta):
// qm from QMAX, dp from DP, D from Dt. 1 mmH2O = kGravity Pa.
iso2003::Iso2003Line iso2003_conditions(const State& s);

}  // namespace calc

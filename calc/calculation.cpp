// The calculation sequence on the program state, from the operating density to the area
// expansion factors, and the quantities that the report forms at report time.
#include "calc/calc.hpp"
#include "materials/materials.hpp"
#include "numeric/numeric.hpp"

#include <cmath>

namespace calc {

using namespace numeric;

namespace {

// The discharge coefficient that the report shows for vena-contracta taps, whose correlation
// gives the flow coefficient directly.
constexpr float kVenaContractaC = 0.6f;

// Pipe Reynolds number at the normal flow q (Nm3/h): Re = 354 W / (Dt mu), W = q GAMMAN GAMMA1 /
// GDRY the mass flow in kg/h (a wet gas carries its vapour). Stored, then cut down to a multiple
// of 10, truncating toward zero, as the reports print it; the correlations take it so.
float pipe_reynolds(float q, const State& s) {
    const float re = store((((wide(q) * wide(s.GAMMAN)) * wide(s.GAMMA1)) * kReynoldsConstant)
                           / ((wide(s.Dt) * wide(s.IITA)) * wide(s.GDRY)));
    return store(10 * std::trunc(wide(re) / 10));
}

// Each result is rounded where it is stored in the program state, and the later steps take the
// stored float, as the reports have it; the report prints the stored values.
void calculation(State& s) {
    density_step(s);
    // sqrt(GAMMA1) is stored before it enters EAB2, as the reports have it.
    const float s1 = store(SQRT(wide(s.GAMMA1)));
    step = Step::flow;
    materials::MATEXP(s.IMATP, s.T1, s.CTEP);
    // Pipe bore at the operating temperature, mm.
    s.Dt = store((((wide(s.T1) - 20) * wide(s.CTEP)) + 1) * wide(s.D20));
    // Required EPS ALPHA m from the flow equation at maximum flow. The mass flow of a wet gas
    // includes its vapour: QMAX GAMMAN GAMMA1 / GDRY, so sqrt(GAMMA1) / GDRY remains.
    s.EAB2 = store(((wide(s.QMAX) * wide(s.GAMMAN)) * wide(s1))
                   / ((((SQRT(wide(s.DP)) * wide(s.Dt)) * wide(s.Dt)) * wide(s.GDRY)) * kFlowConstant));
    s.RQ = store(wide(s.QAV) / wide(s.QMAX));
    step = Step::reynolds;
    s.REDMX = pipe_reynolds(s.QMAX, s);
    s.REDAV = pipe_reynolds(s.QAV, s);
    step = Step::solver;

    if (s.ITAP == Tap::vena_contracta)
        VCCAL(s.DP, s.REDAV, s.Dt, s.P, s.RQ, s.KAPPA, s.EPS, s.EAB2, s.AB2, s.BETA, s.BETA2,
              s.ALPHA);
    else
        ORCAL(s.ITAP, s.RQ, s.Dt, s.P, s.DP, s.EAB2, s.KAPPA, s.AB2, s.C, s.REDAV, s.BETA,
              s.BETA2, s.EA, s.ALPHA, s.EPS);

    step = Step::bore;
    materials::MATEXP(s.IMATO, s.T1, s.CTEO);
    // Orifice bore at the operating temperature, and at 20 deg C: the bore to machine, mm.
    s.dt = store(wide(s.Dt) * wide(s.BETA));
    s.d20 = store(wide(s.dt) / (((wide(s.T1) - 20) * wide(s.CTEO)) + 1));

    // Tap positions from the plate, mm: one bore upstream; downstream half a bore (D and D/2
    // taps) or the tabulated fraction (vena-contracta taps). Corner and flange taps leave them.
    if (s.ITAP == Tap::vena_contracta) {
        VCTAP(s.BETA, s.XDF);
        s.XU = s.D20;
        s.XD = store(wide(s.D20) * wide(s.XDF));
    } else if (s.ITAP == Tap::d_and_d2) {
        s.XU = s.D20;
        s.XD = store(wide(s.D20) * 0.5f);
    }

    // Permanent pressure loss DP (1 - alpha m) / (1 + alpha m), mmH2O.
    s.PL = store(((1 - wide(s.AB2)) * wide(s.DP)) / (wide(s.AB2) + 1));
    // First-order area expansion of pipe and plate, 1 + 2 x coefficient x (T1 - 20).
    s.E1 = store((((wide(s.T1) - 20) * wide(s.CTEP)) * 2) + 1);
    s.E2 = store((((wide(s.T1) - 20) * wide(s.CTEO)) * 2) + 1);
}

}  // namespace

void calculate(State& s) {
    const State conditions = s;
    evaluate([&] { calculation(s); }, [&] { s = conditions; });
}

void report_discharge_coefficient(State& s) {
    begin();
    if (s.ITAP == Tap::vena_contracta) s.C = kVenaContractaC;
}

// Flow computed back from the results, Nm3/h of dry gas:
// 0.012522 EPS AB2 Dt^2 sqrt(DP GAMMA1) / GAMMAN, for wet gas times GDRY / GAMMA1 (the share
// of dry gas in the mass flow). One rounding at the end.
void check_flow(State& s) {
    step = Step::check_flow;
    begin();
    const long double q = ((((((SQRT(wide(s.DP) * wide(s.GAMMA1)) * wide(s.EPS)) * wide(s.AB2))
                              * wide(s.Dt)) * wide(s.Dt)) * kFlowConstant) / wide(s.GAMMAN));
    s.Qcal = s.IGAS == Gas::wet ? store(q * (wide(s.GDRY) / wide(s.GAMMA1))) : store(q);
}

}  // namespace calc

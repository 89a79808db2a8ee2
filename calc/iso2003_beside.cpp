// The ISO 5167-2:2003 result for the conditions of the legacy calculation.
#include <cmath>

#include "calc/calc.hpp"
#include "numeric/numeric.hpp"

namespace calc {

namespace {

// A stored float as an operand of the SI conversion, which runs in double (exact).
constexpr double to_double(float x) { return x; }

}  // namespace

// The mass flow through the plate, vapour included for a wet gas, qm = QMAX GAMMAN (GAMMA1 /
// GDRY) / 3600 kg/s; rho1 = GAMMA1; mu = IITA 1E-3 Pa s; the absolute upstream pressure and DP
// in Pa; the pipe bore at operating temperature in m.
iso2003::Iso2003Line iso2003_conditions(const State& s) {
    return {
        s.ITAP == Tap::corner ? iso2003::Taps::corner
        : s.ITAP == Tap::flange ? iso2003::Taps::flange
                                : iso2003::Taps::d_and_d2,
        to_double(s.QMAX) * to_double(s.GAMMAN) * (to_double(s.GAMMA1) / to_double(s.GDRY)) / 3600,
        to_double(s.GAMMA1),
        to_double(s.IITA) * 1e-3,
        to_double(s.KAPPA),
        (to_double(s.P) + kAtmosphere) * kGravity,
        to_double(s.DP) * kGravity,
        to_double(s.Dt) / 1000,
    };
}

// The bore found is taken to 20 deg C as the legacy bore is, with the plate's coefficient CTEO.
Iso2003Beside iso2003_beside(const State& s) {
    numeric::begin();
    Iso2003Beside r;
    if (s.ITAP == Tap::vena_contracta) return r;
    r.covered = true;
    r.conditions = iso2003_conditions(s);
    r.bore = iso2003::solve(r.conditions);
    if (r.bore.no_bore == iso2003::NoBore::none) {
        r.dt = r.bore.d * 1000;
        r.d20 = r.dt / ((to_double(s.T1) - 20) * to_double(s.CTEO) + 1);
        r.delta_mm = r.d20 - s.d20;
        r.delta_pct = r.delta_mm / s.d20 * 100;
        r.unmet = iso2003::unmet_limits(r.conditions, r.bore);
        if (!std::isfinite(r.d20) || !std::isfinite(r.delta_pct)) r.bore.no_bore = iso2003::NoBore::not_finite;
    }
    numeric::begin();
    return r;
}

}  // namespace calc

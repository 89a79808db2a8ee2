// Rating a given plate by the legacy correlations, in long double: the flow equation
// W = 0.012522 EPS ALPHA beta^2 Dt^2 sqrt(DP GAMMA1) solved for DP at a given W, or for W at a
// given DP, each by Newton steps to convergence.
#include "calc/rating.hpp"

#include <cmath>

#include "calc/calc.hpp"
#include "calc/correlations.hpp"
#include "materials/materials.hpp"
#include "numeric/numeric.hpp"

namespace calc::rating {

namespace {

using numeric::wide;

// A solution is converged when its Newton step falls below this share of it: the error that such
// a step leaves is of the order of its square, below the long double resolution (1.1E-19). A
// bracket of dp_of narrowed by halving is converged when its width falls below kFixedPoint.
constexpr long double kTolerance = 1e-10L;
constexpr long double kFixedPoint = 1e-18L;
// A bound on the steps, far above what convergence takes (two to four), so that the rating ends.
constexpr int kMaxSteps = 200;

bool positive(long double x) { return std::isfinite(x) && x > 0; }

// What the plate and the conditions fix, and the two correlations as functions of the one
// quantity each rating solves for.
struct Plate {
    std::int32_t ITAP;
    long double Dt, dt, beta, beta4;
    long double PABS;            // absolute upstream pressure, mmH2O
    long double kappa;
    long double flow_factor;     // 0.012522 beta^2 Dt^2 sqrt(GAMMA1): W = flow_factor EPS ALPHA sqrt(DP)
    long double mass_per_flow;   // GAMMAN GAMMA1 / GDRY, kg per Nm3 of dry gas
    long double re_per_mass;     // 354 / (Dt IITA), Re per kg/h
    long double a0, a1, power;   // ALPHA = a0 + a1 (1E6 / Re)^power
    long double approach;        // sqrt(1 - beta^4), C = ALPHA approach (tap types 1 to 3)

    long double alpha(long double r) const { return a0 + a1 * r; }
    // (1E6 / Re)^power at the mass flow W.
    long double reynolds_term(long double W) const {
        const long double q = kReynoldsScale / (re_per_mass * W);
        return power == 0.5L ? std::sqrt(q) : std::exp(power * std::log(q));
    }
    Expansion expansion(long double DP) const {
        const long double x = DP / PABS;
        if (ITAP == Tap::corner) return unrounded_expansion_corner_taps(beta4, x, kappa);
        if (ITAP == Tap::vena_contracta) return unrounded_expansion_vena_contracta_taps(beta4, x, kappa);
        return unrounded_expansion_d_and_flange_taps(beta4, x, kappa);
    }
};

// Dt and dt at T1 as the sizing relates them to D20 and d20: each bore grows by
// (T1 - 20) x its coefficient.
RatingRefusal plate_of(const RatingLine& c, long double d20, Plate& p) {
    const long double inputs[] = {d20,    wide(c.D20),  wide(c.GAMMAN), wide(c.GAMMA1),
                                  wide(c.GDRY), wide(c.IITA), wide(c.KAPPA)};
    for (long double x : inputs)
        if (!positive(x)) return RatingRefusal::not_finite;
    p.ITAP = c.ITAP;
    p.Dt = ((wide(c.T1) - 20) * wide(c.CTEP) + 1) * wide(c.D20);
    p.dt = d20 * ((wide(c.T1) - 20) * wide(c.CTEO) + 1);
    p.PABS = wide(c.P) + kAtmosphere;
    if (!positive(p.Dt) || !positive(p.dt) || !positive(p.PABS)) return RatingRefusal::not_finite;
    p.beta = p.dt / p.Dt;
    if (!(p.beta < 1)) return RatingRefusal::bore_not_smaller;
    const long double b2 = p.beta * p.beta;
    p.beta4 = b2 * b2;
    p.kappa = wide(c.KAPPA);
    p.flow_factor = kFlowConstantDecimal * b2 * p.Dt * p.Dt * std::sqrt(wide(c.GAMMA1));
    p.mass_per_flow = wide(c.GAMMAN) / (wide(c.GDRY) / wide(c.GAMMA1));
    p.re_per_mass = kReynoldsConstant / (p.Dt * wide(c.IITA));
    p.approach = std::sqrt(1 - p.beta4);
    if (c.ITAP == Tap::vena_contracta) {
        const VenaContractaAlphaTerms t = unrounded_vena_contracta_alpha(p.beta, p.Dt);
        p.a0 = t.K0;
        p.a1 = t.BB;
        p.power = 0.5L;
    } else {
        const DischargeTerms t = unrounded_discharge_coefficient(c.ITAP, p.beta, p.Dt);
        p.a0 = t.fixed / p.approach;
        p.a1 = t.reynolds / p.approach;
        p.power = 0.75L;
    }
    const long double fixed[] = {p.flow_factor, p.mass_per_flow, p.re_per_mass, p.a0, p.a1};
    for (long double x : fixed)
        if (!std::isfinite(x)) return RatingRefusal::not_finite;
    return RatingRefusal::none;
}

// The rated point from its mass flow and differential pressure: Re, the coefficients there, the
// flow in Nm3/h and the pressure loss.
Rated point(const Plate& p, long double W, long double DP) {
    Rated r;
    r.Dt = p.Dt;
    r.dt = p.dt;
    r.beta = p.beta;
    r.W = W;
    r.Q = W / p.mass_per_flow;
    r.DP = DP;
    r.Re = p.re_per_mass * W;
    r.ALPHA = p.alpha(p.reynolds_term(W));
    r.C = p.ITAP == Tap::vena_contracta ? 0 : r.ALPHA * p.approach;
    r.EPS = p.expansion(DP).eps;
    const long double am = r.ALPHA * p.beta * p.beta;
    r.PL = DP * (1 - am) / (1 + am);
    const long double results[] = {r.Q, r.DP, r.Re, r.ALPHA, r.EPS, r.PL};
    for (long double x : results)
        if (!std::isfinite(x)) r.refusal = RatingRefusal::not_finite;
    return r;
}

Rated refused(RatingRefusal why) {
    Rated r;
    r.refusal = why;
    return r;
}

// DP at the mass flow W. ALPHA is fixed by W; the flow equation asks for DP EPS(DP)^2 = K with
// K = (W / (flow_factor ALPHA))^2, solved as H(DP) = DP EPS(DP)^2 - K = 0. DP EPS^2 rises from 0
// to a maximum below PABS (or at PABS) and falls after it; its slope EPS rise(DP), with
// rise = EPS + 2 DP dEPS/dDP, which falls as DP rises. The root sought is the smallest, on the
// rising side, where the pressure rises with the flow. At DP = K the product is K EPS^2, not
// above K: the root lies above K, and below the first point that passes the flow on the rising
// side, found by halving the rising span. A flow above the maximum has no DP below PABS. From
// below, Newton steps on H stay inside the bracket; one that leaves it is replaced by its
// midpoint.
Rated dp_of(const Plate& p, long double W) {
    const long double alpha = p.alpha(p.reynolds_term(W));
    if (!(alpha > 0)) return refused(RatingRefusal::no_flow);
    const long double root_K = W / (p.flow_factor * alpha);
    const long double K = root_K * root_K;
    if (!positive(K)) return refused(RatingRefusal::not_finite);
    if (!(K < p.PABS)) return refused(RatingRefusal::dp_not_below_p);  // the root lies above K
    const auto rise = [&](long double DP, const Expansion& e) { return e.eps + 2 * DP * (e.slope / p.PABS); };
    const auto rising = [&](long double DP, const Expansion& e) { return e.eps > 0 && rise(DP, e) > 0; };
    long double lo = K, hi = p.PABS, top = p.PABS;  // top: a point past the maximum, or PABS
    if (!rising(lo, p.expansion(lo))) return refused(RatingRefusal::dp_not_below_p);
    bool bracketed = false;
    for (int step = 0; step < kMaxSteps && !bracketed; ++step) {
        const long double mid = lo + (top - lo) / 2;
        if (!(mid > lo && mid < top)) break;  // the rising span is one point: it passes less than W
        const Expansion e = p.expansion(mid);
        if (!rising(mid, e)) {
            top = mid;
        } else if (mid * e.eps * e.eps >= K) {
            hi = mid;
            bracketed = true;
        } else {
            lo = mid;
        }
    }
    if (!bracketed) return refused(RatingRefusal::dp_not_below_p);
    long double x = lo;
    for (int step = 0; step < kMaxSteps; ++step) {
        const Expansion e = p.expansion(x);
        const long double H = x * e.eps * e.eps - K;
        if (H == 0) return point(p, W, x);
        (H < 0 ? lo : hi) = x;
        long double next = x - H / (e.eps * rise(x, e));
        const bool newton = next > lo && next < hi;
        if (!newton) next = lo + (hi - lo) / 2;
        if ((newton && std::fabs(next - x) <= kTolerance * next) || !(hi - lo > kFixedPoint * hi))
            return point(p, W, next);
        x = next;
    }
    return refused(RatingRefusal::no_flow);
}

// W at the differential pressure DP, EPS fixed by DP: H(W) = W - k ALPHA(Re(W)) = 0 with
// k = flow_factor EPS sqrt(DP). ALPHA = a0 + a1 (1E6 / Re)^power falls with W, so H rises and
// is concave: it has one root, and a Newton step from either side lands below it, from where
// the steps rise to it. A step to W <= 0 is cut back to a sixteenth of W.
Rated flow_of(const Plate& p, long double DP) {
    if (!(DP < p.PABS)) return refused(RatingRefusal::dp_not_below_p);
    const long double eps = p.expansion(DP).eps;
    if (!(eps > 0)) return refused(RatingRefusal::eps_not_positive);
    const long double k = p.flow_factor * eps * std::sqrt(DP);
    if (!positive(k)) return refused(RatingRefusal::not_finite);
    long double W = k * (p.a0 > 0 ? p.a0 : p.a1);
    for (int step = 0; step < kMaxSteps; ++step) {
        const long double r = p.reynolds_term(W);
        const long double H = W - k * p.alpha(r);
        const long double dH = 1 + k * p.a1 * p.power * r / W;
        if (!std::isfinite(H) || !std::isfinite(dH)) return refused(RatingRefusal::not_finite);
        long double next = W - H / dH;
        if (!(next > 0)) next = W / 16;
        if (std::fabs(next - W) <= kTolerance * next) return point(p, next, DP);
        W = next;
    }
    return refused(RatingRefusal::no_flow);
}

// Each rating starts from cleared exception flags and leaves them cleared, so that the sizing
// that may follow sees only its own.
template <class Solver>
Rated rated(const RatingLine& c, long double d20, long double given, Solver solve) {
    numeric::begin();
    Plate p;
    RatingRefusal why = plate_of(c, d20, p);
    if (why == RatingRefusal::none && !positive(given)) why = RatingRefusal::not_finite;
    Rated r = why == RatingRefusal::none ? solve(p, given) : refused(why);
    numeric::begin();
    return r;
}

}  // namespace

RatingLine rating_conditions(const State& s) {
    State t = s;
    numeric::begin();
    density_step(t);
    materials::MATEXP(t.IMATP, t.T1, t.CTEP);
    materials::MATEXP(t.IMATO, t.T1, t.CTEO);
    return {t.ITAP, t.GAMMAN, t.GAMMA1, t.GDRY, t.P, t.T1, t.IITA, t.KAPPA, t.D20, t.CTEP, t.CTEO};
}

Rated dp_at_flow(const RatingLine& c, long double d20, long double Q) {
    return rated(c, d20, Q, [](const Plate& p, long double q) { return dp_of(p, q * p.mass_per_flow); });
}

Rated flow_at_dp(const RatingLine& c, long double d20, long double DP) {
    return rated(c, d20, DP, flow_of);
}

}  // namespace calc::rating

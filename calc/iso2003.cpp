// The orifice plate of ISO 5167-2:2003 in double precision: eqs. (1), (4) and (5), the bore
// that passes a mass flow, and the limits of use.
#include "calc/iso2003.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>
#include <utility>

namespace calc::iso2003 {

namespace {

constexpr double kInch = 25.4;  // mm: the flange taps' distance and the unit of the small-pipe term

// Tap distances over D: L1 upstream of the plate, L2' downstream. Flange taps sit one inch
// from the faces of the plate.
struct TapDistances {
    double L1, L2;
};

bool tap_distances(Taps taps, double D_mm, TapDistances& t) {
    switch (taps) {
        case Taps::corner: t = {0, 0}; return true;
        case Taps::d_and_d2: t = {1, 0.47}; return true;
        case Taps::flange: t = {kInch / D_mm, kInch / D_mm}; return true;
    }
    return false;
}

bool finite(double x) { return std::isfinite(x); }
bool positive(double x) { return std::isfinite(x) && x > 0; }
// The isentropic exponent: positive, or infinite for a liquid, whose (p2/p1)^(1/kappa) is then
// exactly 1 and eps exactly 1.
bool exponent(double kappa) { return kappa > 0 && !std::isnan(kappa); }

// What eqs. (4) and (5) take from the conditions alone, formed once for a search over beta.
struct Fixed {
    double D_mm, ReD, L2;
    double k_L1;  // 0.043 + 0.080 e^(-10 L1) - 0.123 e^(-7 L1)
    double R03;   // (1E6 / ReD)^0.3
    double X;     // 1 - (p2/p1)^(1/kappa)
};

// The terms of eq. (4) that the taps and the pipe fix; false for taps without distances.
bool fixed_terms(Taps taps, double D_mm, double ReD, Fixed& f) {
    TapDistances t;
    if (!tap_distances(taps, D_mm, t)) return false;
    f.D_mm = D_mm;
    f.ReD = ReD;
    f.L2 = t.L2;
    f.k_L1 = 0.043 + 0.080 * std::exp(-10 * t.L1) - 0.123 * std::exp(-7 * t.L1);
    f.R03 = std::pow(1e6 / ReD, 0.3);
    return true;
}

double expansion_term(double p1, double p2, double kappa) { return 1 - std::pow(p2 / p1, 1 / kappa); }

// The terms of eq. (4) at one beta, each as the formula writes it. Apart from M2' - 0.8 M2'^1.1,
// each factor is monotonic in beta, which is what bounds the flow over an interval of beta.
struct Terms {
    double beta2, beta4, beta8;  // beta4 = beta2^2, as eq. (4) forms it
    double A, P07, P35, M2, P11, P13;
    double lean;       // 0.011 (0.75 - b) (2.8 - D / 25.4) for D < 71.12 mm, else 0
};

// The grid of the search: beta = (i + 1) / 100, i = 0 .. 98, that is 0.01 .. 0.99.
constexpr int grid_last = 98;
double grid(int i) { return (i + 1) / 100.0; }

// b^3.5, b^1.3 and the M2'^1.1 of D and D/2 taps (L2' = 0.47) at the grid points, formed once
// by the same calls as terms_at's: the search takes them at most of its points on every solve.
struct GridPowers {
    double P35, P13, P11_d_and_d2;
};
constexpr double kL2DandD2 = 0.47;

const GridPowers& grid_powers(int i) {
    static const auto table = [] {
        std::array<GridPowers, grid_last + 1> t{};
        for (int k = 0; k <= grid_last; ++k) {
            const double beta = grid(k);
            t[k] = {std::pow(beta, 3.5), std::pow(beta, 1.3), std::pow(2 * kL2DandD2 / (1 - beta), 1.1)};
        }
        return t;
    }();
    return table[static_cast<std::size_t>(i)];
}

// The terms at beta, from the table when beta is a grid point (g). For corner taps M2' is 0, and
// so is its term of eq. (4) whatever b^1.3 is, as long as b^1.3 is finite (b positive and finite):
// neither power is formed then, M2'^1.1 = 0 as pow gives it.
Terms terms_at(const Fixed& f, double beta, const GridPowers* g = nullptr) {
    Terms t;
    t.beta2 = beta * beta;
    t.beta4 = t.beta2 * t.beta2;
    t.beta8 = t.beta4 * t.beta4;
    t.A = std::pow(19000 * beta / f.ReD, 0.8);
    t.M2 = 2 * f.L2 / (1 - beta);
    t.P07 = std::pow(1e6 * beta / f.ReD, 0.7);
    t.P35 = g ? g->P35 : std::pow(beta, 3.5);
    const bool no_m2 = t.M2 == 0 && beta > 0 && beta < std::numeric_limits<double>::infinity();
    t.P11 = no_m2 ? 0 : g && f.L2 == kL2DandD2 ? g->P11_d_and_d2 : std::pow(t.M2, 1.1);
    t.P13 = no_m2 ? 0 : g ? g->P13 : std::pow(beta, 1.3);
    t.lean = f.D_mm < 71.12 ? 0.011 * (0.75 - beta) * (2.8 - f.D_mm / kInch) : 0;
    return t;
}

double coefficient(const Fixed& f, const Terms& t) {
    double C = 0.5961 + 0.0261 * t.beta2 - 0.216 * t.beta8 + 0.000521 * t.P07 + (0.0188 + 0.0063 * t.A) * t.P35 * f.R03
               + f.k_L1 * (1 - 0.11 * t.A) * t.beta4 / (1 - t.beta4) - 0.031 * (t.M2 - 0.8 * t.P11) * t.P13;
    // Pipes below 2.8 in (71.12 mm): C lies above the large-pipe fit, by nothing at 2.8 in.
    if (f.D_mm < 71.12) C += t.lean;
    return C;
}

// eq. (5); its b^4 is formed as b b b b.
double expansibility_at(const Fixed& f, double beta) {
    const double beta4 = beta * beta * beta * beta;
    const double beta8 = beta4 * beta4;
    return 1 - (0.351 + 0.256 * beta4 + 0.93 * beta8) * f.X;
}

// The flow equation for a trial ratio, with what does not depend on beta formed once.
struct Flow {
    Fixed fixed;
    double D;               // pipe bore, m
    double root_2_dp_rho1;  // sqrt(2 dp rho1), kg/(m2 s)

    // (pi/4) d^2 sqrt(2 dp rho1) / sqrt(1 - b^4) is eq. (1) without C and eps; the flow is
    // C / sqrt(1 - b^4) eps (pi/4) d^2 sqrt(2 dp rho1) in the order written, kg/s.
    double qm(double beta, const Terms& t, double C, double eps) const {
        const double d = beta * D;
        return C / std::sqrt(1 - t.beta2 * t.beta2) * eps * (std::numbers::pi / 4) * (d * d) * root_2_dp_rho1;
    }
    double qm(double beta) const {
        const Terms t = terms_at(fixed, beta);
        return qm(beta, t, coefficient(fixed, t), expansibility_at(fixed, beta));
    }
};

}  // namespace

// C = 0.5961 + 0.0261 b^2 - 0.216 b^8 + 0.000521 (1E6 b / ReD)^0.7
//     + (0.0188 + 0.0063 A) b^3.5 (1E6 / ReD)^0.3
//     + (0.043 + 0.080 e^(-10 L1) - 0.123 e^(-7 L1)) (1 - 0.11 A) b^4 / (1 - b^4)
//     - 0.031 (M2' - 0.8 M2'^1.1) b^1.3
//     [+ 0.011 (0.75 - b) (2.8 - D / 25.4) for D < 71.12 mm]
// with A = (19000 b / ReD)^0.8 and M2' = 2 L2' / (1 - b).
double discharge_coefficient(Taps taps, double D_mm, double beta, double ReD) {
    Fixed f{};
    if (!fixed_terms(taps, D_mm, ReD, f)) return std::nan("");
    return coefficient(f, terms_at(f, beta));
}

double expansibility(double beta, double p1, double p2, double kappa) {
    Fixed f{};
    f.X = expansion_term(p1, p2, kappa);
    return expansibility_at(f, beta);
}

namespace {

// The residual qm(beta) - qm of the flow equation, kg/s: negative while the bore is too small.
struct Residual {
    const Flow& flow;
    double qm;
    double operator()(double beta) const { return flow.qm(beta) - qm; }
};

// An interval of beta whose ends hold the sign change of the residual: f_lo < 0 <= f_hi, or
// f_lo = 0 at a root found on the grid.
struct Bracket {
    double lo, f_lo, hi, f_hi;
};

// The first grid interval in which the flow rises through qm, by evaluating the grid from 0.01.
// With a low pressure ratio eps falls below zero toward beta 0.99, so the flow can rise and fall
// again and the ends of [0.01, 0.99] alone say nothing; a crossing on the falling side is no bore.
NoBore scan(const Residual& f, Bracket& br) {
    double lo = grid(0), f_lo = f(lo);
    if (!finite(f_lo)) return NoBore::not_finite;
    double hi = lo, f_hi = f_lo;
    bool bracketed = f_lo == 0;
    for (int i = 1; i <= grid_last && !bracketed; ++i) {
        const double beta = grid(i);
        const double fb = f(beta);
        if (!finite(fb)) return NoBore::not_finite;
        if (f_hi < 0 && fb >= 0) {
            lo = hi;
            f_lo = f_hi;
            bracketed = true;
        }
        hi = beta;
        f_hi = fb;
    }
    if (!bracketed) return NoBore::no_root;
    br = {lo, f_lo, hi, f_hi};
    return NoBore::none;
}

// An interval of values, for bounds of the flow over an interval of beta.
struct Range {
    double lo, hi;
};
// fmin and fmax as the C library defines them, a NaN giving way to the other operand, but inline
// (the library's are calls); of two zeros either may come back, which no bound below tells apart.
double least(double a, double b) { return a < b || b != b ? a : b; }
double greatest(double a, double b) { return a > b || b != b ? a : b; }
Range span(double a, double b) { return a < b ? Range{a, b} : Range{b, a}; }
Range operator+(Range x, Range y) { return {x.lo + y.lo, x.hi + y.hi}; }
Range operator-(Range x, Range y) { return {x.lo - y.hi, x.hi - y.lo}; }
Range operator*(Range x, Range y) {
    const double p[] = {x.lo * y.lo, x.lo * y.hi, x.hi * y.lo, x.hi * y.hi};
    return {least(least(p[0], p[1]), least(p[2], p[3])), greatest(greatest(p[0], p[1]), greatest(p[2], p[3]))};
}
Range widened(Range x, double by) { return {x.lo - by, x.hi + by}; }
double magnitude(Range x) { return greatest(std::fabs(x.lo), std::fabs(x.hi)); }

// The first grid crossing found from the shape of eq. (1) instead of the whole grid. With C = 0.6
// and eps = 1 the flow is 0.6 (pi/4) D^2 sqrt(2 dp rho1) b^2 / sqrt(1 - b^4), which gives a first
// beta; from its grid point the search widens up or down to a sign change and halves it to one
// grid interval. That interval is the first only if the flow stays below qm at every grid point
// below it: this is shown by bounding the flow over runs of grid points, each factor of eqs. (1),
// (4) and (5) taken at the ends of the run (each is monotonic in beta but M2' - 0.8 M2'^1.1, which
// is concave), a run whose bound reaches qm halved until single points are evaluated. Whatever
// this cannot show (a grid point at or above qm, a value that is not finite, too many runs) is
// left to the scan of the whole grid, so the bracket, and with it the root, is always the scan's.
class Search {
public:
    Search(const Flow& flow, double qm) : flow_(flow), qm_(qm) {}

    NoBore bracket(Bracket& br) {
        bool no_root = false;
        if (find(br, no_root)) return no_root ? NoBore::no_root : NoBore::none;
        return scan(Residual{flow_, qm_}, br);
    }

private:
    const Flow& flow_;
    double qm_;
    Terms terms_[grid_last + 1];
    double f_[grid_last + 1];
    bool known_[grid_last + 1] = {};
    int evaluations_ = 0;
    bool peel = true;
    static constexpr int budget = 40;

    // The terms and residual at grid point i; false when the budget is spent or it is not finite.
    bool at(int i) {
        if (known_[i]) return finite(f_[i]);
        if (++evaluations_ > budget) return false;
        const double beta = grid(i);
        terms_[i] = terms_at(flow_.fixed, beta, &grid_powers(i));
        f_[i] = flow_.qm(beta, terms_[i], coefficient(flow_.fixed, terms_[i]), expansibility_at(flow_.fixed, beta)) - qm_;
        known_[i] = true;
        return finite(f_[i]);
    }

    // The flow below qm on the whole grid: no bore.
    bool none_above(bool& no_root) { return no_root = side(0, grid_last, true); }

    // The flow at or above qm at 0.01: a root there when it equals qm, as the scan takes it; no
    // bore when it stays at or above qm on the whole grid.
    bool none_below(Bracket& br, bool& no_root) {
        if (f_[0] == 0) {
            br = {grid(0), 0, grid(0), 0};
            return true;
        }
        return no_root = side(0, grid_last, false);
    }

    // A bracket, or no_root when the grid shows none; false when neither could be shown.
    bool find(Bracket& br, bool& no_root) {
        const double scale = 0.6 * (std::numbers::pi / 4) * (flow_.D * flow_.D) * flow_.root_2_dp_rho1;
        const double t = qm_ / scale;  // b^2 / sqrt(1 - b^4), so b^4 = t^2 / (1 + t^2)
        const double beta0 = std::sqrt(std::sqrt(t * t / (1 + t * t)));
        if (!finite(beta0)) return false;
        int i = static_cast<int>(std::fmin(std::fmax(std::lround(beta0 * 100) - 1, 0), grid_last));
        if (!at(i)) return false;
        // neg: a grid point below qm; pos: one above it at or above qm, pos > neg.
        int neg, pos;
        if (f_[i] < 0) {
            neg = i;
            for (int step = 1;; step *= 2) {
                if (neg == grid_last) return none_above(no_root);
                const int j = std::min(neg + step, grid_last);
                if (!at(j)) return false;
                if (f_[j] >= 0) {
                    pos = j;
                    break;
                }
                neg = j;
            }
        } else {
            pos = i;
            for (int step = 1;; step *= 2) {
                if (pos == 0) return none_below(br, no_root);
                const int j = std::max(pos - step, 0);
                if (!at(j)) return false;
                if (f_[j] < 0) {
                    neg = j;
                    break;
                }
                pos = j;
            }
        }
        while (pos - neg > 1) {
            const int m = neg + (pos - neg) / 2;
            if (!at(m)) return false;
            (f_[m] < 0 ? neg : pos) = m;
        }
        if (!side(0, neg, true)) return false;
        br = {grid(neg), f_[neg], grid(pos), f_[pos]};
        return true;
    }

    // Whether the flow is finite at every grid point from i to j and below qm there (below), or
    // at or above it (not below).
    bool side(int i, int j, bool below) {
        if (!at(i) || !at(j)) return false;
        if (j - i <= 1) return below ? f_[i] < 0 && f_[j] < 0 : f_[i] >= 0 && f_[j] >= 0;
        if (bounded(i, j, below)) return true;
        // The flow is nearest to qm next to the crossing: the point there is taken alone first,
        // which mostly leaves a run whose bound holds; then the run is halved.
        if (peel) {
            peel = false;
            return below ? side(i, j - 1, below) && side(j - 1, j, below) : side(i, i + 1, below) && side(i + 1, j, below);
        }
        const int m = i + (j - i) / 2;
        return side(m, j, below) && side(i, m, below);
    }

    // Whether the bound of the flow over [grid(i), grid(j)], from the terms at its ends, lies
    // below qm (below) or at or above it (not below).
    bool bounded(int i, int j, bool below) const {
        const Fixed& f = flow_.fixed;
        const Terms& a = terms_[i];
        const Terms& b = terms_[j];
        // M2' - 0.8 M2'^1.1 is concave, largest at M2' = (1 / 0.88)^10.
        static const double top = std::pow(1 / 0.88, 10), top_u = top - 0.8 * std::pow(top, 1.1);
        Range u = span(a.M2 - 0.8 * a.P11, b.M2 - 0.8 * b.P11);
        if (a.M2 <= top && top <= b.M2) u.hi = greatest(u.hi, top_u);
        const Range parts[] = {
            span(0.0261 * a.beta2, 0.0261 * b.beta2),
            Range{0, 0} - span(0.216 * a.beta8, 0.216 * b.beta8),
            span(0.000521 * a.P07, 0.000521 * b.P07),
            span(0.0188 + 0.0063 * a.A, 0.0188 + 0.0063 * b.A) * span(a.P35, b.P35) * Range{f.R03, f.R03},
            Range{f.k_L1, f.k_L1} * span(1 - 0.11 * a.A, 1 - 0.11 * b.A)
                * span(a.beta4 / (1 - a.beta4), b.beta4 / (1 - b.beta4)),
            Range{0, 0} - Range{0.031, 0.031} * u * span(a.P13, b.P13),
            span(a.lean, b.lean),
        };
        Range C{0.5961, 0.5961};
        double size = 0.5961;
        for (const Range& part : parts) {
            C = C + part;
            size += magnitude(part);
        }
        // Each point of the run forms these sums in its own rounding: a margin far above it.
        constexpr double margin = 1e-9;
        C = widened(C, margin * size);
        const double ea = expansibility_at(f, grid(i)), eb = expansibility_at(f, grid(j));
        const Range eps = widened(span(ea, eb), margin * (1 + greatest(std::fabs(1 - ea), std::fabs(1 - eb))));
        const double ha = flow_.qm(grid(i), a, 1, 1), hb = flow_.qm(grid(j), b, 1, 1);
        const Range h = widened(span(ha, hb), margin * greatest(ha, hb));
        const Range flow = C * eps * h;
        if (!finite(flow.lo) || !finite(flow.hi)) return false;
        return below ? flow.hi + margin * magnitude(flow) < qm_ : flow.lo - margin * magnitude(flow) >= qm_;
    }
};

// The root inside the bracket by secant steps on the last two iterates, x1 the one nearer the
// root, kept inside [lo, hi], which always holds the sign change. The bore is found once the
// secant step from x1 is below 1e-12; the step is taken first, so a converged iterate is never
// spoilt by a bisection. A bisection replaces the secant when it would leave the bracket or has
// twice not halved it. The count is capped, so the search always ends.
NoBore refine(const Residual& f, Bracket br, double& beta) {
    auto& [lo, f_lo, hi, f_hi] = br;
    beta = f_lo == 0 ? lo : hi;
    if (f_lo == 0 || f_hi == 0) return NoBore::none;
    double x0 = lo, f0 = f_lo, x1 = hi, f1 = f_hi;
    int slow = 0;
    for (int iter = 0; iter < 200; ++iter) {
        if (std::fabs(f0) < std::fabs(f1)) {
            std::swap(x0, x1);
            std::swap(f0, f1);
        }
        beta = x1;
        const double width = hi - lo;
        const double secant = f1 != f0 ? x1 - f1 * (x1 - x0) / (f1 - f0) : x1;
        if (std::fabs(secant - x1) < 1e-12 && secant >= lo && secant <= hi) {
            beta = secant;
            return NoBore::none;
        }
        if (width < 1e-12) return NoBore::none;
        const bool bisect = !(secant > lo && secant < hi) || slow >= 2;
        const double x = bisect ? lo + width / 2 : secant;
        const double fx = f(x);
        if (!finite(fx)) return NoBore::not_finite;
        if (fx == 0) {
            beta = x;
            return NoBore::none;
        }
        if (fx < 0) {
            lo = x;
            f_lo = fx;
        } else {
            hi = x;
            f_hi = fx;
        }
        slow = bisect || hi - lo <= width / 2 ? 0 : slow + 1;
        x0 = x1;
        f0 = f1;
        x1 = x;
        f1 = fx;
    }
    return NoBore::none;
}

}  // namespace

Bore solve(const Iso2003Line& c) {
    Bore b;
    const double inputs[] = {c.qm, c.rho1, c.mu, c.p1, c.dp, c.D};
    for (double x : inputs)
        if (!finite(x)) {
            b.no_bore = NoBore::not_finite;
            return b;
        }
    // p2 = p1 - dp must lie strictly between vacuum and p1.
    if (!(c.p1 > 0) || !(c.dp > 0) || !(c.dp < c.p1)) {
        b.no_bore = NoBore::pressure;
        return b;
    }
    if (!positive(c.qm) || !positive(c.rho1) || !positive(c.mu) || !exponent(c.kappa) || !positive(c.D)) {
        b.no_bore = NoBore::not_finite;
        return b;
    }

    // Pipe Reynolds number, D in m; it does not depend on the bore, so it is fixed for the search.
    const double D_mm = c.D * 1000, ReD = 4 * c.qm / (std::numbers::pi * c.D * c.mu), p2 = c.p1 - c.dp;
    const double root_2_dp_rho1 = std::sqrt(2 * c.dp * c.rho1);
    b.ReD = ReD;
    Flow flow{{}, c.D, root_2_dp_rho1};
    if (!positive(ReD) || !positive(D_mm) || !positive(root_2_dp_rho1) || !positive(p2)
        || !fixed_terms(c.taps, D_mm, ReD, flow.fixed)) {
        b.no_bore = NoBore::not_finite;
        return b;
    }
    flow.fixed.X = expansion_term(c.p1, p2, c.kappa);
    Bracket br{};
    double beta = 0;
    b.no_bore = Search(flow, c.qm).bracket(br);
    if (b.no_bore == NoBore::none) b.no_bore = refine(Residual{flow, c.qm}, br, beta);
    if (b.no_bore != NoBore::none) return b;

    b.beta = beta;
    b.d = beta * c.D;
    // C and eps as discharge_coefficient and expansibility form them, from the search's fixed terms.
    b.C = coefficient(flow.fixed, terms_at(flow.fixed, beta));
    b.eps = expansibility_at(flow.fixed, beta);
    if (!finite(b.d) || !finite(b.C) || !finite(b.eps)) b.no_bore = NoBore::not_finite;
    return b;
}

double pressure_loss(double beta, double C, double dp) {
    const double b2 = beta * beta;
    const double root = std::sqrt(1 - b2 * b2 * (1 - C * C));
    return (root - C * b2) / (root + C * b2) * dp;
}

unsigned unmet_limits(const Iso2003Line& c, const Bore& b) {
    const double D_mm = c.D * 1000;
    const double d_mm = b.d * 1000;
    const double beta = b.beta;
    const double ReD = b.ReD;
    unsigned unmet = 0;
    if (!(d_mm >= 12.5)) unmet |= bore_too_small;
    if (!(D_mm >= 50 && D_mm <= 1000)) unmet |= pipe_out_of_range;
    if (!(beta >= 0.1 && beta <= 0.75)) unmet |= beta_out_of_range;
    // Lowest Reynolds number at which eq. (4) holds.
    const bool reynolds_met = c.taps == Taps::flange ? ReD >= 5000 && ReD >= 170 * (beta * beta) * D_mm
                              : beta <= 0.56         ? ReD >= 5000
                                                     : ReD >= 16000 * (beta * beta);
    if (!reynolds_met) unmet |= reynolds_too_low;
    // p2/p1 >= 0.75 as dp <= p1 / 4: the quotient (p1 - dp) / p1 rounds twice and falls below 0.75
    // for pressures exactly on the limit; p1 / 4 is exact.
    if (!(c.dp <= 0.25 * c.p1)) unmet |= pressure_ratio_too_low;
    return unmet;
}

namespace {

// The plate of a rating: what the bore fixes of eq. (1), qm = C(Re_D) k_eps eps sqrt(dp), with
// k_eps = (pi/4) d^2 sqrt(2 rho1) / sqrt(1 - b^4), and Re_D = re_per_qm qm.
struct RatedPlate {
    double beta, D_mm, k_eps, re_per_qm;
};

bool all_finite(std::initializer_list<double> xs) {
    for (double x : xs)
        if (!finite(x)) return false;
    return true;
}

// The checks that both ratings share, after the pressure checks of each: what is divided by or
// rooted must be positive, and the bore smaller than the pipe.
NoRating plate_of(const Iso2003Line& c, double d, RatedPlate& p) {
    if (!positive(c.rho1) || !positive(c.mu) || !exponent(c.kappa) || !positive(c.D) || !positive(d))
        return NoRating::not_finite;
    if (!(d < c.D)) return NoRating::bore_not_smaller;
    p.beta = d / c.D;
    p.D_mm = c.D * 1000;
    const double b2 = p.beta * p.beta;
    p.k_eps = (std::numbers::pi / 4) * (d * d) * std::sqrt(2 * c.rho1) / std::sqrt(1 - b2 * b2);
    p.re_per_qm = 4 / (std::numbers::pi * c.D * c.mu);
    return all_finite({p.k_eps, p.re_per_qm, p.D_mm}) ? NoRating::none : NoRating::not_finite;
}

// The rating at its solution, with C and eps formed there.
Iso2003Rating solved(const Iso2003Line& c, const RatedPlate& p, double qm, double dp) {
    Iso2003Rating r;
    r.conditions = c;
    r.conditions.qm = qm;
    r.conditions.dp = dp;
    r.bore.beta = p.beta;
    r.bore.d = p.beta * c.D;
    r.bore.ReD = p.re_per_qm * qm;
    r.bore.C = discharge_coefficient(c.taps, p.D_mm, p.beta, r.bore.ReD);
    r.bore.eps = expansibility(p.beta, c.p1, c.p1 - dp, c.kappa);
    if (!all_finite({qm, dp, r.bore.ReD, r.bore.C, r.bore.eps})) r.no_rating = NoRating::not_finite;
    else r.unmet = unmet_limits(r.conditions, r.bore);
    return r;
}

Iso2003Rating refused(const Iso2003Line& c, NoRating why) {
    Iso2003Rating r;
    r.no_rating = why;
    r.conditions = c;
    return r;
}

// A solution is reached when a step falls below four units in the last place.
bool converged(double next, double x) { return std::fabs(next - x) <= 4 * std::numeric_limits<double>::epsilon() * next; }

}  // namespace

// qm = C(Re_D(qm)) k_eps eps sqrt(dp), by fixed-point steps on Re_D from C = 0.6: C changes with
// Re_D so slowly (its relative change is a few hundredths of that of Re_D) that each step
// gains more than a digit.
Iso2003Rating rate_mass_flow(const Iso2003Line& c, double d) {
    if (!all_finite({c.rho1, c.mu, c.p1, c.dp, c.D, d}) || !exponent(c.kappa)) return refused(c, NoRating::not_finite);
    if (!(c.p1 > 0) || !(c.dp > 0) || !(c.dp < c.p1)) return refused(c, NoRating::pressure);
    RatedPlate p;
    if (const NoRating why = plate_of(c, d, p); why != NoRating::none) return refused(c, why);
    const double eps = expansibility(p.beta, c.p1, c.p1 - c.dp, c.kappa);
    if (!(eps > 0)) return refused(c, NoRating::no_root);
    const double k = p.k_eps * eps * std::sqrt(c.dp);
    double qm = 0.6 * k;
    for (int step = 0; step < 100; ++step) {
        const double next = k * discharge_coefficient(c.taps, p.D_mm, p.beta, p.re_per_qm * qm);
        if (!(next > 0) || !finite(next)) return refused(c, NoRating::not_finite);
        if (converged(next, qm)) return solved(c, p, next, c.dp);
        qm = next;
    }
    return refused(c, NoRating::no_root);
}

// dp from qm = K eps(dp) sqrt(dp), K = C(Re_D) k_eps with Re_D fixed by qm. The flow of the
// plate, F(dp) = K eps(dp) sqrt(dp), rises from 0 to a maximum below p1 (or at p1) and falls
// after it: the dp sought is the lowest root of F(dp) = qm, on the rising side. Its slope has
// the sign of rise(dp) = eps + 2 dp eps', which falls as dp rises. At dp0 = (qm / K)^2 the flow
// is qm eps(dp0), not above qm: the root lies above dp0, and below the first point that passes
// qm on the rising side, found by halving the rising span. A flow above the maximum has no dp
// below p1. From its lower end Newton steps on the concave rising side stay below the root;
// a step that leaves the bracket is replaced by its midpoint.
Iso2003Rating rate_differential_pressure(const Iso2003Line& c, double d) {
    if (!all_finite({c.qm, c.rho1, c.mu, c.p1, c.D, d}) || !exponent(c.kappa)) return refused(c, NoRating::not_finite);
    if (!(c.p1 > 0)) return refused(c, NoRating::pressure);
    if (!positive(c.qm)) return refused(c, NoRating::not_finite);
    RatedPlate p;
    if (const NoRating why = plate_of(c, d, p); why != NoRating::none) return refused(c, why);
    const double K = discharge_coefficient(c.taps, p.D_mm, p.beta, p.re_per_qm * c.qm) * p.k_eps;
    if (!positive(K)) return refused(c, NoRating::not_finite);
    // eps = 1 - a (1 - r^(1/kappa)) with r = (p1 - dp) / p1, eq. (5).
    const double b4 = p.beta * p.beta * p.beta * p.beta;
    const double a = 0.351 + 0.256 * b4 + 0.93 * b4 * b4;
    const auto eps = [&](double dp) { return expansibility(p.beta, c.p1, c.p1 - dp, c.kappa); };
    const auto excess = [&](double dp) { return K * eps(dp) * std::sqrt(dp) - c.qm; };
    const auto rise = [&](double dp) {
        const double r = (c.p1 - dp) / c.p1;
        return eps(dp) - 2 * dp * a / (c.kappa * c.p1) * std::pow(r, 1 / c.kappa - 1);
    };
    double lo = (c.qm / K) * (c.qm / K);
    if (!(lo < c.p1)) return refused(c, NoRating::pressure);
    if (!(rise(lo) > 0)) return refused(c, NoRating::pressure);  // past the maximum, below qm
    // The bracket: lo below the root on the rising side; hi the first point found at or above qm.
    double hi = c.p1, top = c.p1;  // top: a point past the maximum, or p1
    bool bracketed = false;
    for (int step = 0; step < 200 && !bracketed; ++step) {
        const double mid = lo + (top - lo) / 2;
        if (!(mid > lo && mid < top)) break;  // the rising span is one point: its flow is below qm
        if (!(rise(mid) > 0)) {
            top = mid;
        } else if (excess(mid) >= 0) {
            hi = mid;
            bracketed = true;
        } else {
            lo = mid;
        }
    }
    if (!bracketed) return refused(c, NoRating::pressure);
    double dp = lo;
    for (int step = 0; step < 200; ++step) {
        const double f = excess(dp);
        if (!finite(f)) return refused(c, NoRating::not_finite);
        if (f == 0) break;
        (f < 0 ? lo : hi) = dp;
        // dF/ddp = K rise(dp) / (2 sqrt(dp)).
        double next = dp - f / (K * rise(dp) / (2 * std::sqrt(dp)));
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (converged(next, dp) || !(hi - lo > 4 * std::numeric_limits<double>::epsilon() * hi)) {
            dp = next;
            break;
        }
        dp = next;
    }
    return dp < c.p1 ? solved(c, p, c.qm, dp) : refused(c, NoRating::pressure);
}

Uncertainty uncertainty(const Iso2003Line& c, const Bore& b, const Instruments& u) {
    Uncertainty r;
    r.given = (u.D ? unsigned{given_D} : 0u) | (u.d ? unsigned{given_d} : 0u) | (u.dp ? unsigned{given_dp} : 0u) |
              (u.rho1 ? unsigned{given_rho1} : 0u);
    r.unmet = unmet_limits(c, b);
    if (r.unmet != 0) return r;
    r.stated = true;
    const double beta = b.beta;
    const double D_mm = c.D * 1000;
    r.U_C = beta < 0.2 ? 0.7 - beta : beta <= 0.6 ? 0.5 : 1.667 * beta - 0.5;
    if (D_mm < 71.12) r.U_C += 0.9 * (0.75 - beta) * (2.8 - D_mm / 25.4);
    if (beta > 0.5 && b.ReD < 10000) r.U_C += 0.5;
    r.U_EPS = 3.5 * c.dp / (c.kappa * c.p1);
    const double b4 = beta * beta * beta * beta;
    const double sD = 2 * b4 / (1 - b4) * u.D.value_or(0);
    const double sd = 2 / (1 - b4) * u.d.value_or(0);
    const double sdp = u.dp.value_or(0) / 2;
    const double srho = u.rho1.value_or(0) / 2;
    r.U_QM = std::sqrt(r.U_C * r.U_C + r.U_EPS * r.U_EPS + sD * sD + sd * sd + sdp * sdp + srho * srho);
    return r;
}

}  // namespace calc::iso2003

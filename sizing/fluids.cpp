// Steam, water and liquids by ISO 5167-2:2003: the fluid at P1 and T1, then the 2003 bore or
// rating on the pipe and plate at T1.
#include "sizing/fluids.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "calc/calc.hpp"
#include "calc/iso2003.hpp"
#include "materials/materials.hpp"
#include "numeric/numeric.hpp"
#include "properties/properties.hpp"
#include "sizing/iso2003_forms.hpp"
#include "sizing/units.hpp"

namespace sizing::fluids {

namespace iso = calc::iso2003;

const char* const kKindNames[4] = {"gas", "steam", "water", "liquid"};

std::optional<Kind> kind_named(std::string_view name) {
    if (is_named(name, "")) return Kind::gas;
    for (int k = 0; k < 4; ++k)
        if (is_named(name, kKindNames[k])) return Kind(k);
    return std::nullopt;
}

std::string unknown_kind() { return "not one of gas, steam, water, liquid"; }

std::string legacy_refusal(Kind k) {
    return std::string(kKindNames[int(k)]) + " is sized by ISO 5167-2:2003 only; give --iso2003";
}

unsigned not_read(Kind k) {
    const unsigned gas = bit(IGAS) | bit(GAMMAN) | bit(PHAI) | bit(K) | bit(KAPPA);
    return k == Kind::liquid ? gas : gas | bit(IITA);
}

Line line_of(Kind k, const State& s, double rho1, const units::Unit* flow) {
    Line l;
    l.flow = flow;
    l.kind = k;
    l.ITAP = s.ITAP;
    l.IMATP = s.IMATP;
    l.IMATO = s.IMATO;
    l.QMAX = s.QMAX;
    l.QAV = s.QAV;
    l.P = working_pressure(s.IPUNIT, s.P1);
    l.T1 = s.T1;
    l.D20 = s.D20;
    l.DP = s.DP;
    l.RHO1 = rho1;
    l.IITA = s.IITA;
    return l;
}

double flow_in(const Line& l, double rho1, double kg_h) {
    if (!l.flow) return kg_h;
    return kg_h / units::kHour / (l.flow->factor * (l.flow->kind == units::Kind::actual ? rho1 : 1));
}

std::array<std::string, 4> fluid_fields(const Result& r) {
    const double values[4] = {r.fluid.rho1, r.fluid.mu * 1e3, r.fluid.kappa, r.pl};
    std::array<std::string, 4> out;
    for (int k = 0; k < 4; ++k)
        if (k != 2 || r.fluid.kappa > 0) out[k] = textio::format_fixed(values[k], kFluidDecimals[k]);
    return out;
}

namespace {

// A temperature in deg C as given: the shortest decimal of the float that the faces read, or of
// the double when it is no float.
std::string degrees(double t) {
    char buf[32];
    const float f = static_cast<float>(t);
    const auto r = double{f} == t ? std::to_chars(buf, buf + sizeof buf, f) : std::to_chars(buf, buf + sizeof buf, t);
    return std::string(buf, r.ptr) + " deg C";
}

Refused refused(std::string field, std::string reason) { return {std::move(field), std::move(reason)}; }

// The absolute pressure at the upstream tapping, Pa: the gauge pressure in mmH2O on the
// program's atmosphere, 10332 mmH2O.
double absolute_pressure(const Line& l) { return l.P * units::kMmH2O + units::kAtmosphere; }

}  // namespace

std::optional<Refused> fluid(const Line& l, Fluid& f) {
    if (l.kind == Kind::liquid) {
        if (!(l.RHO1 > 0) || !std::isfinite(l.RHO1)) return refused("RHO1", "a liquid's density at flowing conditions, greater than 0, is required");
        if (!(l.IITA > 0) || !std::isfinite(l.IITA)) return refused("IITA", "a liquid's viscosity, greater than 0, is required");
        f = {l.RHO1, l.IITA * 1e-3, 0};
        return std::nullopt;
    }
    if (l.kind == Kind::gas) return refused("FLUID_KIND", "gas is sized by the gas conditions");
    const double p = absolute_pressure(l), T = l.T1 + units::kZeroCelsius;
    const properties::Steam s = properties::steam(p, T);
    using properties::SteamRefusal;
    switch (s.region.refusal) {
        case SteamRefusal::none: break;
        case SteamRefusal::pressure_not_positive:
        case SteamRefusal::pressure_above_range: return refused("P1", properties::refusal_text(s.region.refusal));
        default: return refused("T1", properties::refusal_text(s.region.refusal));
    }
    const bool steam = l.kind == Kind::steam;
    if (s.t_sat && (steam ? T <= *s.t_sat : T >= *s.t_sat))
        return refused("T1", degrees(l.T1) + (steam ? " is at or below" : " is at or above") +
                                 " the saturation temperature " +
                                 textio::format_fixed(*s.t_sat - units::kZeroCelsius, 1) + " deg C at P1");
    // Above the critical pressure the regions alone tell the liquid from the vapour.
    if (s.region.number != (steam ? 2 : 1))
        return refused("T1", degrees(l.T1) + (steam ? " is liquid water at P1 (IAPWS-IF97 region 1)"
                                                    : " is steam at P1 (IAPWS-IF97 region 2)"));
    f = {s.properties.rho, s.mu, s.properties.kappa};
    return std::nullopt;
}

namespace {

using iso2003_forms::uncertainty;
using iso2003_forms::why;

// The linear expansion of a material from 20 deg C to T1, by its table's coefficient at T1.
double expansion(std::int32_t material, double T1) {
    float coefficient = 0;
    materials::MATEXP(material, static_cast<float>(T1), coefficient);
    return (T1 - 20) * double{coefficient} + 1;
}

// The exponent of a fluid whose eps is 1: (p2/p1)^(1/kappa) is then exactly 1.
constexpr double kIncompressible = std::numeric_limits<double>::infinity();

// What a sizing and a rating share: the codes checked, the fluid, the pipe at T1 and the 2003
// conditions at QMAX and DP in SI. False with r refused or not covered.
bool prepare(const Line& l, Result& r, iso::Iso2003Line& c, double& per_kg_s) {
    for (auto [field, code] : {std::pair{ITAP, l.ITAP}, {IMATP, l.IMATP}, {IMATO, l.IMATO}})
        if (!accepted(field, code)) {
            r.refused = refused(kFieldNames[field], refusal(field));
            return false;
        }
    if (l.ITAP == Tap::vena_contracta) {
        r.why = NoResult::not_covered;
        return false;
    }
    if (auto no = fluid(l, r.fluid)) {
        r.refused = std::move(no);
        return false;
    }
    // The flows as mass flows in kg/s.
    const units::Unit& flow = l.flow ? *l.flow : *units::find(units::Quantity::flow, "kg/h");
    if (flow.kind != units::Kind::mass && flow.kind != units::Kind::actual) {
        r.refused = refused(kFieldNames[QMAX], std::string("a flow in ") + flow.name + " is no flow of " +
                                                   kKindNames[int(l.kind)] +
                                                   "; give a mass flow (kg/h, t/h, kg/s) or m3/h at flowing conditions");
        return false;
    }
    per_kg_s = flow.factor * (flow.kind == units::Kind::actual ? r.fluid.rho1 : 1);
    r.pipe_t = l.D20 * expansion(l.IMATP, l.T1);
    c = {l.ITAP == Tap::corner ? iso::Taps::corner : l.ITAP == Tap::flange ? iso::Taps::flange : iso::Taps::d_and_d2,
         l.QMAX * per_kg_s, r.fluid.rho1, r.fluid.mu, l.kind == Kind::steam ? r.fluid.kappa : kIncompressible,
         absolute_pressure(l), l.DP * units::kMmH2O,
         r.pipe_t / 1000};
    return true;
}

// The numbers at a bore or a rated point: beta, the bores, C, eps, Re_D, the pressure loss.
void at_bore(const Line& l, const iso::Iso2003Line& c, const iso::Bore& b, Result& r) {
    r.beta = b.beta;
    r.bore_t = b.d * 1000;
    r.bore_20 = r.bore_t / expansion(l.IMATO, l.T1);
    r.C = b.C;
    r.eps = b.eps;
    r.ReD = b.ReD;
    r.pl = iso::pressure_loss(b.beta, b.C, c.dp) / units::kMmH2O;
    const double numbers[] = {r.beta, r.bore_t, r.bore_20, r.C, r.eps, r.ReD, r.pl};
    for (double x : numbers)
        if (!std::isfinite(x)) r.why = NoResult::not_finite;
}

}  // namespace

Result size(const Line& l, const Instruments& u) {
    Result r;
    iso::Iso2003Line c{};
    double per_kg_s = 0;
    if (!prepare(l, r, c, per_kg_s)) return r;
    const iso::Bore b = iso::solve(c);
    r.why = why(b.no_bore);
    if (r.ok()) at_bore(l, c, b, r);
    if (r.ok()) {
        r.unmet = iso::unmet_limits(c, b);
        r.uncertainty = uncertainty(c, b, u);
    }
    numeric::begin();  // the flags of a double calculation are no report of the legacy one
    return r;
}

Result rate(const Line& l, double bore, SolvedFor solved, const Instruments& u) {
    Result r;
    r.solved = solved;
    iso::Iso2003Line c{};
    double per_kg_s = 0;
    if (!prepare(l, r, c, per_kg_s)) return r;
    const double d = bore * expansion(l.IMATO, l.T1) / 1000;
    const iso::Iso2003Rating at = solved == SolvedFor::qmax ? iso::rate_mass_flow(c, d) : iso::rate_differential_pressure(c, d);
    r.why = why(at.no_rating);
    if (r.ok()) at_bore(l, at.conditions, at.bore, r);
    if (r.ok()) {
        r.bore_20 = bore;
        r.value = solved == SolvedFor::qmax ? at.conditions.qm * units::kHour : at.conditions.dp / units::kMmH2O;
        r.unmet = at.unmet;
        r.uncertainty = uncertainty(at.conditions, at.bore, u);
        if (solved == SolvedFor::dp && l.QAV > 0) {
            iso::Iso2003Line average = c;
            average.qm = l.QAV * per_kg_s;
            const iso::Iso2003Rating av = iso::rate_differential_pressure(average, d);
            if (av.no_rating == iso::NoRating::none) r.dp_av = av.conditions.dp / units::kMmH2O;
        }
    }
    numeric::begin();
    return r;
}

const char* no_bore(NoResult why) {
    return why == NoResult::no_root ? "no BETA in 0.01 to 0.99 passes QMAX" : rating_refusal(why);
}

void messages(const Result& r, const Message& message) {
    if (r.refused) return;
    if (r.solved == SolvedFor::bore) {
        Iso2003Sizing x;
        x.why = r.why;
        x.unmet = r.unmet;
        iso2003_messages(x, message);
    } else {
        Rating2003 x;
        x.solved = r.solved;
        x.why = r.why;
        x.unmet = r.unmet;
        rating_2003_messages(x, message);
    }
    if (r.uncertainty) uncertainty_messages(*r.uncertainty, message);
}

}  // namespace sizing::fluids

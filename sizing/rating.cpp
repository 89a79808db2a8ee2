// Rating an installed plate: the legacy rating with the range check at the rated point, the
// ISO 5167-2:2003 rating beside it, and the 2003 uncertainty of a sized or rated tag.
#include <algorithm>
#include <cmath>

#include "numeric/numeric.hpp"
#include "sizing/sizing.hpp"

namespace sizing {

using calc::rating::Rated;
namespace iso = calc::iso2003;

const char* const kSolvedNames[3] = {"BORE", "DP", "QMAX"};
const char* const kRatedNames[kRatedNumbers] = {"DP_RATED", "DP_AV_RATED", "QMAX_RATED"};

namespace {

using Why = calc::rating::Refusal;

// The reasons of a refused rating.
constexpr char kBoreNotSmaller[] = "the bore at T1 is not smaller than the pipe bore";
constexpr char kDpNotBelowP[] = "the differential pressure is at or above the absolute pressure";
constexpr char kEpsNotPositive[] = "EPS is not positive at the differential pressure";
constexpr char kNoFlow[] = "no flow passes the plate at these conditions";
constexpr char kNotFinite[] = "a quantity is beyond the range of a real";

// The CHECK message of a DP at QAV without an answer, whose DP at QMAX has one.
textio::Text average_refusal(Why r) {
    switch (r) {
        case Why::bore_not_smaller: return {"QAV: ", kBoreNotSmaller};
        case Why::dp_not_below_p: return {"QAV: ", kDpNotBelowP};
        case Why::eps_not_positive: return {"QAV: ", kEpsNotPositive};
        case Why::no_flow: return {"QAV: ", kNoFlow};
        case Why::not_finite: return {"QAV: ", kNotFinite};
        case Why::none: break;
    }
    return {};
}

}  // namespace

const char* rating_refusal(Why r) {
    switch (r) {
        case Why::bore_not_smaller: return kBoreNotSmaller;
        case Why::dp_not_below_p: return kDpNotBelowP;
        case Why::eps_not_positive: return kEpsNotPositive;
        case Why::no_flow: return kNoFlow;
        case Why::not_finite: return kNotFinite;
        case Why::none: break;
    }
    return "";
}

Why Rating::refusal() const { return at.refusal; }

bool Rating::rated_average() const { return average && average->refusal == Why::none; }

namespace {

constexpr float to_float(long double x) { return static_cast<float>(x); }

}  // namespace

calc::rating::Conditions rating_steps(State& s) {
    temperature_step(s);
    pressure_step(s);
    const calc::rating::Conditions c = calc::rating::rating_conditions(s);
    s.GDRY = c.GDRY;
    s.GAMMA1 = c.GAMMA1;
    s.CTEP = c.CTEP;
    s.CTEO = c.CTEO;
    s.Dt = to_float(((numeric::wide(s.T1) - 20) * numeric::wide(s.CTEP) + 1) * numeric::wide(s.D20));
    return c;
}

Rating rate(State& s, float bore, Solved solved, const checks::Message& message) {
    const calc::rating::Conditions c = rating_steps(s);
    Rating r;
    r.solved = solved;
    if (solved == Solved::qmax) {
        r.at = calc::rating::flow_at_dp(c, bore, s.DP);
    } else {
        r.at = calc::rating::dp_at_flow(c, bore, s.QMAX);
        if (s.QAV > 0) r.average = calc::rating::dp_at_flow(c, bore, s.QAV);
    }
    if (r.refusal() != calc::rating::Refusal::none) return r;
    (solved == Solved::qmax ? s.QMAX : s.DP) = to_float(solved == Solved::qmax ? r.at.Q : r.at.DP);
    s.Dt = to_float(r.at.Dt);
    s.dt = to_float(r.at.dt);
    s.d20 = bore;
    s.BETA = to_float(r.at.beta);
    s.C = to_float(r.at.C);
    calc::report_discharge_coefficient(s);  // the report's C of vena-contracta taps
    s.ALPHA = to_float(r.at.ALPHA);
    s.EPS = to_float(r.at.EPS);
    s.PL = to_float(r.at.PL);
    s.REDMX = to_float(r.at.Re);
    s.REDAV = r.rated_average() ? to_float(r.average->Re) : 0;
    check(s, s.REDMX, message);
    if (r.average && !r.rated_average()) message(average_refusal(r.average->refusal));
    return r;
}

bool shown(const State& s, const Quantity& q, const Rating& r) {
    constexpr float State::*kSizingOnly[] = {&State::EAB2, &State::AB2, &State::BETA2, &State::XU,
                                            &State::XD,   &State::Qcal, &State::E1,  &State::E2};
    for (float State::*v : kSizingOnly)
        if (q.value == v) return false;
    if (q.value == &State::REDAV) return r.rated_average();
    return shown(s, q);
}

std::array<std::optional<double>, kRatedNumbers> rated_numbers(const Rating& r) {
    std::array<std::optional<double>, kRatedNumbers> n;
    if (r.solved == Solved::qmax) {
        n[QMAX_RATED] = static_cast<double>(r.at.Q);
    } else {
        n[DP_RATED] = static_cast<double>(r.at.DP);
        if (r.rated_average()) n[DP_AV_RATED] = static_cast<double>(r.average->DP);
    }
    return n;
}

std::string printed_rated(double v) { return textio::format_fixed(v, kRatedField.d); }

std::string printed_rated(const State& s, const Quantity& q) {
    FieldBytes field;
    const std::string_view f = printed(s, q, field);
    if (f.find('*') == std::string_view::npos) return std::string(f);
    return textio::format_fixed(s.*q.value, q.field.d);
}

// The plate bore at T1 as the legacy sizing relates it to d20, in SI; the flow in Nm3/h of dry
// gas from the mass flow as iso2003_conditions forms it.
Rating2003 rate_2003(const State& s, float bore, Solved solved) {
    Rating2003 r;
    r.solved = solved;
    if (s.ITAP == Tap::vena_contracta) return r;
    r.covered = true;
    numeric::begin();
    const iso::Conditions c = calc::iso2003_conditions(s);
    const double T1 = s.T1, CTEO = s.CTEO, d20 = bore;
    const double d = d20 * ((T1 - 20) * CTEO + 1) / 1000;
    r.rating = solved == Solved::qmax ? iso::rate_mass_flow(c, d) : iso::rate_differential_pressure(c, d);
    if (r.rated()) {
        const iso::Conditions& at = r.rating.conditions;
        const double GAMMAN = s.GAMMAN, GAMMA1 = s.GAMMA1, GDRY = s.GDRY;
        r.value = solved == Solved::qmax ? at.qm * 3600 / (GAMMAN * (GAMMA1 / GDRY)) : at.dp / calc::kGravity;
        r.pl = pressure_loss_2003(r.rating.bore, at.dp);
        if (!std::isfinite(r.value) || !std::isfinite(r.pl)) r.rating.no_rating = iso::NoRating::not_finite;
    }
    numeric::begin();
    return r;
}

double pressure_loss_2003(const iso::Bore& b, double dp) {
    const double b2 = b.beta * b.beta, C = b.C;
    const double root = std::sqrt(1 - b2 * b2 * (1 - C * C));
    return (root - C * b2) / (root + C * b2) * dp / calc::kGravity;
}

const char* rating_2003_refusal(const Rating2003& r) {
    using calc::rating::Refusal;
    if (!r.covered) return "vena-contracta taps are not covered by ISO 5167-2:2003";
    switch (r.rating.no_rating) {
        case iso::NoRating::bore_not_smaller: return rating_refusal(Refusal::bore_not_smaller);
        case iso::NoRating::pressure: return rating_refusal(Refusal::dp_not_below_p);
        case iso::NoRating::no_root: return rating_refusal(Refusal::no_flow);
        case iso::NoRating::not_finite: return rating_refusal(Refusal::not_finite);
        case iso::NoRating::none: break;
    }
    return nullptr;
}

void rating_2003_messages(const Rating2003& r, const checks::Message& message) {
    if (!r.covered) return message("縮流タップは ISO 5167-2:2003 の対象外です");
    switch (r.rating.no_rating) {
        case iso::NoRating::bore_not_smaller: return message("絞り径が管内径以上で、定格値はありません");
        case iso::NoRating::pressure: return message("差圧が上流の絶対圧力以上で、定格値はありません");
        case iso::NoRating::no_root: return message("解がなく、定格値はありません");
        case iso::NoRating::not_finite: return message("数値が範囲を外れ、定格値はありません");
        case iso::NoRating::none: break;
    }
    calc::Iso2003 limits;
    limits.covered = true;
    limits.unmet = r.rating.unmet;
    calc::iso2003_messages(limits, message);
}

std::optional<iso::Uncertainty> uncertainty(const Iso2003& sized, const iso::Instruments& u) {
    if (!sized.found) return std::nullopt;
    return iso::uncertainty(sized.beside.conditions, sized.beside.bore, u);
}

std::optional<iso::Uncertainty> uncertainty(const Rating2003& rated, const iso::Instruments& u) {
    if (!rated.rated()) return std::nullopt;
    return iso::uncertainty(rated.rating.conditions, rated.rating.bore, u);
}

void uncertainty_messages(const iso::Uncertainty& u, const checks::Message& message) {
    if (u.stated) return;
    message("ISO 5167-2:2003 の使用範囲外で、不確かさはありません");
}

std::string given_names(unsigned given) {
    constexpr std::pair<unsigned, const char*> kNames[] = {
        {iso::given_D, "U_D20"}, {iso::given_d, "U_BORE"}, {iso::given_dp, "U_DP"}, {iso::given_rho1, "U_RHO1"}};
    std::string names;
    for (const auto& [bit, name] : kNames)
        if (given & bit) (names += names.empty() ? "" : " ") += name;
    return names.empty() ? "none" : names;
}

}  // namespace sizing

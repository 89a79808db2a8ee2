// Rating an installed plate: the legacy rating with the range check at the rated point; ISO
// 5167-2:2003 beside the sizing and the rating, with the 2003 uncertainty of the result. The
// results of the calculation are formed here into the sizing's own types.
#include <algorithm>
#include <cmath>

#include "calc/calc.hpp"
#include "calc/rating.hpp"
#include "numeric/numeric.hpp"
#include "sizing/iso2003_forms.hpp"
#include "sizing/sizing.hpp"

namespace sizing {

namespace iso = calc::iso2003;

const char* const kSolvedNames[3] = {"BORE", "DP", "QMAX"};
const char* const kRatedNames[kRatedNumbers] = {"DP_RATED", "DP_AV_RATED", "QMAX_RATED"};

namespace {

// The reasons of a refused rating.
constexpr char kBoreNotSmaller[] = "the bore at T1 is not smaller than the pipe bore";
constexpr char kDpNotBelowP[] = "the differential pressure is at or above the absolute pressure";
constexpr char kEpsNotPositive[] = "EPS is not positive at the differential pressure";
constexpr char kNoFlow[] = "no flow passes the plate at these conditions";
constexpr char kNotFinite[] = "a quantity is beyond the range of a real";

}  // namespace

const char* rating_refusal(NoResult why) {
    switch (why) {
        case NoResult::not_covered: return "vena-contracta taps are not covered by ISO 5167-2:2003";
        case NoResult::bore_not_smaller: return kBoreNotSmaller;
        case NoResult::pressure: return kDpNotBelowP;
        case NoResult::eps_not_positive: return kEpsNotPositive;
        case NoResult::no_root: return kNoFlow;
        case NoResult::not_finite: return kNotFinite;
        case NoResult::none: break;
    }
    return nullptr;
}

namespace {

constexpr float to_float(long double x) { return static_cast<float>(x); }

// The reasons of the calculation, as the sizing says them.
NoResult why(calc::rating::RatingRefusal r) {
    using calc::rating::RatingRefusal;
    switch (r) {
        case RatingRefusal::bore_not_smaller: return NoResult::bore_not_smaller;
        case RatingRefusal::dp_not_below_p: return NoResult::pressure;
        case RatingRefusal::eps_not_positive: return NoResult::eps_not_positive;
        case RatingRefusal::no_flow: return NoResult::no_root;
        case RatingRefusal::not_finite: return NoResult::not_finite;
        case RatingRefusal::none: break;
    }
    return NoResult::none;
}
using iso2003_forms::why;

// The CHECK message of a DP at QAV without an answer, whose DP at QMAX has one.
textio::Text average_refusal(NoResult why) {
    switch (why) {
        case NoResult::bore_not_smaller: return {"QAV: ", kBoreNotSmaller};
        case NoResult::pressure: return {"QAV: ", kDpNotBelowP};
        case NoResult::eps_not_positive: return {"QAV: ", kEpsNotPositive};
        case NoResult::no_root: return {"QAV: ", kNoFlow};
        case NoResult::not_finite: return {"QAV: ", kNotFinite};
        case NoResult::not_covered:
        case NoResult::none: break;
    }
    return {};
}

using iso2003_forms::uncertainty;

// The limits of use not met, one text each.
void limit_messages(unsigned unmet, const Message& message) {
    using iso::Limit;
    if (unmet & Limit::bore_too_small) message("絞り径 dt が 12.5 mm 未満です");
    if (unmet & Limit::pipe_out_of_range) message("管内径 Dt が 50～1000 mm の範囲外です");
    if (unmet & Limit::beta_out_of_range) message("BETA が 0.1～0.75 の範囲外です");
    if (unmet & Limit::reynolds_too_low) message("レイノルズ数 ReD が下限未満です");
    if (unmet & Limit::pressure_ratio_too_low) message("圧力比 p2/p1 が 0.75 未満です");
}

// The steps of the rating, and its conditions; a failing step gives its cause to the end.
calc::rating::RatingLine steps_of_rating(State& s) {
    calc::rating::RatingLine c;
    try {
        temperature_step(s);
        pressure_step(s);
        c = calc::rating::rating_conditions(s);
    } catch (textio::ProgramEnd& e) {
        e.cause = failure_cause(s);
        throw;
    }
    s.GDRY = c.GDRY;
    s.GAMMA1 = c.GAMMA1;
    s.CTEP = c.CTEP;
    s.CTEO = c.CTEO;
    s.Dt = to_float(((numeric::wide(s.T1) - 20) * numeric::wide(s.CTEP) + 1) * numeric::wide(s.D20));
    return c;
}

}  // namespace

void rating_steps(State& s) { steps_of_rating(s); }

LegacyRating rate(State& s, float bore, SolvedFor solved, const Message& message) {
    const calc::rating::RatingLine c = steps_of_rating(s);
    LegacyRating r;
    r.solved = solved;
    calc::rating::Rated at;
    std::optional<calc::rating::Rated> average;
    if (solved == SolvedFor::qmax) {
        at = calc::rating::flow_at_dp(c, bore, s.DP);
    } else {
        at = calc::rating::dp_at_flow(c, bore, s.QMAX);
        if (s.QAV > 0) average = calc::rating::dp_at_flow(c, bore, s.QAV);
    }
    // The DP at QAV may have no answer of its own: the rated point stands, with its reason as a
    // CHECK message.
    r.why = why(at.refusal);
    if (r.why != NoResult::none) return r;
    const bool rated_average = average && average->refusal == calc::rating::RatingRefusal::none;
    if (solved == SolvedFor::qmax) {
        r.numbers[QMAX_RATED] = static_cast<double>(at.Q);
    } else {
        r.numbers[DP_RATED] = static_cast<double>(at.DP);
        if (rated_average) r.numbers[DP_AV_RATED] = static_cast<double>(average->DP);
    }
    (solved == SolvedFor::qmax ? s.QMAX : s.DP) = to_float(solved == SolvedFor::qmax ? at.Q : at.DP);
    s.Dt = to_float(at.Dt);
    s.dt = to_float(at.dt);
    s.d20 = bore;
    s.BETA = to_float(at.beta);
    s.C = to_float(at.C);
    calc::report_discharge_coefficient(s);  // the report's C of vena-contracta taps
    s.ALPHA = to_float(at.ALPHA);
    s.EPS = to_float(at.EPS);
    s.PL = to_float(at.PL);
    s.REDMX = to_float(at.Re);
    s.REDAV = rated_average ? to_float(average->Re) : 0;
    check(s, s.REDMX, message);
    if (average && !rated_average) message(average_refusal(why(average->refusal)));
    return r;
}

bool shown(const State& s, const Quantity& q, const LegacyRating& r) {
    constexpr float State::*kSizingOnly[] = {&State::EAB2, &State::AB2, &State::BETA2, &State::XU,
                                            &State::XD,   &State::Qcal, &State::E1,  &State::E2};
    for (float State::*v : kSizingOnly)
        if (q.value == v) return false;
    if (q.value == &State::REDAV) return r.numbers[DP_AV_RATED].has_value();
    return shown(s, q);
}

std::string printed_rated(double v) { return textio::format_fixed(v, kRatedField.d); }

std::string printed_rated(const State& s, const Quantity& q) {
    FieldBytes field;
    const std::string_view f = printed(s, q, field);
    if (f.find('*') == std::string_view::npos) return std::string(f);
    return textio::format_fixed(s.*q.value, q.field.d);
}

const char* const kIso2003Names[kIso2003Numbers] = {
    "BETA_2003", "BORE_T_2003", "BORE_20_2003", "C_2003", "EPS_2003", "DELTA_BORE_20_MM",
    "DELTA_BORE_20_PCT"};
// The bores and their differences to a tenth of a micrometre; the ratios and coefficients to
// six decimals.
const int kIso2003Decimals[kIso2003Numbers] = {6, 4, 4, 6, 6, 4, 4};

// The uncertainty is formed after the bore, whose exception flags are cleared, and clears its own.
Iso2003Sizing iso2003(const State& s, const Instruments& u) {
    const calc::Iso2003Beside beside = calc::iso2003_beside(s);
    Iso2003Sizing r;
    r.why = beside.covered ? why(beside.bore.no_bore) : NoResult::not_covered;
    r.numbers = {beside.bore.beta, beside.dt, beside.d20, beside.bore.C, beside.bore.eps,
                 beside.delta_mm, beside.delta_pct};
    r.unmet = beside.unmet;
    if (r.found()) {
        r.ReD = beside.bore.ReD;
        r.pl = iso::pressure_loss(beside.bore.beta, beside.bore.C, beside.conditions.dp) / calc::kGravity;
        r.uncertainty = uncertainty(beside.conditions, beside.bore, u);
    }
    numeric::begin();
    return r;
}

void iso2003_messages(const Iso2003Sizing& r, const Message& message) {
    switch (r.why) {
        case NoResult::not_covered: return message("縮流タップは ISO 5167-2:2003 の対象外です");
        case NoResult::pressure: return message("差圧が上流の絶対圧力以上で、絞り径はありません");
        case NoResult::no_root: return message("BETA 0.01～0.99 に解がなく、絞り径はありません");
        case NoResult::not_finite: return message("数値が範囲を外れ、絞り径はありません");
        case NoResult::bore_not_smaller:
        case NoResult::eps_not_positive:
        case NoResult::none: break;
    }
    limit_messages(r.unmet, message);
}

// The plate bore at T1 as the legacy sizing relates it to d20, in SI; the flow in Nm3/h of dry
// gas from the mass flow as iso2003_conditions forms it.
Rating2003 rate_2003(const State& s, float bore, SolvedFor solved, const Instruments& u) {
    Rating2003 r;
    r.solved = solved;
    if (s.ITAP == Tap::vena_contracta) return r;
    numeric::begin();
    const iso::Iso2003Line c = calc::iso2003_conditions(s);
    const double T1 = s.T1, CTEO = s.CTEO, d20 = bore;
    const double d = d20 * ((T1 - 20) * CTEO + 1) / 1000;
    const iso::Iso2003Rating rating = solved == SolvedFor::qmax ? iso::rate_mass_flow(c, d) : iso::rate_differential_pressure(c, d);
    r.why = why(rating.no_rating);
    r.unmet = rating.unmet;
    if (r.rated()) {
        const iso::Iso2003Line& at = rating.conditions;
        const iso::Bore& b = rating.bore;
        r.beta = b.beta;
        r.bore_t = b.d * 1000;
        r.C = b.C;
        r.eps = b.eps;
        r.ReD = b.ReD;
        const double GAMMAN = s.GAMMAN, GAMMA1 = s.GAMMA1, GDRY = s.GDRY;
        r.value = solved == SolvedFor::qmax ? at.qm * 3600 / (GAMMAN * (GAMMA1 / GDRY)) : at.dp / calc::kGravity;
        r.pl = iso::pressure_loss(b.beta, b.C, at.dp) / calc::kGravity;
        if (!std::isfinite(r.value) || !std::isfinite(r.pl)) r.why = NoResult::not_finite;
    }
    if (r.rated()) r.uncertainty = uncertainty(rating.conditions, rating.bore, u);
    numeric::begin();
    return r;
}

void rating_2003_messages(const Rating2003& r, const Message& message) {
    switch (r.why) {
        case NoResult::not_covered: return message("縮流タップは ISO 5167-2:2003 の対象外です");
        case NoResult::bore_not_smaller: return message("絞り径が管内径以上で、定格値はありません");
        case NoResult::pressure: return message("差圧が上流の絶対圧力以上で、定格値はありません");
        case NoResult::no_root: return message("解がなく、定格値はありません");
        case NoResult::not_finite: return message("数値が範囲を外れ、定格値はありません");
        case NoResult::eps_not_positive:
        case NoResult::none: break;
    }
    limit_messages(r.unmet, message);
}

void uncertainty_messages(const Uncertainty& u, const Message& message) {
    if (u.stated) return;
    message("ISO 5167-2:2003 の使用範囲外で、不確かさはありません");
}

std::string given_names(unsigned given) {
    // The bits of the instruments given are in the order of their columns.
    static_assert(iso::given_D == 1 << 0 && iso::given_d == 1 << 1 && iso::given_dp == 1 << 2 && iso::given_rho1 == 1 << 3);
    std::string names;
    for (std::size_t k = 0; k < kInstrumentColumns.size(); ++k)
        if (given & 1u << k) (names += names.empty() ? "" : " ") += kInstrumentColumns[k];
    return names.empty() ? "none" : names;
}

}  // namespace sizing

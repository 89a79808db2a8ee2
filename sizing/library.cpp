// The C++ library: the public conditions read into a fresh program state by the questions'
// rules, sized by the core, and the results handed back with their printed fields.
#include <orifice/orifice.hpp>

#include <charconv>
#include <unordered_map>
#include <vector>

#include "properties/properties.hpp"
#include "sizing/fluids.hpp"
#include "sizing/pipes.hpp"
#include "sizing/sizing.hpp"
#include "sizing/units.hpp"
#include "sizing/vocabulary.hpp"
#include "sizing/workers.hpp"
#include "textio/console.hpp"

namespace orifice {

const std::array<Instrument, 4>& instruments() {
    static const std::array<Instrument, 4> words = [] {
        std::array<Instrument, 4> w{};
        for (std::size_t k = 0; k < w.size(); ++k) w[k] = sizing::kInstrumentRows[k].word;
        return w;
    }();
    return words;
}

std::span<const Condition> conditions() {
    static const std::array<Condition, sizing::kFields> words = [] {
        std::array<Condition, sizing::kFields> w{};
        for (int f = 0; f < sizing::kFields; ++f) w[f] = sizing::kConditions[f].word;
        return w;
    }();
    return words;
}

constinit const std::array<Column, 21> kColumns = [] {
    std::array<Column, 21> c{};
    for (std::size_t k = 0; k < c.size(); ++k) c[k] = sizing::kResultRows[k].word;
    return c;
}();

namespace {

// CP932 bytes of the program as UTF-8; every program text has its UTF-8 form.
std::string utf8(std::string_view cp932) {
    std::string out;
    textio::cp932_to_utf8(cp932, out);
    return out;
}

// A message of the program as UTF-8: the few texts of the checks, each converted once a thread.
// Looked up by the message's own bytes, without a key string formed per message.
struct BytesHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};

const std::string& message_utf8(const textio::Text& m) {
    static thread_local std::unordered_map<std::string, std::string, BytesHash, std::equal_to<>> converted;
    const std::string_view bytes = sizing::message_text(m);
    auto it = converted.find(bytes);
    if (it == converted.end()) it = converted.emplace(bytes, utf8(bytes)).first;
    return it->second;
}

// The units of the conditions by their names; the refusal of an unknown one.
std::optional<sizing::CellRefusal> units_of(const Units& u, sizing::Units& units) {
    const sizing::UnitNames names{u.flow, u.pressure, u.differential_pressure, u.temperature, u.viscosity,
                                  u.length, u.density, {u.base_temperature, u.base_pressure}};
    if (const auto q = sizing::units_named(names, units)) return sizing::CellRefusal{sizing::keyword(*q), sizing::units::unknown(*q)};
    return std::nullopt;
}

// The conditions into s, each by the rule of its question, a real in its unit of `units`, then
// the pipe, which gives D20 when pipe_bore is 0, then the flows given as a mass or an actual
// volume; the first refusal, if any, and the pipe's check message in `check`. A real of a field
// in `may_be_zero` (sizing::bit) that is 0 is left 0: not given.
std::optional<sizing::CellRefusal> read(const Conditions& c, State& s, const sizing::Units& units,
                                        std::string& pipe_check, unsigned may_be_zero = 0) {
    std::optional<sizing::CellRefusal> refused;
    sizing::LaterFlows later;
    const auto check = [&](sizing::Field f, const char* reason) {
        if (reason) refused = sizing::CellRefusal{sizing::kFieldNames[f], reason};
        return !reason;
    };
    if (c.pipe && c.pipe_bore == 0) may_be_zero |= sizing::bit(sizing::D20);
    // Each condition by its row of the table, in the order of the questions; PHAI for a wet gas
    // only; a unit of P1 decides IPUNIT.
    for (const sizing::ConditionRow& row : sizing::kConditions) {
        const sizing::Field f = row.field;
        const orifice::Condition& w = row.word;
        if (row.wet_only && !sizing::asked(f, s)) continue;
        if (row.text) {
            if (!check(f, sizing::read_text(c.*w.text, sizing::TextForm::utf8, s.*row.text))) return refused;
        } else if (f == sizing::IPUNIT && units.of[sizing::P1]) {
            s.IPUNIT = sizing::ipunit_of(*units.of[sizing::P1]);
        } else if (row.code) {
            std::int32_t& to = s.*row.code;
            to = static_cast<std::int32_t>(w.code_of(c));
            if (!check(f, sizing::accepted(f, to) ? nullptr : sizing::refusal(f))) return refused;
        } else {
            const double v = c.*w.real;
            if ((may_be_zero & sizing::bit(f)) && v == 0) continue;
            if (!check(f, sizing::read_given(f, v, units, s, s.*row.real, later))) return refused;
        }
    }
    if (c.pipe) {
        std::string why = sizing::pipes::bore({c.pipe->standard, c.pipe->size, c.pipe->schedule}, c.pipe_bore != 0,
                                              s.D20, pipe_check);
        if (!why.empty()) return sizing::CellRefusal{sizing::pipes::kField, std::move(why)};
    }
    if (const auto r = flow_step(s, units, later)) return sizing::CellRefusal{sizing::kFieldNames[r->field], r->reason};
    return std::nullopt;
}

Result refused(const sizing::CellRefusal& r) {
    Result result;
    result.status = Status::refused;
    result.status_text = r.status();
    result.refusal = {r.column, r.reason};
    return result;
}

// The failure of an orderly stop, with the number of its report.
void failed(const textio::ProgramEnd& e, Result& result) {
    result = Result();
    result.status = Status::failed;
    result.status_text = sizing::failed_status(e.report, e.cause);
    result.failure.cause = e.cause;
    result.failure.lines = sizing::report_lines(e.report);
    // "run-time error M6201: MATH"; the one-line report of a missing converter has no number.
    const std::string_view first = result.failure.lines[0];
    constexpr std::string_view kLead = "run-time error ";
    if (first.substr(0, kLead.size()) == kLead)
        result.failure.code = first.substr(kLead.size(), first.find(':') - kLead.size());
    result.failure.exit_status = e.status;
}

// The first instrument uncertainty refused, by the rule of the batch's U_D20, U_BORE, U_DP and
// U_RHO1 cells: its column and the reason.
std::optional<sizing::CellRefusal> refused_instrument(const Options& options) {
    if (!options.uncertainty) return std::nullopt;
    for (const sizing::InstrumentRow& row : sizing::kInstrumentRows) {
        float percent = 0;
        if (const std::optional<double>& given = options.instruments.*row.word.value)
            if (const char* why = sizing::read_percent(*given, percent)) return sizing::CellRefusal{row.word.column, why};
    }
    return std::nullopt;
}

// The instruments' uncertainties given with --uncertainty; without it none.
sizing::Instruments instruments_of(const Options& options) {
    if (!options.uncertainty) return {};
    sizing::Instruments given;
    for (const sizing::InstrumentRow& row : sizing::kInstrumentRows) given.*row.value = options.instruments.*row.word.value;
    return given;
}

Uncertainty uncertainty_of(const sizing::Uncertainty& u) {
    Uncertainty out;
    out.stated = u.stated;
    out.given = sizing::given_names(u.given);
    if (!u.stated) return out;
    out.u_c = u.U_C;
    out.u_eps = u.U_EPS;
    out.u_qm = u.U_QM;
    const double figures[] = {u.U_C, u.U_EPS, u.U_QM};
    for (std::size_t k = 0; k < out.printed.size(); ++k)
        out.printed[k] = textio::format_fixed(figures[k], sizing::kUncertaintyDecimals);
    return out;
}

Iso2003 iso2003_of(const State& s, const Options& options) {
    const sizing::Iso2003Sizing r = sizing::iso2003(s, instruments_of(options));
    Iso2003 out;
    out.found = r.found();
    if (out.found) {
        double* const numbers[] = {&out.beta, &out.bore_t, &out.bore_20, &out.c, &out.eps, &out.delta_bore_20_mm, &out.delta_bore_20_pct};
        for (int k = 0; k < sizing::kIso2003Numbers; ++k) {
            *numbers[k] = r.numbers[k];
            out.printed[k] = textio::format_fixed(r.numbers[k], sizing::kIso2003Decimals[k]);
        }
    }
    sizing::iso2003_messages(r, [&](textio::Text m) { out.messages.push_back(message_utf8(m)); });
    if (options.uncertainty && r.uncertainty) out.uncertainty = uncertainty_of(*r.uncertainty);
    return out;
}

// A tag whose conditions are all in s, sized; `pipe_check` the first message of its check; its
// results in `units` beside the legacy ones.
Result sized(State& s, const Options& options, const std::string& pipe_check = {}, const sizing::Units& units = {}) {
    Result result;
    if (!pipe_check.empty()) result.check.push_back(pipe_check);
    try {
        sizing::size(s, [&](textio::Text m) { result.check.push_back(message_utf8(m)); });
    } catch (const textio::ProgramEnd& e) {
        // The check precedes the report-time quantities: a failing check flow keeps its messages.
        std::vector<std::string> check = std::move(result.check);
        failed(e, result);
        result.check = std::move(check);
        return result;
    }
    result.no_bore = sizing::no_bore(s);
    result.status = result.no_bore.empty() ? Status::ok : Status::no_bore;
    result.status_text = result.no_bore.empty() ? "ok" : sizing::no_bore_status(result.no_bore);
    sizing::FieldBytes field;
    const bool in_units = units.any();
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
        const sizing::Quantity& q = sizing::kQuantities[k];
        Value& v = result.results.*kColumns[k].value;
        v.value = s.*q.value;
        v.in_units = in_units ? sizing::result_in(q.column, v.value, units, s) : v.value;
        v.shown = sizing::shown(s, q);
        // Appended to the empty string: one copy into its own bytes, without assign's checks.
        if (v.shown) v.printed.append(sizing::printed(s, q, field));
    }
    if (options.report) {
        result.report_cp932 = sizing::report_page(s);
        result.report_utf8 = utf8(result.report_cp932);
    }
    if (options.iso2003) result.iso2003 = iso2003_of(s, options);
    return result;
}

Value shown_value(double v, std::string printed, double in_units) {
    Value out;
    out.value = v;
    out.in_units = in_units;
    out.printed = std::move(printed);
    out.shown = true;
    return out;
}

// The solved quantity's Value: the DP or the QMAX column.
Value& solved_value(Rating& r, sizing::SolvedFor solved) { return solved == sizing::SolvedFor::qmax ? r.qmax : r.dp; }

// The legacy rating's values, printed as the batch's rated row.
void rated_1991(State& s, const sizing::LegacyRating& rating, const sizing::Units& units, Rating& out) {
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
        const sizing::Quantity& q = sizing::kQuantities[k];
        Value& v = out.results.*kColumns[k].value;
        v.shown = sizing::shown(s, q, rating);
        if (v.shown) v = shown_value(s.*q.value, sizing::printed_rated(s, q), sizing::result_in(q.column, s.*q.value, units, s));
    }
    Value* const rated[sizing::kRatedNumbers] = {&out.dp, &out.dp_av, &out.qmax};
    for (int k = 0; k < sizing::kRatedNumbers; ++k)
        if (const std::optional<double>& n = rating.numbers[k])
            *rated[k] = shown_value(*n, sizing::printed_rated(*n), sizing::result_in(sizing::kRatedNames[k], *n, units, s));
}

// The 2003 rating's values, printed as the batch's 2003 columns.
void rated_2003(const State& s, const sizing::Rating2003& r, float bore, const Options& options,
                const sizing::Units& units, Rating& out) {
    if (r.rated()) {
        // Each in the unit of the call as the column of the same name.
        const auto number = [&](double v, int decimals, const char* column = "") {
            return shown_value(v, textio::format_fixed(v, decimals), sizing::result_in(column, v, units, s));
        };
        using namespace sizing;
        out.results.beta = number(r.beta, kIso2003Decimals[BETA_2003]);
        out.results.c = number(r.C, kIso2003Decimals[C_2003]);
        out.results.eps = number(r.eps, kIso2003Decimals[EPS_2003]);
        out.results.bore_t = number(r.bore_t, kIso2003Decimals[BORE_T_2003], "BORE_T");
        out.results.bore_20 = number(bore, kIso2003Decimals[BORE_20_2003], "BORE_20");
        out.results.redmx = number(r.ReD, printed::REDMX.d);
        out.results.pl = number(r.pl, printed::PL.d, "PL");
        solved_value(out, r.solved) = number(r.value, kRatedField.d, r.solved == SolvedFor::qmax ? "QMAX_RATED" : "DP_RATED");
    }
    sizing::rating_2003_messages(r, [&](textio::Text m) { out.check.push_back(message_utf8(m)); });
    if (options.uncertainty && r.uncertainty) out.uncertainty = uncertainty_of(*r.uncertainty);
}

// A rating that has no answer, or whose bore is refused: the batch's status of the same row.
Rating rating_refused(std::string field, std::string rule) {
    Rating out;
    out.status_text = "error: " + field + ": " + rule;
    out.refusal = {std::move(field), std::move(rule)};
    return out;
}

Rating rated(const Conditions& conditions, double bore, Solve solve, Edition edition, const Options& options) {
    const sizing::SolvedFor solved = solve == Solve::qmax ? sizing::SolvedFor::qmax : sizing::SolvedFor::dp;
    const sizing::Field solved_field = solve == Solve::qmax ? sizing::QMAX : sizing::DP;
    Conditions c = conditions;
    (solve == Solve::qmax ? c.qmax : c.differential_pressure) = 0;  // not read
    State s;
    std::string pipe_check;
    sizing::Units units;
    if (auto r = units_of(c.units, units)) return rating_refused(std::move(r->column), std::move(r->reason));
    if (auto r = read(c, s, units, pipe_check, sizing::bit(solved_field) | sizing::bit(sizing::QAV)))
        return rating_refused(std::move(r->column), std::move(r->reason));
    // The bore in the length unit, as D20 is.
    float d20 = 0;
    sizing::LaterFlows none;
    if (const char* why = sizing::read_given(sizing::D20, bore, units, s, d20, none))
        return rating_refused("BORE_INSTALLED", why);
    if (const auto r = refused_instrument(options)) return rating_refused(r->column, r->reason);
    Rating out;
    if (!pipe_check.empty()) out.check.push_back(pipe_check);
    if (edition == Edition::legacy_1991) {
        std::vector<std::string> check = std::move(out.check);
        const sizing::LegacyRating rating = sizing::rate(s, d20, solved, [&](textio::Text m) { check.push_back(message_utf8(m)); });
        if (const char* why = sizing::rating_refusal(rating.why)) return rating_refused("rating", why);
        out.check = std::move(check);
        rated_1991(s, rating, units, out);
    } else {
        sizing::rating_steps(s);
        const sizing::Rating2003 rating = sizing::rate_2003(s, d20, solved, instruments_of(options));
        if (const char* why = sizing::rating_refusal(rating.why)) return rating_refused("rating", why);
        rated_2003(s, rating, d20, options, units, out);
    }
    out.status = Status::ok;
    out.status_text = "ok";
    out.solved = solve;
    out.edition = edition;
    return out;
}

// A row that the batch rates, as its rated row: the legacy rating with its range check; with
// iso2003 the 2003 rating on the same state, as the batch's 2003 columns of the row.
Result rated_row(State& s, const sizing::Question& q, const Options& options, const sizing::Units& units) {
    Result result;
    if (!q.pipe_check.empty()) result.check.push_back(q.pipe_check);
    sizing::LegacyRating rating;
    try {
        rating = sizing::rate(s, q.bore, q.solved, [&](textio::Text m) { result.check.push_back(message_utf8(m)); });
    } catch (const textio::ProgramEnd& e) {
        std::vector<std::string> check = std::move(result.check);
        failed(e, result);
        result.check = std::move(check);
        return result;
    }
    if (const char* why = sizing::rating_refusal(rating.why)) {
        result.status_text = std::string("error: rating: ") + why;
        result.refusal = {"rating", why};
        return result;
    }
    result.status = Status::ok;
    result.status_text = "ok";
    result.solved = sizing::kSolvedNames[int(q.solved)];
    Rating legacy;
    rated_1991(s, rating, units, legacy);
    result.results = legacy.results;
    result.dp_rated = legacy.dp;
    result.dp_av_rated = legacy.dp_av;
    result.qmax_rated = legacy.qmax;
    if (!options.iso2003) return result;
    const sizing::Rating2003 r = sizing::rate_2003(s, q.bore, q.solved, instruments_of(options));
    Iso2003& out = result.iso2003.emplace();
    out.found = r.rated();
    if (out.found) {
        const std::pair<double*, double> numbers[] = {
            {&out.beta, r.beta}, {&out.bore_t, r.bore_t}, {&out.bore_20, q.bore}, {&out.c, r.C}, {&out.eps, r.eps}};
        for (std::size_t k = 0; k < std::size(numbers); ++k) {
            *numbers[k].first = numbers[k].second;
            out.printed[k] = textio::format_fixed(numbers[k].second, sizing::kIso2003Decimals[k]);
        }
        Value& solved = q.solved == sizing::SolvedFor::qmax ? result.qmax_rated_2003 : result.dp_rated_2003;
        solved = shown_value(r.value, textio::format_fixed(r.value, sizing::kRatedField.d),
                             sizing::result_in(q.solved == sizing::SolvedFor::qmax ? "QMAX_RATED" : "DP_RATED", r.value, units, s));
    }
    sizing::rating_2003_messages(r, [&](textio::Text m) { out.messages.push_back(message_utf8(m)); });
    if (options.uncertainty && r.uncertainty) out.uncertainty = uncertainty_of(*r.uncertainty);
    return result;
}

namespace fl = sizing::fluids;

fl::Kind kind_of(const Conditions& c) { return fl::Kind(int(c.fluid_kind)); }
// A FluidKind given as a number is one of the four, or refused.
std::optional<sizing::CellRefusal> unknown_kind(FluidKind k) {
    if (int(k) >= 0 && int(k) < int(std::size(fl::kKindNames))) return std::nullopt;
    return sizing::CellRefusal{fl::kKindColumn, fl::unknown_kind()};
}

// The conditions that a steam, water or liquid tag reads into s, by the rules of their questions
// and in their units, the others not read; QAV may be 0 (not given); a liquid's RHO1 read as a
// real. The flows stay in their unit, which the line names (Nm3/h when none is given, which the
// sizing refuses). The line, or the first refusal.
std::optional<sizing::CellRefusal> read_fluid(const Conditions& c, State& s, sizing::Units& units,
                                              std::string& pipe_check, fl::Line& line, unsigned may_be_zero = 0) {
    const fl::Kind kind = kind_of(c);
    if (auto r = units_of(c.units, units)) return r;
    sizing::Units given = units;
    given.of[sizing::QMAX] = given.of[sizing::QAV] = nullptr;
    Conditions t = c;
    t.gas = Gas::dry;
    t.normal_density = t.humidity = t.compressibility = t.kappa = 0;
    if (kind != fl::Kind::liquid) t.viscosity = 0;
    if (auto r = read(t, s, given, pipe_check, may_be_zero | fl::not_read(kind) | sizing::bit(sizing::QAV))) return r;
    float rho1 = 0;
    if (kind == fl::Kind::liquid)
        if (const char* why = sizing::read_double(sizing::GAMMAN, c.density, rho1))
            return sizing::CellRefusal{fl::kDensityColumn, why};
    const sizing::units::Unit* flow = units.of[sizing::QMAX];
    line = fl::line_of(kind, s, rho1, flow ? flow : &sizing::units::normal_flow());
    return std::nullopt;
}

// The 2003 numbers of a steam, water or liquid tag, printed as a 2003 Rating's, each in the unit
// of the call as the column of the same name, and its fluid.
void fluid_results(const State& s, const sizing::Units& units, const fl::Result& x, Results& results,
                   std::optional<FluidState>& fluid) {
    const auto number = [&](double v, int decimals, const char* column = "") {
        return shown_value(v, textio::format_fixed(v, decimals), sizing::result_in(column, v, units, s));
    };
    using namespace sizing;
    results.beta = number(x.beta, kIso2003Decimals[BETA_2003]);
    results.c = number(x.C, kIso2003Decimals[C_2003]);
    results.eps = number(x.eps, kIso2003Decimals[EPS_2003]);
    results.pipe_t = number(x.pipe_t, kIso2003Decimals[BORE_T_2003], "PIPE_T");
    results.bore_t = number(x.bore_t, kIso2003Decimals[BORE_T_2003], "BORE_T");
    results.bore_20 = number(x.bore_20, kIso2003Decimals[BORE_20_2003], "BORE_20");
    results.redmx = number(x.ReD, printed::REDMX.d);
    results.pl = number(x.pl, printed::PL.d, "PL");
    fluid = FluidState{x.fluid.rho1, x.fluid.mu, x.fluid.kappa, {}};
    std::array<std::string, 4> fields = fl::fluid_fields(x);
    for (std::size_t k = 0; k < fluid->printed.size(); ++k) fluid->printed[k] = std::move(fields[k]);
}

// A steam, water or liquid line read, sized, or rated as a row of the batch form rates it (its
// 2003 numbers in Result::iso2003, the solved quantity in dp_rated_2003 or qmax_rated_2003).
Result sized_line(const State& s, const sizing::Units& units, const fl::Line& l, const std::string& pipe_check,
                  const Options& options, const sizing::Question* rated = nullptr) {
    const fl::Result x = rated ? fl::rate(l, rated->bore, rated->solved, instruments_of(options))
                               : fl::size(l, instruments_of(options));
    if (x.refused) return refused(*x.refused);
    if (rated)
        if (const char* why = sizing::rating_refusal(x.why)) {
            Result result;
            result.status_text = std::string("error: rating: ") + why;
            result.refusal = {"rating", why};
            return result;
        }
    Result result;
    if (rated) result.solved = sizing::kSolvedNames[int(rated->solved)];
    if (!pipe_check.empty()) result.check.push_back(pipe_check);
    Iso2003& out = result.iso2003.emplace();
    fl::messages(x, [&](textio::Text m) { out.messages.push_back(message_utf8(m)); });
    if (const char* why = rated ? nullptr : fl::no_bore(x.why)) {
        result.status = Status::no_bore;
        result.no_bore = why;
        result.status_text = sizing::no_bore_status(why);
        return result;
    }
    result.status = Status::ok;
    result.status_text = "ok";
    fluid_results(s, units, x, result.results, result.fluid);
    out.found = true;
    const double numbers[] = {x.beta, x.bore_t, x.bore_20, x.C, x.eps};
    double* const to[] = {&out.beta, &out.bore_t, &out.bore_20, &out.c, &out.eps};
    for (std::size_t k = 0; k < std::size(numbers); ++k) {
        *to[k] = numbers[k];
        out.printed[k] = textio::format_fixed(numbers[k], sizing::kIso2003Decimals[k]);
    }
    if (options.uncertainty && x.uncertainty) out.uncertainty = uncertainty_of(*x.uncertainty);
    if (rated) {
        Value& solved = rated->solved == sizing::SolvedFor::qmax ? result.qmax_rated_2003 : result.dp_rated_2003;
        solved = shown_value(x.value, textio::format_fixed(x.value, sizing::kRatedField.d),
                             rated->solved == sizing::SolvedFor::qmax ? fl::flow_in(l, x.fluid.rho1, x.value)
                                                                   : sizing::result_in("DP_RATED", x.value, units, s));
    }
    return result;
}

Result sized_fluid(const Conditions& c, const Options& options) {
    if (!options.iso2003) return refused(sizing::CellRefusal{fl::kKindColumn, fl::legacy_refusal(kind_of(c))});
    State s;
    sizing::Units units;
    std::string pipe_check;
    fl::Line l;
    if (const auto r = read_fluid(c, s, units, pipe_check, l)) return refused(*r);
    if (const auto r = refused_instrument(options)) return refused(*r);
    return sized_line(s, units, l, pipe_check, options);
}

Rating rated_fluid(const Conditions& conditions, double bore, Solve solve, Edition edition, const Options& options) {
    if (edition == Edition::legacy_1991) return rating_refused(fl::kKindColumn, fl::legacy_refusal(kind_of(conditions)));
    const sizing::SolvedFor solved = solve == Solve::qmax ? sizing::SolvedFor::qmax : sizing::SolvedFor::dp;
    Conditions c = conditions;
    (solve == Solve::qmax ? c.qmax : c.differential_pressure) = 0;  // not read
    State s;
    sizing::Units units;
    std::string pipe_check;
    fl::Line l;
    if (const auto r = read_fluid(c, s, units, pipe_check, l, sizing::bit(solve == Solve::qmax ? sizing::QMAX : sizing::DP)))
        return rating_refused(r->column, r->reason);
    float d20 = 0;
    sizing::LaterFlows none;
    if (const char* why = sizing::read_given(sizing::D20, bore, units, s, d20, none))
        return rating_refused("BORE_INSTALLED", why);
    if (const auto r = refused_instrument(options)) return rating_refused(r->column, r->reason);
    const fl::Result x = fl::rate(l, d20, solved, instruments_of(options));
    if (x.refused) return rating_refused(x.refused->column, x.refused->reason);
    if (const char* why = sizing::rating_refusal(x.why)) return rating_refused("rating", why);
    Rating out;
    if (!pipe_check.empty()) out.check.push_back(pipe_check);
    fl::messages(x, [&](textio::Text m) { out.check.push_back(message_utf8(m)); });
    fluid_results(s, units, x, out.results, out.fluid);
    // The rated flow in the unit of QMAX, the DPs in that of DP.
    const auto rated = [&](double v, bool flow) {
        return shown_value(v, textio::format_fixed(v, sizing::kRatedField.d),
                           flow ? fl::flow_in(l, x.fluid.rho1, v) : sizing::result_in("DP_RATED", v, units, s));
    };
    solved_value(out, solved) = rated(x.value, solved == sizing::SolvedFor::qmax);
    if (x.dp_av) out.dp_av = rated(*x.dp_av, false);
    if (options.uncertainty && x.uncertainty) out.uncertainty = uncertainty_of(*x.uncertainty);
    out.status = Status::ok;
    out.status_text = "ok";
    out.solved = solve;
    out.edition = edition;
    return out;
}

}  // namespace

Units si_units() {
    using sizing::units::Quantity;
    const auto name = [](Quantity q) { return std::string(sizing::units::si(q).name); };
    Units u;
    u.flow = name(Quantity::flow);
    u.pressure = name(Quantity::pressure);
    u.differential_pressure = name(Quantity::differential);
    u.temperature = name(Quantity::temperature);
    u.viscosity = name(Quantity::viscosity);
    u.length = name(Quantity::length);
    u.density = name(Quantity::density);
    return u;
}

std::string unit_names() {
    using Q = sizing::units::Quantity;
    std::string out;
    for (Q q : {Q::flow, Q::pressure, Q::differential, Q::temperature, Q::viscosity, Q::length, Q::density}) {
        std::string keyword = sizing::keyword(q);
        keyword.resize(std::max<std::size_t>(keyword.size() + 1, 17), ' ');
        out += "    " + keyword + sizing::units::names(q) + "\n";
    }
    return out;
}

// An orderly stop anywhere, a C library without its CP932 converter too, is the tag's failure.
Result size(const Conditions& conditions, const Options& options) {
    try {
        if (const auto r = unknown_kind(conditions.fluid_kind)) return refused(*r);
        if (conditions.fluid_kind != FluidKind::gas) return sized_fluid(conditions, options);
        State s;
        std::string pipe_check;
        sizing::Units units;
        if (auto r = units_of(conditions.units, units)) return refused(*r);
        if (auto r = read(conditions, s, units, pipe_check)) return refused(*r);
        if (const auto r = refused_instrument(options)) return refused(*r);
        return sized(s, options, pipe_check, units);
    } catch (const textio::ProgramEnd& e) {
        Result result;
        failed(e, result);
        return result;
    }
}

Rating rate(const Conditions& conditions, double bore, Solve solve, Edition edition, const Options& options) {
    try {
        if (const auto r = unknown_kind(conditions.fluid_kind)) return rating_refused(r->column, r->reason);
        if (conditions.fluid_kind != FluidKind::gas) return rated_fluid(conditions, bore, solve, edition, options);
        return rated(conditions, bore, solve, edition, options);
    } catch (const textio::ProgramEnd& e) {
        Result failure;
        failed(e, failure);
        Rating out;
        out.status = Status::failed;
        out.status_text = failure.status_text;
        out.failure = failure.failure;
        out.solved = solve;
        out.edition = edition;
        return out;
    }
}

std::string join_pages(const std::vector<std::string>& pages) { return sizing::join_pages(pages); }

Result size_row(const std::map<std::string, std::string>& cells, const Options& options) {
    return size_row(cells, {}, options);
}

Result size_row(const std::map<std::string, std::string>& cells, const std::map<std::string, double>& numbers,
                const Options& options) {
    try {
        sizing::RowCells row;
        // A cell by its column; a number as the shortest decimal that reads back as it, a key in
        // both maps the number.
        // A condition's or the bore's name may carry its unit in brackets, as the batch's header.
        sizing::Units units;
        const sizing::units::Unit* bore_unit = nullptr;
        std::optional<sizing::CellRefusal> unknown;
        const auto unit = [&](sizing::Field f, const sizing::ColumnName& n, const sizing::units::Unit*& u) {
            if (!n.bracketed || unknown) return;
            if (std::string why = sizing::column_unit(f, n.unit, u); !why.empty())
                unknown = sizing::CellRefusal{std::string(n.name) + " [" + std::string(n.unit) + "]", why};
        };
        const auto take = [&](const std::string& column, std::string_view cell, bool number) {
            const sizing::ColumnName n = sizing::column_name(column);
            const std::string_view name = n.name;
            if (const auto f = sizing::field_named(name)) {
                unit(*f, n, units.of[*f]);
                row.conditions[*f] = cell;
                row.numbers = number ? row.numbers | sizing::bit(*f) : row.numbers & ~sizing::bit(*f);
            } else if (sizing::is_named(name, sizing::kBoreColumn)) {
                unit(sizing::D20, n, bore_unit);
                row.bore = cell;
                row.bore_number = number;
            }
            for (std::size_t k = 0; k < row.instruments.size() && options.uncertainty; ++k)
                if (sizing::is_named(name, sizing::kInstrumentColumns[k])) row.instruments[k] = cell;
            for (std::size_t k = 0; k < row.pipe.size(); ++k)
                if (sizing::is_named(name, sizing::pipes::kColumns[k])) row.pipe[k] = cell;
            if (sizing::is_named(name, fl::kKindColumn)) row.kind = cell;
            if (sizing::is_named(name, fl::kDensityColumn)) row.rho1 = cell;
        };
        for (const auto& [name, cell] : cells) take(name, cell, false);
        std::vector<std::string> decimals;
        decimals.reserve(numbers.size());
        for (const auto& [name, v] : numbers) {
            char decimal[32];
            decimals.emplace_back(decimal, std::to_chars(decimal, decimal + sizeof decimal, v).ptr);
            take(name, decimals.back(), true);
        }
        State s;
        sizing::Question q;
        if (unknown) return refused(*unknown);
        // A steam, water or liquid row is refused without the 2003 edition before its other cells.
        if (row.kind && !options.iso2003)
            if (const auto k = fl::kind_named(*row.kind); k && *k != fl::Kind::gas)
                return refused(sizing::CellRefusal{fl::kKindColumn, fl::legacy_refusal(*k)});
        if (const auto r = sizing::read_row(row, sizing::CellForm{}, s, q, units, bore_unit)) return refused(*r);
        Options with_row = options;
        with_row.instruments = {q.instruments.D, q.instruments.d, q.instruments.dp, q.instruments.rho1};
        if (q.fluid_kind != 0) {
            Result result = sized_line(s, units, fl::line_of(fl::Kind(q.fluid_kind), s, q.rho1, q.flow), q.pipe_check,
                                       with_row, q.rated ? &q : nullptr);
            if (!q.rated && (result.status == Status::ok || result.status == Status::no_bore))
                result.solved = sizing::kSolvedNames[int(sizing::SolvedFor::bore)];
            return result;
        }
        if (q.rated) return rated_row(s, q, with_row, units);
        Result result = sized(s, with_row, q.pipe_check, units);
        if (result.status == Status::ok || result.status == Status::no_bore)
            result.solved = sizing::kSolvedNames[int(sizing::SolvedFor::bore)];
        return result;
    } catch (const textio::ProgramEnd& e) {
        Result result;
        failed(e, result);
        return result;
    }
}

SteamProperties steam_properties(double pressure, double temperature, const SteamUnits& units) {
    using sizing::units::Quantity;
    SteamProperties out;
    const auto refused = [&](std::string field, std::string rule) {
        out.refusal = {std::move(field), std::move(rule)};
        return out;
    };
    const auto pu = sizing::units::unit_named(Quantity::pressure, units.pressure);
    if (!pu) return refused("pressure_unit", sizing::units::unknown(Quantity::pressure));
    const auto tu = sizing::units::unit_named(Quantity::temperature, units.temperature);
    if (!tu) return refused("temperature_unit", sizing::units::unknown(Quantity::temperature));
    const double p = pu->si(pressure), T = tu->si(temperature);
    const properties::Steam s = properties::steam(p, T);
    using properties::SteamRefusal;
    const char* rule = properties::refusal_text(s.region.refusal);
    switch (s.region.refusal) {
    case SteamRefusal::none: break;
    case SteamRefusal::pressure_not_positive:
    case SteamRefusal::pressure_above_range: return refused("pressure", rule);
    case SteamRefusal::region_3: return refused("state", rule);  // of p and T together
    case SteamRefusal::temperature_not_a_number:
    case SteamRefusal::temperature_below_range:
    case SteamRefusal::temperature_above_range:
    case SteamRefusal::region_5: return refused("temperature", rule);
    }
    out.status = Status::ok;
    out.density = s.properties.rho;
    out.viscosity = s.mu;
    out.kappa = s.properties.kappa;
    out.speed_of_sound = s.properties.w;
    out.enthalpy = s.properties.h;
    out.region = s.region.number;
    out.t_sat = s.t_sat;
    return out;
}

struct Workers::Threads : sizing::Workers {
    using sizing::Workers::Workers;
};

Workers::Workers(unsigned threads) : threads_(std::make_unique<Threads>(threads)) {}
Workers::~Workers() = default;
std::uint64_t Workers::hand(std::function<void()> job) { return threads_->hand(std::move(job)); }
void Workers::wait(std::uint64_t n) { threads_->wait(n); }

unsigned cores() { return sizing::cores(); }

}  // namespace orifice

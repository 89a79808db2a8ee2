// The C++ library: the public conditions read into a fresh program state by the questions'
// rules, sized by the core, and the results handed back with their printed fields.
#include <orifice/orifice.hpp>

#include <unordered_map>

#include "sizing/sizing.hpp"
#include "textio/console.hpp"

namespace orifice {

const std::array<Column, 21> kColumns = {{
    {"GAMMA1", &Results::gamma1}, {"GAMMAD", &Results::gammad}, {"PD", &Results::pd},
    {"EPS", &Results::eps},       {"EAB2", &Results::eab2},     {"AB2", &Results::ab2},
    {"BETA", &Results::beta},     {"BETA2", &Results::beta2},   {"C", &Results::c},
    {"ALPHA", &Results::alpha},   {"PIPE_T", &Results::pipe_t}, {"BORE_T", &Results::bore_t},
    {"BORE_20", &Results::bore_20}, {"XU", &Results::xu},       {"XD", &Results::xd},
    {"PL", &Results::pl},         {"REDMX", &Results::redmx},   {"REDAV", &Results::redav},
    {"QCAL", &Results::qcal},     {"E1", &Results::e1},         {"E2", &Results::e2},
}};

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

// The conditions into s, each by the rule of its question; the first refusal, if any.
std::optional<sizing::Refusal> read(const Conditions& c, State& s) {
    std::optional<sizing::Refusal> refused;
    const auto check = [&](sizing::Field f, const char* reason) {
        if (reason) refused = sizing::Refusal{f, reason};
        return !reason;
    };
    const auto text = [&](sizing::Field f, const std::string& t, textio::Text20& to) {
        return check(f, sizing::read_text(t, sizing::TextForm::utf8, to));
    };
    const auto code = [&](sizing::Field f, auto v, std::int32_t& to) {
        to = static_cast<std::int32_t>(v);
        return check(f, sizing::accepted(f, to) ? nullptr : sizing::refusal(f));
    };
    const auto real = [&](sizing::Field f, double v, float& to) { return check(f, sizing::read_double(f, v, to)); };
    using namespace sizing;
    if (!text(TAGNO, c.tag_no, s.TAGNO) || !text(SEIBAN, c.seiban, s.SEIBAN) || !text(FLUID, c.fluid, s.FLUID) ||
        !code(IGAS, c.gas, s.IGAS) || !code(ITAP, c.tap, s.ITAP) || !real(QMAX, c.qmax, s.QMAX) ||
        !real(QAV, c.qav, s.QAV) || !real(GAMMAN, c.normal_density, s.GAMMAN) ||
        (s.IGAS == ::Gas::wet && !real(PHAI, c.humidity, s.PHAI)) || !real(T1, c.temperature, s.T1) ||
        !code(IPUNIT, c.pressure_unit, s.IPUNIT) || !real(P1, c.pressure, s.P1) ||
        !real(K, c.compressibility, s.K) || !real(IITA, c.viscosity, s.IITA) || !real(KAPPA, c.kappa, s.KAPPA) ||
        !code(IMATP, c.pipe_material, s.IMATP) || !real(D20, c.pipe_bore, s.D20) ||
        !code(IMATO, c.plate_material, s.IMATO) || !real(DP, c.differential_pressure, s.DP))
        return refused;
    return std::nullopt;
}

Result refused(const sizing::Refusal& r) {
    Result result;
    result.status = Status::refused;
    result.status_text = "error: " + r.text();
    result.refusal = {sizing::kFieldNames[r.field], r.reason};
    return result;
}

// The failure of an orderly stop, with the number of its report.
void failed(const textio::ProgramEnd& e, Result& result) {
    result = Result();
    result.status = Status::failed;
    result.status_text = sizing::failed_status(e.report);
    result.failure.lines = sizing::report_lines(e.report);
    // "run-time error M6201: MATH"; the one-line report of a missing converter has no number.
    const std::string_view first = result.failure.lines[0];
    constexpr std::string_view kLead = "run-time error ";
    if (first.substr(0, kLead.size()) == kLead)
        result.failure.code = first.substr(kLead.size(), first.find(':') - kLead.size());
    result.failure.exit_status = e.status;
}

Iso2003 iso2003_of(const State& s) {
    const sizing::Iso2003 r = sizing::iso2003(s);
    Iso2003 out;
    out.found = r.found;
    if (r.found) {
        double* const numbers[] = {&out.beta, &out.bore_t, &out.bore_20, &out.c, &out.eps, &out.delta_mm, &out.delta_pct};
        for (int k = 0; k < sizing::kIso2003Numbers; ++k) {
            *numbers[k] = r.numbers[k];
            out.printed[k] = textio::format_fixed(r.numbers[k], sizing::kIso2003Decimals[k]);
        }
    }
    calc::iso2003_messages(r.beside, [&](textio::Text m) { out.messages.push_back(message_utf8(m)); });
    return out;
}

// A tag whose conditions are all in s, sized.
Result sized(State& s, const Options& options) {
    Result result;
    try {
        sizing::size(s, [&](textio::Text m) { result.check.push_back(message_utf8(m)); });
    } catch (const textio::ProgramEnd& e) {
        // The check precedes the report-time quantities: a failing check flow keeps its messages.
        std::vector<std::string> check = std::move(result.check);
        failed(e, result);
        result.check = std::move(check);
        return result;
    }
    result.status = Status::ok;
    result.status_text = "ok";
    sizing::FieldBytes field;
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
        const sizing::Quantity& q = sizing::kQuantities[k];
        Value& v = result.results.*kColumns[k].value;
        v.value = s.*q.value;
        v.shown = sizing::shown(s, q);
        // Appended to the empty string: one copy into its own bytes, without assign's checks.
        if (v.shown) v.printed.append(sizing::printed(s, q, field));
    }
    if (options.report) {
        result.report_cp932 = sizing::report_page(s);
        result.report_utf8 = utf8(result.report_cp932);
    }
    if (options.iso2003) result.iso2003 = iso2003_of(s);
    return result;
}

}  // namespace

// An orderly stop anywhere, a C library without its CP932 converter too, is the tag's failure.
Result size(const Conditions& conditions, const Options& options) {
    try {
        State s;
        if (const auto r = read(conditions, s)) return refused(*r);
        return sized(s, options);
    } catch (const textio::ProgramEnd& e) {
        Result result;
        failed(e, result);
        return result;
    }
}

Result size_row(const std::map<std::string, std::string>& cells, const Options& options) {
    try {
        sizing::Cells by_field;
        for (const auto& [name, cell] : cells)
            if (const auto f = sizing::field_named(name)) by_field[*f] = cell;
        State s;
        if (const auto r = sizing::read_conditions(by_field, sizing::CellForm{}, s)) return refused(*r);
        return sized(s, options);
    } catch (const textio::ProgramEnd& e) {
        Result result;
        failed(e, result);
        return result;
    }
}

}  // namespace orifice

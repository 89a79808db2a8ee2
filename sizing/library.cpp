// The C++ library: the public conditions read into a fresh program state by the questions'
// rules, sized by the core, and the results handed back with their printed fields.
#include <orifice/orifice.hpp>

#include <charconv>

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

// The conditions into s, each by the rule of its question; the first refusal, if any. A real is
// the decimal of its shortest round-trip form, read whole as the F10.0 field reads a typed one.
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
    const auto real = [&](sizing::Field f, double v, float& to) {
        char decimal[32];
        const auto end = std::to_chars(decimal, decimal + sizeof decimal, v).ptr;
        return check(f, sizing::read_decimal(f, std::string_view(decimal, end - decimal), to));
    };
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

// The failure of an orderly stop: its number is the word before the colon of its first line.
Result failed(const textio::ProgramEnd& e) {
    Result result;
    result.status = Status::failed;
    result.status_text = sizing::failed_status(e.report);
    result.failure.lines = sizing::report_lines(e.report);
    const std::string& first = result.failure.lines[0];
    const std::size_t colon = first.find(':');
    const std::size_t start = first.rfind(' ', colon) + 1;
    result.failure.code = first.substr(start, colon - start);
    result.failure.exit_status = e.status;
    return result;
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
    calc::iso2003_messages(r.beside, [&](textio::Text m) { out.messages.push_back(utf8(sizing::message_text(m))); });
    return out;
}

// A tag whose conditions are all in s, sized.
Result sized(State& s, const Options& options) {
    Result result;
    try {
        sizing::size(s, [&](textio::Text m) { result.check.push_back(utf8(sizing::message_text(m))); });
    } catch (const textio::ProgramEnd& e) {
        // The check precedes the report-time quantities: a failing check flow keeps its messages.
        Result failure = failed(e);
        failure.check = std::move(result.check);
        return failure;
    }
    result.status = Status::ok;
    result.status_text = "ok";
    std::string buffer;
    for (std::size_t k = 0; k < kColumns.size(); ++k) {
        const sizing::Quantity& q = sizing::kQuantities[k];
        Value& v = result.results.*kColumns[k].value;
        v.value = s.*q.value;
        v.shown = sizing::shown(s, q);
        if (v.shown) v.printed = sizing::printed(s, q, buffer);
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
        return failed(e);
    }
}

Result size_row(const std::map<std::string, std::string>& cells, const Options& options) {
    try {
        sizing::Cells by_field;
        for (const auto& [name, cell] : cells)
            if (const auto f = sizing::field_named(name)) by_field[*f] = cell;
        State s;
        if (const auto r = sizing::read_conditions(by_field, sizing::TextForm::utf8, s)) return refused(*r);
        return sized(s, options);
    } catch (const textio::ProgramEnd& e) {
        return failed(e);
    }
}

}  // namespace orifice

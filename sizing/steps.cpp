// The steps of one tag's sizing in their order, and the results it shows.
#include "sizing/sizing.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "numeric/numeric.hpp"
#include "textio/stops.hpp"

#include "calc/calc.hpp"
#include "checks/checks.hpp"

namespace sizing {

namespace {

// The vapour step's inputs are T1 alone, so its results, and its failure, repeat for the same T1:
// a list of tags at a few temperatures runs its exponentials and powers once per temperature.
// Direct-mapped by the bits of T1, 256 entries on the heap, one table a thread (its slot of
// thread-local storage is one pointer, which a module loaded late can still have).
struct VapourEntry {
    std::uint32_t t1 = 0;
    bool used = false;
    unsigned written = 0;  // of PD, VD and GAMMAD (bits 1, 2, 4) those that the step stored
    float PD = 0, VD = 0, GAMMAD = 0;
    std::unique_ptr<textio::ProgramEnd> failure;
};

constexpr int kVapourBits = 8;

VapourEntry& vapour_entry(std::uint32_t t1) {
    static thread_local std::unique_ptr<VapourEntry[]> table;
    if (!table) table = std::make_unique<VapourEntry[]>(std::size_t{1} << kVapourBits);
    return table[(t1 * 0x9E3779B1u) >> (32 - kVapourBits)];
}

// A failing step has stored the values before its failure and left the others as they were.
// Which it stored shows by a NaN that no stored result can be (a NaN arises only from an invalid
// operation, which ends the step before its store): the values of the vapour step, each with
// the bit of its entry's `written`.
constexpr std::uint32_t kUnstored = 0x7fc0d1f5u;
float VapourEntry::*const kVapourValues[] = {&VapourEntry::PD, &VapourEntry::VD, &VapourEntry::GAMMAD};
float State::*const kStateValues[] = {&State::PD, &State::VD, &State::GAMMAD};

void run_vapour_step(State& s, VapourEntry& e) {
    float before[3];
    for (int k = 0; k < 3; ++k) {
        before[k] = s.*kStateValues[k];
        s.*kStateValues[k] = std::bit_cast<float>(kUnstored);
    }
    const auto keep = [&] {
        for (int k = 0; k < 3; ++k) {
            const bool stored = std::bit_cast<std::uint32_t>(s.*kStateValues[k]) != kUnstored;
            if (stored) e.written |= 1u << k;
            else s.*kStateValues[k] = before[k];
            e.*kVapourValues[k] = s.*kStateValues[k];
        }
        e.used = true;
    };
    try {
        calc::vapour_step(s);
    } catch (const textio::ProgramEnd& end) {
        keep();
        e.failure = std::make_unique<textio::ProgramEnd>(end);
        throw;
    }
    keep();
}

}  // namespace

void temperature_step(State& s) {
    calc::step = calc::Step::vapour;  // a failure kept for T1 is the vapour step's too
    const std::uint32_t t1 = std::bit_cast<std::uint32_t>(s.T1);
    VapourEntry& e = vapour_entry(t1);
    if (!e.used || e.t1 != t1) {
        e = VapourEntry{};
        e.t1 = t1;
        run_vapour_step(s, e);
        return;
    }
    // The step itself starts from cleared exception flags and leaves none that is reported.
    numeric::begin();
    for (int k = 0; k < 3; ++k)
        if (e.written & (1u << k)) s.*kStateValues[k] = e.*kVapourValues[k];
    if (e.failure) throw textio::ProgramEnd(*e.failure);
}

void pressure_step(State& s) {
    calc::step = calc::Step::pressure;
    s.P = working_pressure(s.IPUNIT, s.P1);
}

void calculate(State& s) { calc::calculate(s); }

// Vena-contracta taps have limits of their own, on the pipe bore at 20 deg C; the other three
// arrangements share those of ISO 5167-1.
void check(const State& s, float Re, const Message& message) {
    if (s.ITAP == Tap::vena_contracta) checks::RNGVC(s.D20, s.BETA, Re, message);
    else checks::RNGCHK(s.ITAP, s.Dt, s.dt, s.BETA, Re, message);
}

void check(const State& s, const Message& message) { check(s, s.REDAV, message); }

void report_quantities(State& s) {
    calc::report_discharge_coefficient(s);
    calc::check_flow(s);
}

void size(State& s, const Message& message) {
    try {
        temperature_step(s);
        pressure_step(s);
        calculate(s);
        check(s, message);
        report_quantities(s);
    } catch (textio::ProgramEnd& e) {
        e.cause = failure_cause(s);
        throw;
    }
}

namespace {

std::string number(long double v) { return textio::format_fixed(static_cast<double>(v), 2); }

// The absolute pressure and what stands against it, as its cause says them.
std::string not_below(const char* what, long double v, long double pabs) {
    return std::string("the ") + what + " " + number(v) + " mmH2O is not below the absolute pressure P + 10332 " +
           number(pabs) + " mmH2O";
}

}  // namespace

// The quantity that made a step fail, from the values the step had when it failed, in the order
// in which the step meets them. Pressures in mmH2O (Kg/m2), as the state holds them.
std::string failure_cause(const State& s) {
    using calc::Step;
    using numeric::wide;
    const long double pabs = wide(s.P) + calc::kAtmosphere;
    const long double vapour = (wide(s.PHAI) / 100) * wide(s.PD);  // partial pressure of a wet gas
    // A dry gas at no absolute pressure, or a wet one whose vapour takes all of it, has no dry
    // part: GDRY is not above 0, and every step after the density fails on it in its own way.
    if (calc::step >= Step::density && pabs - vapour <= 0)
        return "density step: " + (s.IGAS == Gas::wet ? not_below("vapour pressure PHAI/100 x PD", vapour, pabs)
                                                       : "the absolute pressure P + 10332 " + number(pabs) +
                                                             " mmH2O is not above 0");
    switch (calc::step) {
        case Step::none:
            return {};
        case Step::vapour:
            if (wide(s.T1) <= -273.16L)
                return "vapour step: the temperature T1 " + number(s.T1) + " deg C is not above -273.16 deg C";
            return "vapour step: the saturated vapour at T1 " + number(s.T1) + " deg C is beyond the range of a real";
        case Step::pressure:
            return "pressure step: the pressure P1 " + number(s.P1) + " Kg/cm2 G in mmH2O is beyond the range of a real";
        case Step::density:
        case Step::flow:
            if (wide(s.T1) + 273.15L <= 0)
                return "density step: the temperature T1 " + number(s.T1) + " deg C is not above -273.15 deg C";
            if (calc::step == Step::density || !(s.GAMMA1 > 0))
                return "density step: the operating density GAMMA1 is beyond the range of a real";
            if (!(s.Dt > 0))
                return "flow step: the pipe bore at T1, Dt = ((T1 - 20) CTEP + 1) D20 " + number(s.Dt) +
                       " mm, is not above 0";
            return "flow step: EAB2 (EPS ALPHA BETA**2 for QMAX at DP) is beyond the range of a real";
        case Step::reynolds:
            return "Reynolds-number step: the pipe Reynolds number is beyond the range of a real (IITA " +
                   textio::format_fixed(s.IITA, 6) + " cP)";
        case Step::expansion: {
            const long double dp_average = (wide(s.DP) * wide(s.RQ)) * wide(s.RQ);
            if (pabs - dp_average <= 0) return "expansion step: " + not_below("DP at QAV", dp_average, pabs);
            return "expansion step: the expansion term is beyond the range of a real (KAPPA " + number(s.KAPPA) + ")";
        }
        case Step::solver:
            if (!(s.REDAV > 0))
                return "solver step: the Reynolds number at QAV, REDAV " + number(s.REDAV) + ", is not above 0";
            if (!(s.EPS > 0))
                return "solver step: the expansion factor EPS " + textio::format_fixed(s.EPS, 5) + " is not above 0";
            return "solver step: the diameter ratio BETA is beyond the range of a real";
        case Step::bore:
            return "bore step: a bore, tap position or pressure loss is beyond the range of a real";
        case Step::check_flow:
            return "check-flow step: the check flow Qcal is beyond the range of a real";
    }
    return {};
}

std::string no_bore(const State& s) {
    FieldBytes field;
    const auto as_printed = [&](float v, Printed p) { return std::string(textio::format_f_trimmed(v, p.w, p.d, field.data())); };
    // BETA and ALPHA are F8.5: a value below 9 in magnitude fits with its sign, so only a larger
    // one (or a NaN) is formed to see whether it prints as asterisks.
    static_assert(printed::BETA.w == 8 && printed::BETA.d == 5 && printed::ALPHA.w == 8 && printed::ALPHA.d == 5);
    const auto overflows = [&](float v) { return !(std::fabs(v) < 9) && as_printed(v, printed::BETA).find('*') != std::string::npos; };
    // The flow equation asks EPS ALPHA BETA^2 = EAB2 of a bore inside the pipe: a BETA at or above
    // 1 is no bore, and an EAB2 at or above 1 needs ALPHA BETA^2 above 1, which makes PL negative.
    if (!(s.BETA < 1) && !overflows(s.BETA)) return "BETA " + as_printed(s.BETA, printed::BETA) + " is not below 1";
    if (!(s.EAB2 < 1)) return "EAB2 " + as_printed(s.EAB2, printed::EAB2) + " is not below 1";
    if (s.PL < 0) return "PL " + as_printed(s.PL, printed::PL) + " is below 0";
    if (overflows(s.ALPHA)) return "ALPHA " + as_printed(s.ALPHA, printed::ALPHA) + " overflows its printed field";
    if (overflows(s.BETA)) return "BETA " + as_printed(s.BETA, printed::BETA) + " overflows its printed field";
    return {};
}

std::string no_bore_status(std::string_view reason) { return "no bore: " + std::string(reason); }

std::string_view message_text(const textio::Text& m) {
    const std::string_view bytes = m.bytes();
    return bytes.substr(std::min(bytes.find_first_not_of(' '), bytes.size()));
}

std::array<std::string, 2> report_lines(std::string_view report) {
    std::array<std::string, 2> lines;
    std::size_t n = 0, start = 0;
    for (std::size_t at; n < lines.size() && (at = report.find("\r\n", start)) != std::string_view::npos; start = at + 2)
        if (at > start) lines[n++] = report.substr(start, at - start);
    return lines;
}

std::string failed_status(std::string_view report, std::string_view cause) {
    std::string s = "failed:";
    for (const std::string& line : report_lines(report))
        if (!line.empty()) (s += ' ') += line;
    if (!cause.empty()) (s += "; ") += cause;
    return s;
}

bool shows_vapour(const State& s) { return s.IGAS == Gas::wet; }

bool shows_tap_positions(const State& s) { return s.ITAP == Tap::d_and_d2 || s.ITAP == Tap::vena_contracta; }

const std::array<Quantity, 21> kQuantities = {{
    {"GAMMA1", &State::GAMMA1, printed::GAMMA1}, {"GAMMAD", &State::GAMMAD, printed::GAMMAD},
    {"PD", &State::PD, printed::PD},             {"EPS", &State::EPS, printed::EPS},
    {"EAB2", &State::EAB2, printed::EAB2},       {"AB2", &State::AB2, printed::AB2},
    {"BETA", &State::BETA, printed::BETA},       {"BETA2", &State::BETA2, printed::BETA2},
    {"C", &State::C, printed::C},                {"ALPHA", &State::ALPHA, printed::ALPHA},
    {"PIPE_T", &State::Dt, printed::Dt},         {"BORE_T", &State::dt, printed::dt},
    {"BORE_20", &State::d20, printed::d20},      {"XU", &State::XU, printed::XU},
    {"XD", &State::XD, printed::XD},             {"PL", &State::PL, printed::PL},
    {"REDMX", &State::REDMX, printed::REDMX},    {"REDAV", &State::REDAV, printed::REDAV},
    {"QCAL", &State::Qcal, printed::Qcal},       {"E1", &State::E1, printed::E1},
    {"E2", &State::E2, printed::E2},
}};

bool shown(const State& s, const Quantity& q) {
    if (q.value == &State::GAMMAD || q.value == &State::PD) return shows_vapour(s);
    if (q.value == &State::XU || q.value == &State::XD) return shows_tap_positions(s);
    return true;
}

std::string_view printed(const State& s, const Quantity& q, FieldBytes& field) {
    return textio::format_f_trimmed(s.*q.value, q.field.w, q.field.d, field.data());
}

}  // namespace sizing

// The table of units, the lookup of a name, and the conversion between two units.
#include "sizing/units.hpp"
#include "sizing/vocabulary.hpp"

#include <cctype>

#include "calc/calc.hpp"
#include "calc/rating.hpp"

namespace sizing::units {

namespace {

constexpr Quantity pressure = Quantity::pressure, temperature = Quantity::temperature, flow = Quantity::flow,
                   differential = Quantity::differential, viscosity = Quantity::viscosity, length = Quantity::length,
                   density = Quantity::density;
constexpr double kA = 0, kG = kAtmosphere;  // offsets of an absolute and a gauge pressure

// deg F: T = (t - 32) x 5/9 + 273.15.
constexpr double kF = 5.0 / 9.0, kF0 = kZeroCelsius - 32 * kF;
// m3/s or kg/s per hour's flow.
constexpr double kPerHour = 1 / kHour;

// Aliases follow the name they stand for.
constexpr Unit kUnits[] = {
    {"Pa a", pressure, 1, kA},          {"Pa g", pressure, 1, kG},
    {"kPa a", pressure, 1e3, kA},       {"kPa g", pressure, 1e3, kG},
    {"MPa a", pressure, 1e6, kA},       {"MPa g", pressure, 1e6, kG},
    {"bar a", pressure, 1e5, kA},       {"bar g", pressure, 1e5, kG},
    {"psi a", pressure, kPsi, kA},      {"psi g", pressure, kPsi, kG},
    {"kg/cm2 a", pressure, kKgfCm2, kA}, {"kg/cm2 g", pressure, kKgfCm2, kG},
    {"mmH2O a", pressure, kMmH2O, kA},  {"mmH2O g", pressure, kMmH2O, kG},
    // Today's names of IPUNIT 1 and 2, gauge.
    {"Kg/cm2", pressure, kKgfCm2, kG},  {"mmH2O", pressure, kMmH2O, kG},

    {"K", temperature, 1, 0},           {"degC", temperature, 1, kZeroCelsius},
    {"degF", temperature, kF, kF0},     {"deg C", temperature, 1, kZeroCelsius},
    {"C", temperature, 1, kZeroCelsius}, {"deg F", temperature, kF, kF0},
    {"F", temperature, kF, kF0},

    {"Nm3/h", flow, kPerHour, 0},
    {"Sm3/h", flow, kPerHour, 0, Kind::standard},
    {"kg/h", flow, kPerHour, 0, Kind::mass},
    {"kg/s", flow, 1, 0, Kind::mass},
    {"t/h", flow, 1000 * kPerHour, 0, Kind::mass},
    {"m3/h", flow, kPerHour, 0, Kind::actual},
    {"m3/h actual", flow, kPerHour, 0, Kind::actual},

    {"mmH2O", differential, kMmH2O, 0}, {"Pa", differential, 1, 0},
    {"kPa", differential, 1e3, 0},      {"mbar", differential, 100, 0},
    {"bar", differential, 1e5, 0},      {"psi", differential, kPsi, 0},
    {"inH2O", differential, kInH2O, 0},

    {"cP", viscosity, 1e-3, 0},   {"mPa s", viscosity, 1e-3, 0},
    {"Pa s", viscosity, 1, 0},    {"uPa s", viscosity, 1e-6, 0},

    {"mm", length, 1e-3, 0}, {"m", length, 1, 0}, {"in", length, kInch, 0},

    {"kg/Nm3", density, 1, 0},
    {"kg/Sm3", density, 1, 0, Kind::standard},
    {"kg/kmol", density, 1, 0, Kind::molar},
    {"kg/m3", density, 1, 0},
};

// The first character of a name in the table's form, and the bytes it takes: a middle dot
// (UTF-8 C2 B7), a '.' or a tab is a blank, a micro sign (C2 B5) or a Greek mu (CE BC) is 'u',
// a letter in lower case.
std::pair<char, std::size_t> first(std::string_view s) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    const unsigned char next = s.size() > 1 ? static_cast<unsigned char>(s[1]) : 0;
    if (c == 0xC2 && next == 0xB7) return {' ', 2};
    if ((c == 0xC2 && next == 0xB5) || (c == 0xCE && next == 0xBC)) return {'u', 2};
    if (c == '.' || c == '\t') return {' ', 1};
    return {static_cast<char>(std::tolower(c)), 1};
}

// Whether the typed name is the table's `name` in that form, the blanks around it dropped.
bool same_name(std::string_view given, std::string_view name) {
    const std::size_t begin = given.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return name.empty();
    given = given.substr(begin, given.find_last_not_of(" \t") - begin + 1);
    while (!given.empty() && !name.empty()) {
        const auto [a, n] = first(given);
        const auto [b, m] = first(name);
        if (a != b) return false;
        given.remove_prefix(n);
        name.remove_prefix(m);
    }
    return given.empty() && name.empty();
}

const Unit& row(Quantity q, std::string_view name) { return *find(q, name); }

// The base: the ratio of a standard volume's amount of gas to a normal volume's,
// (p_b / 10332 mmH2O) (273.15 / (273.15 + t_b)), by the ideal gas.
double standard_ratio(const Base& b) {
    return (b.kpa * 1e3 / kAtmosphere) * (kZeroCelsius / (kZeroCelsius + b.celsius));
}

// The normal volume (or normal density) that one unit of u's own kind stands for.
double normal_per(const Unit& u, const Base& b, const Gas& gas) {
    switch (u.kind) {
        case Kind::linear: return 1;
        case Kind::standard: return u.quantity == flow ? standard_ratio(b) : 1 / standard_ratio(b);
        // Q = W GDRY / (GAMMAN GAMMA1): the dry gas's share of the mass flow, in normal volume.
        case Kind::mass: return gas.GDRY / (gas.GAMMAN * gas.GAMMA1);
        // Q = Q_act GDRY / GAMMAN.
        case Kind::actual: return gas.GDRY / gas.GAMMAN;
        // GAMMAN = M x 10332 mmH2O / (R x 273.15 K), Z at base 1.
        case Kind::molar: return kAtmosphere / (kMolarGas * kZeroCelsius);
    }
    return 1;
}

}  // namespace

const Unit* find(Quantity q, std::string_view name) {
    for (const Unit& u : kUnits)
        if (u.quantity == q && same_name(name, u.name)) return &u;
    return nullptr;
}

std::optional<Unit> unit_named(Quantity q, std::string_view name) {
    const Unit* u = find(q, name);
    return u ? std::optional<Unit>(*u) : std::nullopt;
}

std::string names(Quantity q) {
    std::string out;
    for (const Unit& u : kUnits)
        if (u.quantity == q) out.append(out.empty() ? "" : ", ").append(u.name);
    return out;
}

std::string unknown(Quantity q) { return "not one of the units " + names(q); }

const Unit& normal_flow() {
    static const Unit& u = row(flow, "Nm3/h");
    return u;
}
const Unit& kg_cm2_gauge() {
    static const Unit& u = row(pressure, "kg/cm2 g");
    return u;
}
const Unit& mmH2O_gauge() {
    static const Unit& u = row(pressure, "mmH2O g");
    return u;
}
const Unit& mmH2O() {
    static const Unit& u = row(differential, "mmH2O");
    return u;
}
const Unit& celsius() {
    static const Unit& u = row(temperature, "degC");
    return u;
}
const Unit& centipoise() {
    static const Unit& u = row(viscosity, "cP");
    return u;
}
const Unit& millimetre() {
    static const Unit& u = row(length, "mm");
    return u;
}
const Unit& normal_density() {
    static const Unit& u = row(density, "kg/Nm3");
    return u;
}

const Unit& si(Quantity q) {
    switch (q) {
        case pressure: return row(q, "Pa a");
        case temperature: return row(q, "K");
        case flow: return row(q, "kg/s");
        case differential: return row(q, "Pa");
        case viscosity: return row(q, "Pa s");
        case length: return row(q, "m");
        case density: return row(q, "kg/m3");
    }
    return row(q, "Pa a");
}

double convert(double v, const Unit& u, const Unit& to, const Base& base, const Gas& gas) {
    if (&u == &to) return v;
    const double kinds = normal_per(u, base, gas) / normal_per(to, base, gas);
    if (u.offset == to.offset) return v * (u.factor / to.factor) * kinds;
    return ((v * u.factor + u.offset) * kinds - to.offset) / to.factor;
}

}  // namespace sizing::units

namespace sizing {

std::optional<units::Quantity> quantity_of(Field f) { return kConditions[f].quantity; }

const units::Unit& legacy_unit(Field f, std::int32_t ipunit) {
    if (f == P1 && ipunit == PressureUnit::mmH2O) return units::mmH2O_gauge();
    return kConditions[f].legacy ? kConditions[f].legacy() : units::normal_flow();
}

std::int32_t ipunit_of(const units::Unit& u) {
    return u.factor == units::kMmH2O ? PressureUnit::mmH2O : PressureUnit::kg_cm2;
}

const char* read_given(Field f, double v, const Units& units, const State& s, float& real, LaterFlows& later) {
    const units::Unit* u = units.of[f];
    if (!u) return read_double(f, v, real);
    if (units::needs_gas(*u)) {
        float as_given = 0;
        if (const char* why = read_double(f, v, as_given)) return why;
        (f == QMAX ? later.qmax : later.qav) = v;
        return nullptr;
    }
    return read_double(f, units::convert(v, *u, legacy_unit(f, s.IPUNIT), units.base), real);
}

std::optional<ConditionRefusal> flow_step(State& s, const Units& units, const LaterFlows& later) {
    if (!later.qmax && !later.qav) return std::nullopt;
    const std::pair<Field, const std::optional<double>&> flows[] = {{QMAX, later.qmax}, {QAV, later.qav}};
    units::Gas gas;
    try {
        State t = s;
        temperature_step(t);
        pressure_step(t);
        const calc::rating::RatingLine c = calc::rating::rating_conditions(t);
        gas = {s.GAMMAN, c.GDRY, c.GAMMA1};
    } catch (const textio::ProgramEnd&) {
        // A gas step that fails here fails the same way in the sizing or rating of the tag, which
        // runs it before it reads a flow: the flows are left as given, and the tag fails there
        // with the program's report, as in legacy units.
        for (const auto& [f, v] : flows)
            if (v) read_double(f, *v, f == QMAX ? s.QMAX : s.QAV);
        return std::nullopt;
    }
    for (const auto& [f, v] : flows) {
        if (!v) continue;
        const double q = units::convert(*v, *units.of[f], units::normal_flow(), units.base, gas);
        if (const char* why = read_double(f, q, f == QMAX ? s.QMAX : s.QAV)) return ConditionRefusal{f, why};
    }
    return std::nullopt;
}

const char* keyword(units::Quantity q) {
    using Q = units::Quantity;
    switch (q) {
        case Q::flow: return "flow_unit";
        case Q::pressure: return "pressure_unit";
        case Q::differential: return "dp_unit";
        case Q::temperature: return "temperature_unit";
        case Q::viscosity: return "viscosity_unit";
        case Q::length: return "length_unit";
        case Q::density: return "density_unit";
    }
    return "";
}

namespace {

// The name of the legacy unit of a quantity's conditions; a pressure's depends on IPUNIT.
std::string_view legacy_name(units::Quantity q) {
    using Q = units::Quantity;
    switch (q) {
        case Q::flow: return units::normal_flow().name;
        case Q::differential: return units::mmH2O().name;
        case Q::temperature: return units::celsius().name;
        case Q::viscosity: return units::centipoise().name;
        case Q::length: return units::millimetre().name;
        case Q::density: return units::normal_density().name;
        case Q::pressure: break;
    }
    return {};
}

}  // namespace

std::optional<units::Quantity> units_named(const UnitNames& names, Units& units) {
    using Q = units::Quantity;
    const std::pair<std::string_view, Q> given[] = {
        {names.flow, Q::flow},           {names.density, Q::density},     {names.temperature, Q::temperature},
        {names.pressure, Q::pressure},   {names.viscosity, Q::viscosity}, {names.length, Q::length},
        {names.differential, Q::differential}};
    units.base = names.base;
    for (const auto& [name, q] : given) {
        // The legacy unit's name, as the faces default to it, is the legacy unit: nothing to look up.
        if (name.find_first_not_of(" \t") == std::string_view::npos || name == legacy_name(q)) continue;
        const units::Unit* u = units::find(q, name);
        if (!u) return q;
        for (int f = 0; f < kFields; ++f)
            if (quantity_of(Field(f)) == q) units.of[f] = u;
    }
    return std::nullopt;
}

std::optional<units::Quantity> result_quantity(std::string_view column) {
    using Q = units::Quantity;
    for (const ResultRow& r : kResultRows)
        if (column == r.word.name) return r.quantity;
    // The rated quantities: the DP and the flow solved for.
    for (const char* dp : {"DP_RATED", "DP_AV_RATED"})
        if (column == dp) return Q::differential;
    if (column == "QMAX_RATED") return Q::flow;
    return std::nullopt;
}

std::string si_column(std::string_view column) {
    return std::string(column) + " [" + units::si(*result_quantity(column)).name + "]";
}

double result_in(std::string_view column, double v, const units::Unit& to, const State& s, const units::Base& base) {
    using Q = units::Quantity;
    const auto q = result_quantity(column);
    if (!q) return v;
    const units::Unit& legacy = *q == Q::length ? units::millimetre()
                                : *q == Q::flow ? units::normal_flow()
                                : *q == Q::density ? units::si(Q::density)
                                                   : units::mmH2O();
    return units::convert(v, legacy, to, base, {s.GAMMAN, s.GDRY, s.GAMMA1});
}

double result_in(std::string_view column, double v, const Units& units, const State& s) {
    using Q = units::Quantity;
    if (!units.any()) return v;
    const auto q = result_quantity(column);
    if (!q || *q == Q::density) return v;  // the unit of GAMMAN is a normal density's
    const units::Unit* to = units.of[*q == Q::length ? D20 : *q == Q::flow ? QMAX : DP];
    return to ? result_in(column, v, *to, s, units.base) : v;
}

}  // namespace sizing

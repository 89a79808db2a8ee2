// The table of units and the lookup of a name.
#include "sizing/units.hpp"

#include "calc/calc.hpp"
#include "sizing/sizing.hpp"

namespace sizing::units {

namespace {

// The named constants of the conversions, each from its definition.
// Pa: 1 mmH2O, conventional, = 1 kgf/m2 = 9.80665 Pa (standard gravity on 1 kg/m2).
constexpr double kMmH2O = calc::kGravity;
// Pa: 1 kgf/cm2 = 98066.5 Pa.
constexpr double kKgfCm2 = 10000 * calc::kGravity;
// Pa: 1 psi = 1 lbf/in2 = 0.45359237 kg x 9.80665 m/s2 / (0.0254 m)^2 = 6894.757293168... Pa.
constexpr double kPsi = 0.45359237 * calc::kGravity / (0.0254 * 0.0254);
// Pa: the legacy atmosphere, 10332 mmH2O = 101322.3078 Pa, against which a gauge pressure stands.
constexpr double kAtmosphere = double{calc::kAtmosphere} * kMmH2O;
// Pa s: 1 cP = 1 mPa s = 1E-3 Pa s.
constexpr double kCentipoise = 1e-3;
// K: T = t (deg C) + 273.15.
constexpr double kZeroCelsius = 273.15;

constexpr Quantity pressure = Quantity::pressure, temperature = Quantity::temperature,
                   viscosity = Quantity::viscosity;
constexpr double kA = 0, kG = kAtmosphere;  // offsets of an absolute and a gauge pressure

// deg F: T = (t - 32) x 5/9 + 273.15.
constexpr double kF = 5.0 / 9.0, kF0 = kZeroCelsius - 32 * kF;

constexpr Unit kUnits[] = {
    {"Pa a", pressure, 1, kA},          {"Pa g", pressure, 1, kG},
    {"kPa a", pressure, 1e3, kA},       {"kPa g", pressure, 1e3, kG},
    {"MPa a", pressure, 1e6, kA},       {"MPa g", pressure, 1e6, kG},
    {"bar a", pressure, 1e5, kA},       {"bar g", pressure, 1e5, kG},
    {"psi a", pressure, kPsi, kA},      {"psi g", pressure, kPsi, kG},
    {"kg/cm2 a", pressure, kKgfCm2, kA}, {"kg/cm2 g", pressure, kKgfCm2, kG},
    {"mmH2O a", pressure, kMmH2O, kA},  {"mmH2O g", pressure, kMmH2O, kG},
    {"K", temperature, 1, 0},           {"degC", temperature, 1, kZeroCelsius},
    {"degF", temperature, kF, kF0},     {"deg C", temperature, 1, kZeroCelsius},
    {"C", temperature, 1, kZeroCelsius}, {"deg F", temperature, kF, kF0},
    {"F", temperature, kF, kF0},
    {"cP", viscosity, kCentipoise, 0},  {"mPa s", viscosity, kCentipoise, 0},
    {"Pa s", viscosity, 1, 0},
};

}  // namespace

std::optional<Unit> unit_named(Quantity q, std::string_view name) {
    for (const Unit& u : kUnits)
        if (u.quantity == q && is_named(name, u.name)) return u;
    return std::nullopt;
}

std::string names(Quantity q) {
    std::string out;
    for (const Unit& u : kUnits)
        if (u.quantity == q) out.append(out.empty() ? "" : ", ").append(u.name);
    return out;
}

std::string unknown(Quantity q) { return "not one of the units " + names(q); }

}  // namespace sizing::units

// The table of units and the lookup of a name.
#include "sizing/units.hpp"

#include "sizing/sizing.hpp"

namespace sizing::units {

namespace {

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

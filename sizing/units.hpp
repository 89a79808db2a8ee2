#pragma once
// The units that a caller names, and their conversion to SI: the one place of the sizing core
// where a value given in a unit is taken to the unit that a calculation reads. Each unit is a
// row of a table: its name, its quantity, and the linear map to SI, si = value x factor + offset.
// Names are matched without regard to letter case, blanks around them ignored.

#include <optional>
#include <string>
#include <string_view>

#include "calc/calc.hpp"

namespace sizing::units {

enum class Quantity {
    pressure,     // Pa absolute; a gauge unit (" g") is taken against the legacy atmosphere
    temperature,  // K
    viscosity,    // Pa s (dynamic)
};

struct Unit {
    const char* name;
    Quantity quantity;
    double factor;  // SI per unit
    double offset;  // SI added: the atmosphere of a gauge pressure, 273.15 K of deg C
    double si(double value) const { return value * factor + offset; }
    double in_unit(double si) const { return (si - offset) / factor; }  // the inverse of si()
};

// The unit of the quantity that `name` names, or none.
std::optional<Unit> unit_named(Quantity q, std::string_view name);
// The accepted names of the quantity, in the table's order, separated by ", ".
std::string names(Quantity q);
// The refusal of an unknown name: "not one of the units Pa a, Pa g, ...".
std::string unknown(Quantity q);

// The named constants of the conversions, each from its definition.
// Pa: 1 mmH2O, conventional, = 1 kgf/m2 = 9.80665 Pa (standard gravity on 1 kg/m2).
inline constexpr double kMmH2O = calc::kGravity;
// Pa: 1 kgf/cm2 = 98066.5 Pa.
inline constexpr double kKgfCm2 = 10000 * calc::kGravity;
// Pa: 1 psi = 1 lbf/in2 = 0.45359237 kg x 9.80665 m/s2 / (0.0254 m)^2 = 6894.757293168... Pa.
inline constexpr double kPsi = 0.45359237 * calc::kGravity / (0.0254 * 0.0254);
// Pa: the legacy atmosphere, 10332 mmH2O = 101322.3078 Pa, against which a gauge pressure stands.
inline constexpr double kAtmosphere = double{calc::kAtmosphere} * kMmH2O;
// Pa s: 1 cP = 1 mPa s = 1E-3 Pa s.
inline constexpr double kCentipoise = 1e-3;
// K: T = t (deg C) + 273.15.
inline constexpr double kZeroCelsius = 273.15;

}  // namespace sizing::units

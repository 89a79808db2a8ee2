#pragma once
// The units that a caller names, and their conversion to SI: the one place of the sizing core
// where a value given in a unit is taken to the unit that a calculation reads. Each unit is a
// row of a table: its name, its quantity, and the linear map to SI, si = value x factor + offset.
// Names are matched without regard to letter case, blanks around them ignored.

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace sizing::units

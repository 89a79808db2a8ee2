#pragma once
// The units that a caller names, and their conversion: the one place of the sizing core where a
// value given in a unit is taken to the unit that a calculation reads, and a result to the unit
// that a caller asks for. Each unit is a row of a table: its name, its quantity, and the linear
// map to SI, si = value x factor + offset; a flow or a density that is not a normal volume has a
// kind that says what more its conversion takes (the base of a standard volume, the gas step's
// densities, a molar mass). Names are matched without regard to letter case, blanks around them
// ignored, a middle dot or a '.' read as a blank and a micro sign as 'u' ("Pa.s", "µPa·s").

#include <optional>
#include <string>
#include <string_view>

#include "sizing/sizing.hpp"

namespace sizing::units {

enum class Quantity {
    pressure,      // Pa absolute; a gauge unit (" g") is taken against the legacy atmosphere
    temperature,   // K
    flow,          // m3/s of a normal or standard volume, kg/s of a mass, m3/s actual
    differential,  // Pa, a differential pressure
    viscosity,     // Pa s, dynamic
    length,        // m
    density,       // kg/m3 of a normal or standard volume; kg/kmol of a molar mass
};

// What a conversion takes besides the factor and the offset.
enum class Kind {
    linear,    // the factor and the offset alone
    standard,  // a volume at the base conditions (Sm3/h, kg/Sm3)
    mass,      // a mass flow of the gas as it flows, its vapour included: the gas step's densities
    actual,    // a volume flow at the flowing conditions: the gas step's GDRY
    molar,     // a molar mass, for the density at normal conditions
};

struct Unit {
    const char* name;
    Quantity quantity;
    double factor;  // SI per unit
    double offset;  // SI added: the atmosphere of a gauge pressure, 273.15 K of deg C
    Kind kind = Kind::linear;
    double si(double value) const { return value * factor + offset; }
};

// The unit of the quantity that `name` names, or none.
std::optional<Unit> unit_named(Quantity q, std::string_view name);
// The same as the table's row, or nullptr.
const Unit* find(Quantity q, std::string_view name);
// The accepted names of the quantity, in the table's order, separated by ", ".
std::string names(Quantity q);
// The refusal of an unknown name: "not one of the units Pa a, Pa g, ...".
std::string unknown(Quantity q);

// The legacy units, in which the calculation reads its conditions and prints its results.
const Unit& normal_flow();    // Nm3/h: at 0 deg C and the legacy atmosphere, 10332 mmH2O
const Unit& kg_cm2_gauge();   // kg/cm2 g: P1 with IPUNIT 1
const Unit& mmH2O_gauge();    // mmH2O g: P1 with IPUNIT 2
const Unit& mmH2O();          // mmH2O: DP, PL, the vapour pressure PD (kg/m2)
const Unit& celsius();        // degC
const Unit& centipoise();     // cP
const Unit& millimetre();     // mm
const Unit& normal_density(); // kg/Nm3
// The SI unit of each quantity, as --result-units=si and units="SI" name them: kg/s, Pa a, Pa,
// K, Pa s, m, kg/m3 (a normal density in kg/m3 at 0 deg C and 10332 mmH2O).
const Unit& si(Quantity q);

// The base conditions of a standard volume: a temperature in deg C and an absolute pressure in
// kPa, 15 deg C and 101.325 kPa unless the caller gives others.
struct Base {
    double celsius = 15;
    double kpa = 101.325;
};

// The gas step's floats that a mass or an actual flow takes: the normal density GAMMAN, the dry
// gas's partial density GDRY and the density as it flows GAMMA1, kg/m3.
struct Gas {
    double GAMMAN = 0, GDRY = 0, GAMMA1 = 0;
};

// A value v in unit u as the value in unit `to` of the same quantity. A row into itself is v
// exactly; two units of one offset convert by the ratio of their factors, others through SI.
// A standard volume takes the base, a mass or an actual flow the gas step's floats.
double convert(double v, const Unit& u, const Unit& to, const Base& base = {}, const Gas& gas = {});

// Whether a conversion from or to u needs the gas step first.
inline bool needs_gas(const Unit& u) { return u.kind == Kind::mass || u.kind == Kind::actual; }

// The named constants of the conversions, each from its definition.
// m/s2: standard gravity, 9.80665, the program state's.
inline constexpr double kGravity = ::kGravity;
// Pa: 1 mmH2O, conventional, = 1 kgf/m2 = 9.80665 Pa (standard gravity on 1 kg/m2).
inline constexpr double kMmH2O = kGravity;
// Pa: 1 kgf/cm2 = 98066.5 Pa.
inline constexpr double kKgfCm2 = 10000 * kGravity;
// Pa: 1 psi = 1 lbf/in2 = 0.45359237 kg x 9.80665 m/s2 / (0.0254 m)^2 = 6894.757293168... Pa.
inline constexpr double kPsi = 0.45359237 * kGravity / (0.0254 * 0.0254);
// Pa: 1 inH2O, conventional as the mmH2O is, = 25.4 x 9.80665 Pa = 249.08891 Pa.
inline constexpr double kInH2O = 25.4 * kGravity;
// Pa: the legacy atmosphere, 10332 mmH2O = 101322.3078 Pa, against which a gauge pressure stands.
inline constexpr double kAtmosphere = double{::kAtmosphere} * kMmH2O;
// K: T = t (deg C) + 273.15.
inline constexpr double kZeroCelsius = 273.15;
// m: 1 in = 25.4 mm.
inline constexpr double kInch = 0.0254;
// J/(kmol K): the molar gas constant, 8.314462618 J/(mol K) (CODATA 2018, exact by the SI).
inline constexpr double kMolarGas = 8314.462618;
// s: one hour, the legacy's flows being per hour.
inline constexpr double kHour = 3600;

}  // namespace sizing::units

namespace sizing {

// The units of a tag's conditions: the unit of a field given in one, nullptr where the legacy
// unit holds; and the base of a standard volume (of a flow in Sm3/h, a density in kg/Sm3).
struct Units {
    std::array<const units::Unit*, kFields> of{};
    units::Base base;
    bool any() const {
        for (const units::Unit* u : of)
            if (u) return true;
        return false;
    }
};

// The quantity of a field's unit: QMAX and QAV flow, GAMMAN density, T1 temperature, P1
// pressure, IITA viscosity, D20 length, DP differential; none for the others.
std::optional<units::Quantity> quantity_of(Field f);
// The legacy unit of a field that has one; P1's by its IPUNIT.
const units::Unit& legacy_unit(Field f, std::int32_t ipunit);
// The IPUNIT of a pressure given in unit u: 2 for mmH2O (gauge or absolute), else 1.
std::int32_t ipunit_of(const units::Unit& u);

// The flows given as a mass or an actual volume, as given, until the gas step has run.
struct LaterFlows {
    std::optional<double> qmax, qav;
};

// A real condition given as the double v in the field's unit of `units`: converted to its
// legacy unit (P1's by s.IPUNIT) and read by read_double. A mass or an actual flow is checked
// by the field's rule as given and kept in `later`.
const char* read_given(Field f, double v, const Units& units, const State& s, float& real, LaterFlows& later);
// The flows kept in `later` into QMAX and QAV, Nm3/h, once all other conditions are in s: the
// vapour and pressure steps and the gas step on a copy of s give GDRY and GAMMA1, the floats that
// the sizing forms again. Where those steps fail, the flows are left as given: the sizing's own
// steps then fail the same way, with the program's report, before a flow is read.
std::optional<ConditionRefusal> flow_step(State& s, const Units& units, const LaterFlows& later);

// read_conditions with the conditions in `units`: a field with a unit reads its cell as a
// double (the cell's rules of a real kept) and converts it; with a unit on P1, IPUNIT follows
// from it and its cell is not read.
std::optional<ConditionRefusal> read_conditions(const Cells& cells, const CellForm& form, State& s, const Units& units,
                                       unsigned may_be_empty = 0, unsigned numbers = 0);

// A column name that may carry its unit in brackets, "QMAX [kg/h]": the name and the unit's
// text, each without the blanks around it; without brackets the unit is empty and `bracketed`
// false.
struct ColumnName {
    std::string_view name, unit;
    bool bracketed = false;
};
ColumnName column_name(std::string_view column);
// The unit that a bracketed column name gives its field f, or the reason it gives none: the
// field takes no unit, or the name is not one of its quantity's; empty when it gives one.
std::string column_unit(Field f, std::string_view unit, const units::Unit*& u);
// A cell of a real in unit u, by the batch's cell rules but read in full, converted to the legacy
// unit of f and read by f's rule (D20's for a bore in a length unit).
const char* read_cell_in(Field f, std::string_view cell, const CellForm& form, bool number, const units::Unit& u,
                         float& real);

// read_row with the conditions in `units` and the bore in `bore_unit` (nullptr: mm).
std::optional<CellRefusal> read_row(const RowCells& cells, const CellForm& form, State& s, Question& q,
                                    const Units& units, const units::Unit* bore_unit);

// The units of a call by quantity, as the faces name them: one name for QMAX and QAV, one for
// GAMMAN and so on; an empty name is the legacy unit (P1's then by IPUNIT).
struct UnitNames {
    std::string_view flow, pressure, differential, temperature, viscosity, length, density;
    units::Base base;
};
// The faces' keyword of each quantity's unit: "flow_unit", "pressure_unit", "dp_unit",
// "temperature_unit", "viscosity_unit", "length_unit", "density_unit".
const char* keyword(units::Quantity q);
// The units of each field from their names into `units`; the quantity of the first unknown name.
std::optional<units::Quantity> units_named(const UnitNames& names, Units& units);

// The unit of a result column (the batch's name, kQuantities' and kRatedNames'): a length (the
// bores and the tap positions), a differential pressure (PL, PD, DP_RATED, DP_AV_RATED) or a
// flow (QCAL, QMAX_RATED) or a density (GAMMA1, GAMMAD, kg/m3); none for a ratio, a
// coefficient and a Reynolds number.
std::optional<units::Quantity> result_quantity(std::string_view column);
// The column of a result with a unit in SI, its unit in brackets: "BORE_20 [m]".
std::string si_column(std::string_view column);
// A result of the column, in its legacy unit (mm, mmH2O, Nm3/h, kg/m3), in the unit `to` of its
// quantity: a flow with the tag's GAMMAN, GDRY and GAMMA1 and the base.
double result_in(std::string_view column, double v, const units::Unit& to, const State& s, const units::Base& base);
// The same in the unit of the call: the unit of D20 for a length, of DP for a differential
// pressure, of QMAX for a flow; v itself where that is the legacy unit or there is none, and for
// a density (a call's density unit is that of GAMMAN, a normal density).
double result_in(std::string_view column, double v, const Units& units, const State& s);

}  // namespace sizing

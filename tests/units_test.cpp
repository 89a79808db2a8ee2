// Conditions given in units other than the legacy's: each converted once to the legacy unit, so
// that the same conditions size to the same printed bore.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "sizing/sizing.hpp"
#include "sizing/units.hpp"
#include "tests/worked_example.hpp"

namespace {

using sizing::Field;

// The worked example as batch cells: dry gas, corner taps, 1000 (800) Nm3/h, 1.293 kg/Nm3,
// 20 deg C, 1000 mmH2O g, 0.018 cP, a 100 mm pipe, 2500 mmH2O.
std::map<Field, std::string> worked_cells() {
    using namespace sizing;
    return {{TAGNO, "FT-1"}, {SEIBAN, ""},  {FLUID, "AIR"}, {IGAS, "1"},    {ITAP, "1"},   {QMAX, "1000"},
            {QAV, "800"},    {GAMMAN, "1.293"}, {PHAI, "0"}, {T1, "20"},    {IPUNIT, "2"}, {P1, "1000"},
            {K, "1"},        {IITA, "0.018"}, {KAPPA, "1.4"}, {IMATP, "1"}, {D20, "100"},  {IMATO, "6"},
            {DP, "2500"}};
}

struct Sized {
    State s;
    std::string bore;  // BORE_20 as printed
};

Sized sized(const std::map<Field, std::string>& cells, const sizing::Units& units = {}) {
    sizing::Cells by_field;
    for (const auto& [f, text] : cells) by_field[f] = text;
    Sized out;
    const auto refused = sizing::read_conditions(by_field, sizing::CellForm{}, out.s, units);
    EXPECT_FALSE(refused) << (refused ? refused->text() : "");
    if (refused) return out;
    sizing::size(out.s, [](textio::Text) {});
    sizing::FieldBytes field;
    out.bore = sizing::printed(out.s, sizing::kQuantities[12], field);
    return out;
}

struct Case {
    Field field;
    const char* unit;
    const char* cell;  // the field's legacy value in the unit, by hand
    bool exact;        // the double converted is the legacy decimal's double; else it rests on
                       // the float's rounding: within the float's half spacing of it
};

// Every unit of each quantity against the legacy value of the worked example. 1 mmH2O = 9.80665
// Pa; the legacy atmosphere 10332 mmH2O = 101322.3078 Pa; 1 psi = 6894.757293168361 Pa; 1 inH2O
// = 25.4 x 9.80665 = 249.08891 Pa; 1 in = 25.4 mm; T = t + 273.15 = (t_F - 32) 5/9 + 273.15.
// Base 15 deg C, 101.325 kPa: ratio (101325 / 101322.3078) (273.15 / 288.15) = 0.94796896676795.
const Case kCases[] = {
    // QMAX 1000, QAV 800 Nm3/h (the QAV cell scaled alike in the test).
    {sizing::QMAX, "Nm3/h", "1000", true},
    {sizing::QMAX, "nm3/H", "1000", true},
    // 1000 / 0.94796896676795 = 1054.88685289925 Sm3/h.
    {sizing::QMAX, "Sm3/h", "1054.88685289925", false},
    // A dry gas: W = Q GAMMAN = 1000 x 1.293 = 1293 kg/h = 0.359166666... kg/s = 1.293 t/h.
    {sizing::QMAX, "kg/h", "1293", false},
    {sizing::QMAX, "kg/s", "0.3591666666666667", false},
    {sizing::QMAX, "t/h", "1.293", false},
    // Q_act = Q GAMMAN / GDRY, GDRY = 1.293 (11332 / 10332) (273.15 / 293.15) = 1.32139...:
    // 1000 / ((11332 / 10332) (273.15 / 293.15)) = 978.512832113401 m3/h.
    {sizing::QMAX, "m3/h", "978.512832113401", false},
    {sizing::QMAX, "m3/h actual", "978.512832113401", false},
    // GAMMAN 1.293 kg/Nm3 = 1.293 x 0.94796896676795 = 1.22572387403 kg/Sm3; molar mass
    // M = 1.293 x 8314.462618 x 273.15 / 101322.3078 = 28.9820326722756 kg/kmol.
    {sizing::GAMMAN, "kg/Nm3", "1.293", true},
    {sizing::GAMMAN, "kg/m3", "1.293", true},
    {sizing::GAMMAN, "kg/Sm3", "1.22572387403096", false},
    {sizing::GAMMAN, "kg/kmol", "28.9820326722756", false},
    // T1 20 deg C.
    {sizing::T1, "degC", "20", true},
    {sizing::T1, "deg C", "20", true},
    {sizing::T1, "C", "20", true},
    {sizing::T1, "K", "293.15", false},
    {sizing::T1, "degF", "68", false},
    {sizing::T1, "deg F", "68", false},
    {sizing::T1, "F", "68", false},
    // P1 1000 mmH2O g = 9806.65 Pa g = 0.1 kg/cm2 g; absolute 11332 mmH2O = 111128.9578 Pa a.
    {sizing::P1, "mmH2O g", "1000", true},
    {sizing::P1, "mmH2O", "1000", true},
    {sizing::P1, "mmH2O a", "11332", false},
    {sizing::P1, "kg/cm2 g", "0.1", true},
    {sizing::P1, "Kg/cm2", "0.1", true},
    {sizing::P1, "kg/cm2 a", "1.1332", false},
    {sizing::P1, "Pa g", "9806.65", false},
    {sizing::P1, "kPa g", "9.80665", false},
    {sizing::P1, "MPa g", "0.00980665", false},
    {sizing::P1, "bar g", "0.0980665", false},
    {sizing::P1, "psi g", "1.42233433071196", false},  // 9806.65 / 6894.757293168361
    {sizing::P1, "Pa a", "111128.9578", false},
    {sizing::P1, "kPa a", "111.1289578", false},
    {sizing::P1, "MPa a", "0.1111289578", false},
    {sizing::P1, "bar a", "1.111289578", false},
    {sizing::P1, "psi a", "16.1178926356279", false},  // 111128.9578 / 6894.757293168361
    // IITA 0.018 cP = 0.018 mPa s = 1.8E-5 Pa s = 18 uPa s.
    {sizing::IITA, "cP", "0.018", true},
    {sizing::IITA, "mPa s", "0.018", true},
    {sizing::IITA, "mPa\xC2\xB7s", "0.018", true},
    {sizing::IITA, "Pa s", "1.8E-5", false},
    {sizing::IITA, "Pa.s", "0.000018", false},
    {sizing::IITA, "uPa s", "18", false},
    {sizing::IITA, "\xC2\xB5Pa s", "18", false},
    // D20 100 mm = 0.1 m = 3.93700787401575 in (100 / 25.4).
    {sizing::D20, "mm", "100", true},
    {sizing::D20, "m", "0.1", false},
    {sizing::D20, "in", "3.93700787401575", false},
    // DP 2500 mmH2O = 24516.625 Pa; 2500 / 25.4 = 98.4251968503937 inH2O; 24516.625 / 6894.757293168361
    // = 3.55583582677989 psi.
    {sizing::DP, "mmH2O", "2500", true},
    {sizing::DP, "Pa", "24516.625", false},
    {sizing::DP, "kPa", "24.516625", false},
    {sizing::DP, "mbar", "245.16625", false},
    {sizing::DP, "bar", "0.24516625", false},
    {sizing::DP, "psi", "3.55583582677989", false},
    {sizing::DP, "inH2O", "98.4251968503937", false},
};

TEST(ConditionUnits, EveryUnitSizesToTheLegacyBore) {
    const Sized legacy = sized(worked_cells());
    ASSERT_EQ(legacy.bore, "54.663");  // the worked example's printed bore, as the batch prints it
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(sizing::kFieldNames[c.field]) + " [" + c.unit + "] " + c.cell);
        const sizing::units::Unit* u = sizing::units::find(*sizing::quantity_of(c.field), c.unit);
        ASSERT_TRUE(u);
        sizing::Units units;
        units.of[c.field] = u;
        std::map<Field, std::string> cells = worked_cells();
        cells[c.field] = c.cell;
        if (c.field == sizing::QMAX) {
            // QAV is 0.8 of QMAX: the same unit, the cell scaled.
            units.of[sizing::QAV] = u;
            cells[sizing::QAV] = std::to_string(std::stod(c.cell) * 0.8);
        }
        if (c.field == sizing::P1) cells[sizing::IPUNIT] = "";  // decided by the unit, not read
        const Sized in_unit = sized(cells, units);
        EXPECT_EQ(in_unit.bore, legacy.bore);
        EXPECT_EQ(in_unit.s.QMAX, legacy.s.QMAX);
        EXPECT_EQ(in_unit.s.GAMMAN, legacy.s.GAMMAN);
        EXPECT_EQ(in_unit.s.T1, legacy.s.T1);
        EXPECT_EQ(in_unit.s.P, legacy.s.P);  // the working pressure, mmH2O g
        EXPECT_EQ(in_unit.s.IITA, legacy.s.IITA);
        EXPECT_EQ(in_unit.s.D20, legacy.s.D20);
        EXPECT_EQ(in_unit.s.DP, legacy.s.DP);
        if (c.exact) {
            // The converted double is the legacy decimal's: the cell's value in its own unit.
            const double v = std::stod(c.cell);
            EXPECT_EQ(sizing::units::convert(v, *u, sizing::legacy_unit(c.field, in_unit.s.IPUNIT)), v);
        }
    }
}

// A wet gas's mass flow carries its vapour: the legacy's W = Q GAMMAN GAMMA1 / GDRY of its
// Reynolds number and flow equation, from the floats its gas step stored, given in kg/h, is the
// tag's QMAX again.
TEST(ConditionUnits, AWetGasMassFlowIsTheLegacyW) {
    std::map<Field, std::string> cells = worked_cells();
    cells[sizing::IGAS] = "2";
    cells[sizing::PHAI] = "80";
    cells[sizing::T1] = "40";
    const Sized legacy = sized(cells);
    const auto W = [&](float q) {
        return double{q} * legacy.s.GAMMAN * legacy.s.GAMMA1 / legacy.s.GDRY;
    };
    ASSERT_GT(legacy.s.GAMMA1, legacy.s.GDRY);  // the vapour is there
    sizing::Units units;
    units.of[sizing::QMAX] = units.of[sizing::QAV] = sizing::units::find(sizing::units::Quantity::flow, "kg/h");
    cells[sizing::QMAX] = std::to_string(W(legacy.s.QMAX));
    cells[sizing::QAV] = std::to_string(W(legacy.s.QAV));
    const Sized mass = sized(cells, units);
    EXPECT_EQ(mass.s.QMAX, legacy.s.QMAX);
    EXPECT_EQ(mass.s.QAV, legacy.s.QAV);
    EXPECT_EQ(mass.bore, legacy.bore);
}

// Sm3/h at a base: Q_N = Q_S (p_b / 10332 mmH2O) (273.15 / (273.15 + t_b)), 10332 mmH2O =
// 101.3223078 kPa. At 15 deg C, 101.325 kPa: 1000 Nm3/h = 1054.88685289925 Sm3/h; at 20 deg C,
// 101.325 kPa: ratio 0.931800299417315, 1073.19132718173 Sm3/h; at 20 deg C, 100 kPa: ratio
// (100 / 101.3223078) (273.15 / 293.15) = 0.919639722..., 1087.38206... Sm3/h.
TEST(ConditionUnits, StandardVolumesAtTheirBase) {
    const sizing::units::Unit& sm3 = *sizing::units::find(sizing::units::Quantity::flow, "Sm3/h");
    const struct {
        sizing::units::Base base;
        double standard;
    } cases[] = {{{15, 101.325}, 1054.88685289925}, {{20, 101.325}, 1073.19132718173},
                 {{20, 100}, 1000 / ((100 / 101.3223078) * (273.15 / 293.15))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.celsius);
        EXPECT_NEAR(sizing::units::convert(c.standard, sm3, sizing::units::normal_flow(), c.base), 1000, 1e-10);
        EXPECT_NEAR(sizing::units::convert(1000, sizing::units::normal_flow(), sm3, c.base), c.standard, 1e-10);
    }
}

// GAMMAN = M x 10332 x 9.80665 / (8314.462618 x 273.15): dry air, M = 28.9647 kg/kmol, is
// 28.9647 x 101322.3078 / 2271095.46411 = 1.29222672279389 kg/Nm3.
TEST(ConditionUnits, NormalDensityFromAMolarMass) {
    const sizing::units::Unit& molar = *sizing::units::find(sizing::units::Quantity::density, "KG/KMOL");
    EXPECT_NEAR(sizing::units::convert(28.9647, molar, sizing::units::normal_density()), 1.29222672279389, 1e-13);
}

// An unknown unit is none of the table's; the refusal lists the accepted names.
TEST(ConditionUnits, TheRefusalOfAnUnknownUnitListsTheNames) {
    using sizing::units::Quantity;
    EXPECT_FALSE(sizing::units::find(Quantity::flow, "scfm"));
    EXPECT_FALSE(sizing::units::find(Quantity::differential, "Pa a"));  // a DP is no absolute pressure
    EXPECT_EQ(sizing::units::unknown(Quantity::flow),
              "not one of the units Nm3/h, Sm3/h, kg/h, kg/s, t/h, m3/h, m3/h actual");
    EXPECT_EQ(sizing::units::unknown(Quantity::length), "not one of the units mm, m, in");
}

}  // namespace

namespace {

// The worked example in kg/h, bar g, kPa, degF and inches: 1293 (1034.4) kg/h of a dry gas of
// 1.293 kg/Nm3; 1000 mmH2O g = 0.0980665 bar g; 2500 mmH2O = 24.516625 kPa; 20 deg C = 68 degF;
// 100 mm = 3.93700787401575 in.
orifice::Conditions in_other_units() {
    orifice::Conditions c = test::worked_example_conditions(orifice::Tap::corner);
    c.qmax = 1293;
    c.qav = 1034.4;
    c.pressure = 0.0980665;
    c.differential_pressure = 24.516625;
    c.temperature = 68;
    c.pipe_bore = 3.93700787401575;
    c.units.flow = "kg/h";
    c.units.pressure = "bar g";
    c.units.differential_pressure = "kPa";
    c.units.temperature = "degF";
    c.units.length = "in";
    return c;
}

TEST(LibraryUnits, OtherUnitsGiveTheLegacyDigits) {
    const orifice::Result legacy = orifice::size(test::worked_example_conditions(orifice::Tap::corner));
    const orifice::Result other = orifice::size(in_other_units());
    ASSERT_EQ(other.status, orifice::Status::ok) << other.status_text;
    EXPECT_EQ(other.results.bore_20.printed, "54.663");
    for (const orifice::Column& col : orifice::kColumns) {
        SCOPED_TRACE(col.name);
        EXPECT_EQ((other.results.*col.value).printed, (legacy.results.*col.value).printed);
        EXPECT_EQ((legacy.results.*col.value).in_units, (legacy.results.*col.value).value);  // legacy units
    }
    // In the call's units: mm / 25.4 = in; mmH2O x 9.80665 / 1000 = kPa; a dry gas's Nm3/h x
    // GAMMAN (the float 1.29299998...) = kg/h; a ratio as it is.
    const orifice::Results& r = other.results;
    EXPECT_DOUBLE_EQ(r.bore_20.in_units, r.bore_20.value / 25.4);
    EXPECT_DOUBLE_EQ(r.pipe_t.in_units, r.pipe_t.value / 25.4);
    EXPECT_DOUBLE_EQ(r.pl.in_units, r.pl.value * 9.80665 / 1000);
    EXPECT_DOUBLE_EQ(r.qcal.in_units, r.qcal.value * double{1.293f});
    EXPECT_EQ(r.beta.in_units, r.beta.value);
}

TEST(LibraryUnits, ARatingInOtherUnits) {
    // The installed bore 54.663 mm = 2.15208661417323 in.
    const orifice::Rating legacy = orifice::rate(test::worked_example_conditions(orifice::Tap::corner), 54.663, orifice::Solve::dp);
    const orifice::Rating other = orifice::rate(in_other_units(), 2.15208661417323, orifice::Solve::dp);
    ASSERT_EQ(other.status, orifice::Status::ok) << other.status_text;
    EXPECT_EQ(other.dp_rated.printed, legacy.dp_rated.printed);
    EXPECT_EQ(other.dp_av_rated.printed, legacy.dp_av_rated.printed);
    EXPECT_DOUBLE_EQ(other.dp_rated.in_units, other.dp_rated.value * 9.80665 / 1000);
    const orifice::Rating flow = orifice::rate(in_other_units(), 2.15208661417323, orifice::Solve::qmax);
    ASSERT_EQ(flow.status, orifice::Status::ok) << flow.status_text;
    EXPECT_DOUBLE_EQ(flow.qmax_rated.in_units, flow.qmax_rated.value * double{1.293f});
}

TEST(LibraryUnits, AnUnknownUnitIsRefusedWithTheNames) {
    orifice::Conditions c = in_other_units();
    c.units.length = "ft";
    const orifice::Result r = orifice::size(c);
    EXPECT_EQ(r.status, orifice::Status::refused);
    EXPECT_EQ(r.refusal.field, "length_unit");
    EXPECT_EQ(r.status_text, "error: length_unit: not one of the units mm, m, in");
    c.units.length = "in";
    c.units.pressure = "bar";  // a pressure is gauge or absolute
    EXPECT_EQ(orifice::size(c).refusal.field, "pressure_unit");
}

}  // namespace

// Water and steam: IAPWS-IF97 regions 1, 2 and 4 and the viscosity of IAPWS R12-08 against the
// releases' verification tables (tests/data/iapws-if97) to every printed digit, a grid of states
// against python3-iapws, the refusals, and the units of the library's face.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include <orifice/orifice.hpp>

#include "tests/support.hpp"
#include "properties/properties.hpp"
#include "sizing/units.hpp"
#include "tests/table.hpp"

namespace {

// Half a unit in the last digit that a printed decimal shows: 0.100215168e-2 has 9 decimals in
// its mantissa and the exponent -2, so 0.5e-11; 889.735100 has 6 decimals, 0.5e-6.
double half_last_digit(const std::string& printed) {
    const std::size_t point = printed.find('.'), e = printed.find_first_of("eE");
    const int decimals = static_cast<int>((e == std::string::npos ? printed.size() : e) - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::stoi(printed.substr(e + 1));
    return 0.5 * std::pow(10.0, exponent - decimals);
}

::testing::AssertionResult ToPrintedDigits(double computed, const std::string& printed) {
    const double expected = std::stod(printed);
    if (std::fabs(computed - expected) <= half_last_digit(printed)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(12) << computed << " does not round to " << printed;
}

// Each row of both releases' tables, through the library's face where a quantity is one of its
// results (v as 1 / density, w, h, the region; T_sat at p) and through properties/ for the rest.
TEST(SteamVerification, EveryValueOfBothReleasesToItsPrintedDigits) {
    const std::vector<test::TableRow> rows = test::read_table("iapws-if97/verification.csv");
    ASSERT_EQ(rows.size(), 35u);
    for (const test::TableRow& r : rows) {
        const std::string& table = r.text("table");
        const std::string& q = r.text("quantity");
        const std::string& printed = r.text("value");
        SCOPED_TRACE(table + " " + q + " line " + std::to_string(r.line));
        double computed = 0;
        if (q == "v" || q == "w" || q == "h") {
            const orifice::SteamProperties s = orifice::steam_properties(r["p_MPa"], r["T_K"]);
            ASSERT_EQ(s.status, orifice::Status::ok) << s.refusal.field << ": " << s.refusal.rule;
            EXPECT_EQ(s.region, table.find("region 1") != std::string::npos ? 1 : 2);
            computed = q == "v" ? 1 / s.density : q == "w" ? s.speed_of_sound : s.enthalpy / 1e3;  // kJ/kg
        } else if (q == "p_sat") {
            computed = properties::saturation_pressure(r["T_K"]).value() / 1e6;  // MPa
        } else if (q == "T_sat") {
            computed = properties::saturation_temperature(r["p_MPa"] * 1e6).value();
            EXPECT_TRUE(ToPrintedDigits(orifice::steam_properties(r["p_MPa"], 300).t_sat.value(), printed));
        } else {
            ASSERT_EQ(q, "mu");
            computed = properties::viscosity(r["T_K"], r["rho_kg_m3"]) * 1e6;  // uPa s
        }
        EXPECT_TRUE(ToPrintedDigits(computed, printed));
    }
}

// The B23 equations' own check (R7-97 section 4: T = 623.15 K, p = 16.5291643 MPa); this pair is
// in the release's text, not in verification.csv.
TEST(SteamVerification, TheBoundaryBetweenRegionsTwoAndThree) {
    EXPECT_TRUE(ToPrintedDigits(properties::b23_pressure(623.15) / 1e6, "0.165291643e2"));
    EXPECT_TRUE(ToPrintedDigits(properties::b23_temperature(16.5291643e6), "0.623150000e3"));
}

::testing::AssertionResult Relative(double actual, double expected, double tol) {
    const double rel = std::fabs(actual - expected) / std::fabs(expected);
    if (rel <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << actual << " against " << expected
                                         << ", relative " << rel << " > " << tol;
}

// A few hundred states of regions 1 and 2 (tests/iapws_grid.py) against python3-iapws, run by
// the interpreter that the build found with it.
TEST(SteamGrid, RegionsOneAndTwoAgreeWithPythonIapws) {
    const std::string python = ORIFICE_IAPWS_PYTHON;
    if (python.empty()) GTEST_SKIP() << "no Python interpreter with iapws (Debian: apt-get install python3-iapws)";
    const std::string command = python + " " ORIFICE_SOURCE_DIR "/tests/iapws_grid.py";
    int status = 0;
    const std::string out = test::output_of(command, &status);
    ASSERT_EQ(status, 0) << command;
    std::istringstream lines(out);
    int region = 0, states = 0, regions[3] = {};
    double p = 0, T = 0, rho = 0, w = 0, mu = 0;
    while (lines >> region >> p >> T >> rho >> w >> mu) {
        SCOPED_TRACE("p " + std::to_string(p) + " MPa, T " + std::to_string(T) + " K");
        const orifice::SteamProperties s = orifice::steam_properties(p, T);
        ASSERT_EQ(s.status, orifice::Status::ok) << s.refusal.field << ": " << s.refusal.rule;
        EXPECT_EQ(s.region, region);
        EXPECT_TRUE(Relative(s.density, rho, 1e-9));
        EXPECT_TRUE(Relative(s.speed_of_sound, w, 1e-9));
        EXPECT_TRUE(Relative(s.viscosity, mu, 1e-6));
        ++states;
        ++regions[region];
    }
    EXPECT_GE(regions[1], 100);
    EXPECT_GE(regions[2], 200);
    EXPECT_EQ(states, regions[1] + regions[2]);
}

// kappa is w^2 rho / p by definition: at 300 K and 3 MPa, R7-97 Table 5's w 1507.73921 m/s and
// v 0.100215168e-2 m3/kg give 1507.73921^2 / (0.100215168e-2 x 3e6) = 756.13..., and at 700 K and
// 3.5 kPa, Table 15's w 644.289068 and v 92.3015898 give 1.28494... (steam near an ideal gas).
TEST(SteamFace, KappaIsTheIsentropicExponentOfIso5167) {
    EXPECT_TRUE(Relative(orifice::steam_properties(3, 300).kappa, 1507.73921 * 1507.73921 / (0.100215168e-2 * 3e6), 1e-8));
    EXPECT_TRUE(Relative(orifice::steam_properties(0.0035, 700).kappa, 644.289068 * 644.289068 / (92.3015898 * 3500), 1e-8));
}

struct Refused {
    double p, T;
    const char *pressure_unit, *temperature_unit;
    const char *field, *rule;  // the rule's beginning
};

TEST(SteamFace, RefusesWhatIsNotCovered) {
    const Refused cases[] = {
        // Region 3: at 650 K B23 stands at 348.05 - 1.16719 x 650 + 0.0010193 x 650^2 = 19.98 MPa.
        {30, 650, "MPa a", "K", "state", "in IAPWS-IF97 region 3"},
        {17, 624, "MPa a", "K", "state", "in IAPWS-IF97 region 3"},
        {1, 1200, "MPa a", "K", "temperature", "in IAPWS-IF97 region 5"},
        {60, 1200, "MPa a", "K", "temperature", "beyond the range"},
        {1, 2300, "MPa a", "K", "temperature", "beyond the range"},
        {101, 300, "MPa a", "K", "pressure", "beyond the range"},
        {1, 273.14, "MPa a", "K", "temperature", "below 273.15 K"},
        {1, -0.01, "MPa a", "degC", "temperature", "below 273.15 K"},
        {1, NAN, "MPa a", "K", "temperature", "not a number"},
        {0, 300, "MPa a", "K", "pressure", "the absolute pressure is not greater than 0"},
        {-1, 300, "Pa a", "K", "pressure", "the absolute pressure is not greater than 0"},
        // -1.0332 kg/cm2 g is 10332 mmH2O below the legacy atmosphere: 0 Pa absolute.
        {-1.0332, 300, "kg/cm2 g", "K", "pressure", "the absolute pressure is not greater than 0"},
        {1, 300, "MPa", "K", "pressure_unit", "not one of the units Pa a, Pa g, kPa a, kPa g, MPa a, MPa g, bar a, "
                                              "bar g, psi a, psi g, kg/cm2 a, kg/cm2 g, mmH2O a, mmH2O g"},
        {1, 300, "atm", "K", "pressure_unit", "not one of the units"},
        {1, 300, "MPa a", "kelvin", "temperature_unit",
         "not one of the units K, degC, degF, deg C, C, deg F, F"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + " " + c.pressure_unit + ", " + std::to_string(c.T) + " " + c.temperature_unit);
        const orifice::SteamProperties s = orifice::steam_properties(c.p, c.T, {c.pressure_unit, c.temperature_unit});
        EXPECT_EQ(s.status, orifice::Status::refused);
        EXPECT_EQ(s.refusal.field, c.field);
        EXPECT_EQ(s.refusal.rule.rfind(c.rule, 0), 0u) << s.refusal.rule;
    }
}

// The saturation temperature exists from p_s(273.15 K) = 611.213 Pa to the critical pressure.
TEST(SteamFace, TheSaturationTemperatureWhereTheLineExists) {
    EXPECT_FALSE(orifice::steam_properties(25, 900).t_sat);
    EXPECT_FALSE(orifice::steam_properties(600, 300, {"Pa a", "K"}).t_sat);
    EXPECT_TRUE(ToPrintedDigits(orifice::steam_properties(0.1, 400).t_sat.value(), "0.372755919e3"));
}

struct Conversion {
    double value;
    const char* unit;
    double si;  // by hand
};

// Each unit against hand arithmetic: a gauge pressure stands on 10332 x 9.80665 = 101322.3078 Pa.
TEST(Units, EachUnitToSi) {
    using sizing::units::Quantity;
    const Conversion pressures[] = {
        {1, "Pa a", 1}, {1, "Pa g", 101323.3078}, {2.5, "kPa a", 2500}, {2.5, "kPa g", 103822.3078},
        {1.5, "MPa a", 1.5e6}, {1.5, "MPa g", 1601322.3078}, {1, "bar a", 1e5}, {1, "bar g", 201322.3078},
        // 0.45359237 x 9.80665 / 0.0254^2 = 4.448221615260500 / 0.00064516 = 6894.757293168361 Pa.
        {1, "psi a", 6894.757293168361}, {1, "psi g", 108217.0650931684},
        {1, "kg/cm2 a", 98066.5}, {1, "kg/cm2 g", 199388.8078},
        {1000, "mmH2O a", 9806.65}, {1000, "mmH2O g", 111128.9578},
        // Any letter case, blanks around ignored.
        {1, "  mpa A\t", 1e6}, {1, "KG/CM2 G", 199388.8078}, {1, "Mmh2o a", 9.80665},
    };
    const Conversion temperatures[] = {
        {300, "K", 300}, {100, "degC", 373.15}, {-40, "degF", 233.15}, {212, "deg F", 373.15},
        {0, "deg C", 273.15}, {26.85, "C", 300}, {32, "F", 273.15}, {50, "DEGc", 323.15},
    };
    for (const auto& [list, q] : {std::pair{std::vector<Conversion>(std::begin(pressures), std::end(pressures)), Quantity::pressure},
                                  std::pair{std::vector<Conversion>(std::begin(temperatures), std::end(temperatures)), Quantity::temperature}})
        for (const Conversion& c : list) {
            SCOPED_TRACE(std::string(c.unit));
            const auto u = sizing::units::unit_named(q, c.unit);
            ASSERT_TRUE(u);
            EXPECT_NEAR(u->si(c.value), c.si, 1e-12 * std::fabs(c.si) + 1e-12);
        }
    // A name of one quantity is not one of the other's, nor is a unit without its g or a.
    EXPECT_FALSE(sizing::units::unit_named(Quantity::temperature, "Pa a"));
    EXPECT_FALSE(sizing::units::unit_named(Quantity::pressure, "K"));
    EXPECT_FALSE(sizing::units::unit_named(Quantity::pressure, "bar"));
    EXPECT_FALSE(sizing::units::unit_named(Quantity::pressure, "bara"));
}

// A state given in other units is the same state: 1 bar a and 26.85 deg C are 0.1 MPa a and 300 K.
TEST(SteamFace, UnitsNameTheSameState) {
    const orifice::SteamProperties si = orifice::steam_properties(0.1, 300);
    const orifice::SteamProperties other = orifice::steam_properties(1, 26.85, {"bar a", "degC"});
    ASSERT_EQ(other.status, orifice::Status::ok);
    EXPECT_TRUE(Relative(other.density, si.density, 1e-12));
    EXPECT_EQ(other.region, 1);
}

}  // namespace

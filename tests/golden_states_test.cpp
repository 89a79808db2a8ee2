// Every stored result of the calculation against the bits of an independent reference: the
// conditions of each row of tests/data/golden-states/states.csv are read as the dialogue reads
// its answers, calculated in-process with the report-time steps, and each of the 25 stored
// fields is one case of its own, compared bit for bit. Then single results against the digits
// that sessions of the same reference print for them, where a rounding point moves the last
// digit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calc.hpp"
#include "state/state.hpp"
#include "textio/fields.hpp"

namespace {

// The stored fields, in the order of the file's result columns.
struct Field {
    const char* name;
    float State::*member;
};
constexpr Field kFields[] = {
    {"GAMMA1", &State::GAMMA1}, {"GAMMAD", &State::GAMMAD}, {"PD", &State::PD},
    {"GDRY", &State::GDRY},     {"CTEP", &State::CTEP},     {"CTEO", &State::CTEO},
    {"Dt", &State::Dt},         {"EAB2", &State::EAB2},     {"REDMX", &State::REDMX},
    {"REDAV", &State::REDAV},   {"EPS", &State::EPS},       {"AB2", &State::AB2},
    {"BETA", &State::BETA},     {"BETA2", &State::BETA2},   {"C", &State::C},
    {"EA", &State::EA},         {"ALPHA", &State::ALPHA},   {"dt", &State::dt},
    {"d20", &State::d20},       {"XU", &State::XU},         {"XD", &State::XD},
    {"PL", &State::PL},         {"E1", &State::E1},         {"E2", &State::E2},
    {"Qcal", &State::Qcal},
};

// One row of the file: its columns by name.
using Row = std::map<std::string, std::string>;

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

std::vector<Row> rows() {
    std::ifstream in(std::string(ORIFICE_SOURCE_DIR) + "/tests/data/golden-states/states.csv");
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = split(line);
    std::vector<Row> table;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = split(line);
        Row row;
        for (std::size_t i = 0; i < names.size() && i < cells.size(); ++i) row[names[i]] = cells[i];
        table.push_back(row);
    }
    return table;
}

struct Case {
    Row row;
    Field field;
};

// A case shows as its row and field, not as bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.row.at("TAGNO") << ' ' << c.field.name; }

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Row& row : rows())
        for (const Field& f : kFields) all.push_back({row, f});
    return all;
}

// The conditions as the dialogue stores its answers: I2 codes, F10.0 reals, the vapour step
// from the temperature, the working pressure from the pressure as typed. A dry gas has no
// humidity (an empty field reads as 0).
State conditions(const Row& row) {
    State s;
    const struct {
        const char* name;
        std::int32_t State::*member;
    } codes[] = {{"IGAS", &State::IGAS},     {"ITAP", &State::ITAP},   {"IPUNIT", &State::IPUNIT},
                 {"IMATP", &State::IMATP},   {"IMATO", &State::IMATO}};
    const struct {
        const char* name;
        float State::*member;
    } reals[] = {{"QMAX", &State::QMAX}, {"QAV", &State::QAV}, {"GAMMAN", &State::GAMMAN},
                 {"PHAI", &State::PHAI}, {"T1", &State::T1},   {"P1", &State::P1},
                 {"K", &State::K},       {"IITA", &State::IITA}, {"KAPPA", &State::KAPPA},
                 {"D20", &State::D20},   {"DP", &State::DP}};
    for (const auto& c : codes)
        EXPECT_EQ(textio::parse_integer(row.at(c.name), 2, s.*c.member), textio::Conv::ok) << c.name;
    for (const auto& r : reals)
        EXPECT_EQ(textio::parse_real(row.at(r.name), 10, s.*r.member), textio::Conv::ok) << r.name;
    calc::vapour_step(s);
    s.P = working_pressure(s.IPUNIT, s.P1);
    return s;
}

const char* taps(std::int32_t itap) {
    switch (itap) {
        case Tap::corner: return "corner taps";
        case Tap::d_and_d2: return "D and D/2 taps";
        case Tap::flange: return "flange taps";
        default: return "vena-contracta taps";
    }
}

// The tap type and the gas of a calculation, as a failure names them.
std::string kind(const State& s) {
    return std::string(taps(s.ITAP)) + ", " + (s.IGAS == Gas::wet ? "wet" : "dry") + " gas";
}

std::string hex(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
    return text;
}

class GoldenStates : public ::testing::TestWithParam<Case> {};

TEST_P(GoldenStates, StoredValueHasTheReferenceBits) {
    const Case& c = GetParam();
    State s = conditions(c.row);
    calc::calculate(s);
    calc::report_discharge_coefficient(s);
    calc::check_flow(s);

    const std::string& literal = c.row.at(c.field.name);
    const float expected = std::strtof(literal.c_str(), nullptr);
    const float got = s.*c.field.member;
    // Compared as bits: a zero keeps its sign.
    EXPECT_TRUE(std::signbit(got) == std::signbit(expected) && got == expected)
        << c.field.name << ", " << kind(s) << ", row " << c.row.at("TAGNO") << ": " << literal << " expected, " << hex(got)
        << " got";
}

INSTANTIATE_TEST_SUITE_P(Rows, GoldenStates, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.row.at("TAGNO") + "_" + info.param.field.name;
                         });

// A calculation of a session of the reference (its answers as typed in tests/.../NNNN/in) and
// one result as the session prints it (its out): the check screen's d20, the report's Qcal.
struct Printed {
    const char* session;  // the folder under tests/ and the session
    Row row;
    const char* field;
    const char* shown;  // the digits printed, with d decimals
    int d;
};

TEST(SessionDigits, StoredValueShowsThePrintedDigits) {
    const Printed cases[] = {
        {"golden-sessions 0004",
         {{"IGAS", "1"}, {"ITAP", "4"}, {"QMAX", "9.5159E+5"}, {"QAV", "8.3631+5"},
          {"GAMMAN", "1.9334"}, {"PHAI", ""}, {"T1", "377.8"}, {"IPUNIT", "1"}, {"P1", "17.16"},
          {"K", "1"}, {"IITA", "0.011679"}, {"KAPPA", "1.6394"}, {"IMATP", "7"}, {"D20", "741.8"},
          {"IMATO", "5"}, {"DP", "7365"}},
         "d20", "309.611", 3},
        {"golden-sessions 0020",
         {{"IGAS", "2"}, {"ITAP", "1"}, {"QMAX", "58266"}, {"QAV", "35495"}, {"GAMMAN", "1.451"},
          {"PHAI", "0"}, {"T1", "-13.6"}, {"IPUNIT", "1"}, {"P1", "17.08"}, {"K", "0.876"},
          {"IITA", "0.0204"}, {"KAPPA", "1.1138"}, {"IMATP", "9"}, {"D20", "259.5"},
          {"IMATO", "6"}, {"DP", "232"}},
         "d20", "249.638", 3},
        {"golden-sessions 0022",
         {{"IGAS", "1"}, {"ITAP", "2"}, {"QMAX", "2.2485e5"}, {"QAV", "1.0896e5"},
          {"GAMMAN", "0.7168"}, {"PHAI", ""}, {"T1", "135.125"}, {"IPUNIT", "2"}, {"P1", "7886"},
          {"K", "1.03125"}, {"IITA", "0.012028"}, {"KAPPA", "1.31"}, {"IMATP", "1"},
          {"D20", "1047.78"}, {"IMATO", "3"}, {"DP", "156.8"}},
         "d20", "970.629", 3},
        // The second calculation: corner taps, where the expansion term is stored as a float.
        {"regression-sessions 0005",
         {{"IGAS", "1"}, {"ITAP", " 1"}, {"QMAX", "85245"}, {"QAV", "54649"}, {"GAMMAN", "0.50629"},
          {"PHAI", ""}, {"T1", "247"}, {"IPUNIT", " 2"}, {"P1", "18857     "}, {"K", "0.951"},
          {"IITA", "0.015773"}, {"KAPPA", "1.6656"}, {"IMATP", "2"}, {"D20", "268.89"},
          {"IMATO", "8"}, {"DP", "10989.4"}},
         "Qcal", "85245.000", 3},
        // GAMMAN typed 7038531-32, read with one rounding.
        {"regression-sessions 0006",
         {{"IGAS", "2"}, {"ITAP", "4"}, {"QMAX", "8031.075"}, {"QAV", "3919.851"},
          {"GAMMAN", "7038531-32"}, {"PHAI", "80.97318"}, {"T1", "84.13797"}, {"IPUNIT", "1"},
          {"P1", "23.26782"}, {"K", "0.8160717"}, {"IITA", "0.0167664"}, {"KAPPA", "1.244621"},
          {"IMATP", "9"}, {"D20", "467.7308"}, {"IMATO", "6"}, {"DP", "590.9875"}},
         "Qcal", "8031.076", 3},
    };
    for (const Printed& c : cases) {
        State s = conditions(c.row);
        calc::calculate(s);
        calc::report_discharge_coefficient(s);
        calc::check_flow(s);
        const Field* f = std::find_if(std::begin(kFields), std::end(kFields),
                                      [&](const Field& x) { return std::string(x.name) == c.field; });
        ASSERT_NE(f, std::end(kFields)) << c.field;
        const long double got = s.*f->member;
        const long double half_unit = 0.5L * std::pow(10.0L, -c.d);
        EXPECT_LE(std::fabs(got - std::strtold(c.shown, nullptr)), half_unit)
            << c.field << ", " << kind(s) << ", " << c.session << ": " << c.shown << " printed, "
            << std::setprecision(10) << got << " got";
    }
}

}  // namespace

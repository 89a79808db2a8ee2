// Every stored result of the calculation against the bits of an independent reference: the
// conditions of each row of tests/data/golden-states/states.csv are read as the dialogue reads
// its answers, calculated in-process with the report-time steps, and each of the 25 stored
// fields is one case of its own, compared bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The conditions as the dialogue stores its answers: I2 codes, F10.0 reals, the working
// pressure from the pressure as typed, the vapour step right after the temperature. A dry gas
// has no humidity (an empty field reads as 0).
State conditions(const Row& row) {
    State s;
    const auto code = [&](const char* name, std::int32_t& v) {
        EXPECT_EQ(textio::parse_integer(row.at(name), 2, v), textio::Conv::ok) << name;
    };
    const auto real = [&](const char* name, float& v) {
        EXPECT_EQ(textio::parse_real(row.at(name), 10, v), textio::Conv::ok) << name;
    };
    code("IGAS", s.IGAS);
    code("ITAP", s.ITAP);
    real("QMAX", s.QMAX);
    real("QAV", s.QAV);
    real("GAMMAN", s.GAMMAN);
    real("PHAI", s.PHAI);
    real("T1", s.T1);
    calc::vapour_step(s);
    code("IPUNIT", s.IPUNIT);
    real("P1", s.P1);
    s.P = working_pressure(s.IPUNIT, s.P1);
    real("K", s.K);
    real("IITA", s.IITA);
    real("KAPPA", s.KAPPA);
    code("IMATP", s.IMATP);
    real("D20", s.D20);
    code("IMATO", s.IMATO);
    real("DP", s.DP);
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
        << c.field.name << ", " << taps(s.ITAP) << ", " << (s.IGAS == Gas::wet ? "wet" : "dry")
        << " gas, row " << c.row.at("TAGNO") << ": " << literal << " expected, " << hex(got)
        << " got";
}

INSTANTIATE_TEST_SUITE_P(Rows, GoldenStates, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return info.param.row.at("TAGNO") + "_" + info.param.field.name;
                         });

}  // namespace

#pragma once
// The worked example of the calculation, shared by the tests and the benchmarks: dry gas at
// 20 deg C and 1000 mmH2O gauge, GAMMAN 1.293 Kg/Nm3, K 1, 0.018 cP, kappa 1.4, a 100 mm pipe,
// 2500 mmH2O at 1000 Nm3/h, 800 Nm3/h on average. At 20 deg C the materials do not matter.
#include <cstdint>
#include <string>
#include <vector>

#include <orifice/orifice.hpp>

#include "calc/calc.hpp"
#include "state/state.hpp"

namespace test {

inline State worked_example(std::int32_t itap) {
    State s;
    s.IGAS = Gas::dry;
    s.ITAP = itap;
    s.T1 = 20;
    s.IPUNIT = PressureUnit::mmH2O;
    s.P1 = 1000;
    s.P = 1000;
    s.GAMMAN = 1.293f;
    s.K = 1;
    s.IITA = 0.018f;
    s.KAPPA = 1.4f;
    s.D20 = 100;
    s.DP = 2500;
    s.QMAX = 1000;
    s.QAV = 800;
    s.IMATP = 1;
    s.IMATO = 6;
    calc::vapour_step(s);
    return s;
}

// The same conditions as console answers, one a line from the gas type to the differential
// pressure (a dry gas has no humidity question), with the lines `before` and `after` around them.
inline std::vector<std::string> worked_example_answers(std::vector<std::string> before = {},
                                                       const std::vector<std::string>& after = {}) {
    for (const char* answer : {"1", "1", "1000", "800", "1.293", "20", "2", "1000", "1", "0.018",
                               "1.4", "1", "100", "1", "2500"})
        before.push_back(answer);
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// The same conditions as the cells of a batch row from IGAS to DP, separated by commas: the
// answers with PHAI empty after GAMMAN.
inline std::string worked_example_cells() {
    const std::vector<std::string> answers = worked_example_answers();
    std::string cells;
    for (std::size_t i = 0; i < answers.size(); ++i) cells += (i ? "," : "") + answers[i] + (i == 4 ? "," : "");
    return cells;
}

// The same answers as the text of a keyboard: each line followed by a line feed.
inline std::string worked_example_text(const std::vector<std::string>& before = {},
                                       const std::vector<std::string>& after = {}) {
    std::string text;
    for (const std::string& line : worked_example_answers(before, after)) text += line + "\n";
    return text;
}

// The same conditions for the library, SS41P pipe and SUS304 plate.
inline orifice::Conditions worked_example_conditions(orifice::Tap tap) {
    orifice::Conditions c;
    c.tap = tap;
    c.qmax = 1000;
    c.qav = 800;
    c.normal_density = 1.293;
    c.temperature = 20;
    c.pressure_unit = orifice::PressureUnit::mmH2O;
    c.pressure = 1000;
    c.compressibility = 1;
    c.viscosity = 0.018;
    c.kappa = 1.4;
    c.pipe_material = orifice::Material::SS41P;
    c.pipe_bore = 100;
    c.plate_material = orifice::Material::SUS304;
    c.differential_pressure = 2500;
    return c;
}

}  // namespace test

#pragma once
// The conditions' table: each condition declared once, with its names in every face (the batch
// column, the public C++ member and Python keyword), its unit, what it is, the rule of its
// question and the State member it is stored in. read_conditions, the library's reading of
// orifice::Conditions, the batch's column names and the Python keywords are derived from it.

#include <array>
#include <cstdint>

#include <orifice/orifice.hpp>

#include "sizing/sizing.hpp"
#include "sizing/units.hpp"

namespace sizing {

// What the question of a code or a real accepts, and the reason a refused value is given.
struct Rule {
    bool (*code)(std::int32_t);
    bool (*real)(float);
    const char* refused;
};

struct ConditionRow {
    orifice::Condition word;  // the names, unit and text of the faces, and the public member
    Field field;
    // The State member it is stored in, of its kind.
    textio::Text20 State::*text;
    std::int32_t State::*code;
    float State::*real;
    Rule rule;
    bool wet_only;  // PHAI: read for a wet gas only
    // The quantity of the units a real may be given in, and its legacy unit, in which the
    // calculation reads it (P1's by IPUNIT, this one for IPUNIT 1); none for a real without units.
    std::optional<units::Quantity> quantity;
    const units::Unit& (*legacy)();
};
extern const std::array<ConditionRow, kFields> kConditions;

// The instruments' uncertainties: the public keyword, column and member, and the sizing's own
// member; in the order of Instruments (D, d, dp, rho1), which is the order of the bits of
// Uncertainty::given (1 << k) and of U_GIVEN's names.
struct InstrumentRow {
    orifice::Instrument word;
    std::optional<double> Instruments::*value;
};
inline constexpr std::array<InstrumentRow, 4> kInstrumentRows = {{
    {{"u_pipe_bore", "U_D20", &orifice::Instruments::pipe_bore}, &Instruments::D},
    {{"u_bore", "U_BORE", &orifice::Instruments::bore}, &Instruments::d},
    {{"u_differential_pressure", "U_DP", &orifice::Instruments::differential_pressure}, &Instruments::dp},
    {{"u_density", "U_RHO1", &orifice::Instruments::density}, &Instruments::rho1},
}};

// The results' table: each result of a sized tag declared once, in the order of the batch form's
// columns, with its public member, unit and text, the State member it is read from and the
// report's printed field. kQuantities and orifice::kColumns are derived from it.
struct ResultRow {
    orifice::Column word;
    float State::*value;
    Printed field;
    std::optional<units::Quantity> quantity;  // of the units it may be written in
};
namespace result_rows {
using R = orifice::Results;
using namespace printed;
using Q = units::Quantity;
inline constexpr std::array<ResultRow, 21> kTable = {{
    {{"GAMMA1", &R::gamma1, "Kg/m3", "density at operating conditions, Kg/m3 (with the vapour of a wet gas)"},
     &State::GAMMA1, GAMMA1, Q::density},
    {{"GAMMAD", &R::gammad, "Kg/m3", "saturated water-vapour density at the temperature, Kg/m3; None for a dry gas"},
     &State::GAMMAD, GAMMAD, Q::density},
    {{"PD", &R::pd, "Kg/m2", "saturated water-vapour pressure at the temperature, Kg/m2 (= mmH2O); None for a dry gas"},
     &State::PD, PD, Q::differential},
    {{"EPS", &R::eps, "", "expansion factor, at average flow"}, &State::EPS, EPS, std::nullopt},
    {{"EAB2", &R::eab2, "", "EPS x ALPHA x BETA**2, the product the flow equation requires at maximum flow"},
     &State::EAB2, EAB2, std::nullopt},
    {{"AB2", &R::ab2, "", "ALPHA x BETA**2"}, &State::AB2, AB2, std::nullopt},
    {{"BETA", &R::beta, "", "diameter ratio d/D"}, &State::BETA, BETA, std::nullopt},
    {{"BETA2", &R::beta2, "", "area ratio m = BETA**2"}, &State::BETA2, BETA2, std::nullopt},
    {{"C", &R::c, "", "discharge coefficient (0.6 for vena-contracta taps)"}, &State::C, C, std::nullopt},
    {{"ALPHA", &R::alpha, "", "flow coefficient"}, &State::ALPHA, ALPHA, std::nullopt},
    {{"PIPE_T", &R::pipe_t, "mm", "pipe bore at operating temperature, mm (the report's Dt)"}, &State::Dt, Dt, Q::length},
    {{"BORE_T", &R::bore_t, "mm", "orifice bore at operating temperature, mm (the report's dt)"}, &State::dt, dt, Q::length},
    {{"BORE_20", &R::bore_20, "mm", "orifice bore at 20 deg C, mm: the bore to machine (the report's d20)"},
     &State::d20, d20, Q::length},
    {{"XU", &R::xu, "mm", "upstream tap position, mm; None for corner and flange taps"}, &State::XU, XU, Q::length},
    {{"XD", &R::xd, "mm", "downstream tap position, mm; None for corner and flange taps"}, &State::XD, XD, Q::length},
    {{"PL", &R::pl, "mmH2O", "permanent pressure loss, mmH2O"}, &State::PL, PL, Q::differential},
    {{"REDMX", &R::redmx, "", "pipe Reynolds number at maximum flow, cut to a multiple of 10"}, &State::REDMX, REDMX, std::nullopt},
    {{"REDAV", &R::redav, "", "pipe Reynolds number at average flow, cut to a multiple of 10"}, &State::REDAV, REDAV, std::nullopt},
    {{"QCAL", &R::qcal, "Nm3/h", "check flow computed back from the results, Nm3/h"}, &State::Qcal, Qcal, Q::flow},
    {{"E1", &R::e1, "", "area expansion factor of the pipe"}, &State::E1, E1, std::nullopt},
    {{"E2", &R::e2, "", "area expansion factor of the plate"}, &State::E2, E2, std::nullopt},
}};
}  // namespace result_rows
inline constexpr const std::array<ResultRow, 21>& kResultRows = result_rows::kTable;

}  // namespace sizing

#pragma once
// Steam, water and other liquids, sized and rated by ISO 5167-2:2003 alone: the density, the
// viscosity and the isentropic exponent at P1 and T1 (IAPWS-IF97 and IAPWS R12-08 for steam and
// water, as given for a liquid, whose eps is 1), the pipe and plate at T1 from the materials'
// tables, the bore or the rated point with its limits of use, its uncertainty and the permanent
// pressure loss of 5.4. The legacy calculation of 1991 has no digits for these kinds and is not
// offered. In double, from the conditions in the program's units.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sizing/sizing.hpp"
#include "sizing/units.hpp"

namespace sizing::fluids {

// The kind of fluid of a tag: gas (dry or wet, the legacy path and its 2003 numbers beside it),
// superheated steam, liquid water, or a liquid of a given density and viscosity.
enum class Kind { gas, steam, water, liquid };
extern const char* const kKindNames[4];  // "gas", "steam", "water", "liquid"
// The kind that `name` names, by is_named's rule; gas for an empty name.
std::optional<Kind> kind_named(std::string_view name);
// The refusal of an unknown name: "not one of gas, steam, water, liquid".
std::string unknown_kind();
// The refusal of the 1991 edition: "steam is sized by ISO 5167-2:2003 only; give --iso2003".
std::string legacy_refusal(Kind k);

// The conditions of a line, in the program's units: the flow QMAX (and the average QAV, 0 when
// not given) in the unit `flow`, a mass flow or a volume flow at the flowing conditions (kg/h
// when none), the gauge pressure P in mmH2O (absolute: P + 10332 mmH2O), T1 in deg C, the pipe
// bore D20 at 20 deg C in mm, DP in mmH2O; for a liquid its density RHO1 kg/m3 and viscosity
// IITA cP. A normal or standard volume flow is refused: it is no flow of these kinds.
struct Line {
    Kind kind = Kind::steam;
    std::int32_t ITAP = Tap::corner, IMATP = 0, IMATO = 0;
    double QMAX = 0, QAV = 0, P = 0, T1 = 0, D20 = 0, DP = 0;
    double RHO1 = 0, IITA = 0;
    const units::Unit* flow = nullptr;
};
// A mass flow in kg/h as a flow in the unit of the line (the fluid's density for m3/h).
double flow_in(const Line& l, double rho1, double kg_h);

// The column of the kind and of a liquid's density; the conditions that a kind does not read
// (bits of Field): IGAS, GAMMAN, PHAI, K and KAPPA, and IITA but for a liquid.
inline constexpr const char* kKindColumn = "FLUID_KIND";
inline constexpr const char* kDensityColumn = "RHO1";
unsigned not_read(Kind k);
// The line of the conditions read into s (by the rules of their questions), the gauge pressure
// P1 taken to mmH2O in its unit; RHO1 for a liquid; QMAX and QAV in the unit `flow`.
Line line_of(Kind k, const State& s, double rho1, const units::Unit* flow);

// The fluid at P1 and T1: rho1 kg/m3, mu Pa s, and the isentropic exponent w^2 rho / p of
// steam and water (0 for a liquid, whose exponent is not known). Water and a liquid are
// incompressible to ISO 5167-2:2003: their eps is 1.
struct Fluid {
    double rho1 = 0, mu = 0, kappa = 0;
};

// A refusal of the conditions: the field and the reason, as the batch's status says them after
// "error: " ("T1: 150 deg C is at or below the saturation temperature 184.1 deg C at P1").
using Refused = CellRefusal;

// The fluid of the line, or the reason it has none: steam at or below the saturation temperature
// at P1, water at or above it, a state outside IAPWS-IF97 regions 1 and 2, a liquid without a
// positive RHO1 or IITA.
std::optional<Refused> fluid(const Line& l, Fluid& f);

// The result of a sizing (the bore) or a rating (DP at QMAX, or QMAX at DP): beta, the bores at
// T1 and at 20 deg C (mm), the pipe bore at T1 (mm), C, eps, Re_D at QMAX, the pressure loss of
// 5.4 (mmH2O), the solved DP (mmH2O) or QMAX (kg/h, whatever the line's unit) of a rating, and the DP at QAV when QAV is
// given; the limits of use not met and the uncertainty with the instruments given.
struct Result {
    std::optional<Refused> refused;        // the conditions refused
    NoResult why = NoResult::none;         // no bore or no rating, the conditions read
    SolvedFor solved = SolvedFor::bore;
    Fluid fluid;
    double beta = 0, bore_t = 0, bore_20 = 0, pipe_t = 0, C = 0, eps = 0, ReD = 0, pl = 0, value = 0;
    std::optional<double> dp_av;
    unsigned unmet = 0;
    std::optional<Uncertainty> uncertainty;
    bool ok() const { return !refused && why == NoResult::none; }
};
Result size(const Line& l, const Instruments& u = {});
// The plate of bore `bore` mm at 20 deg C; solved dp reads QMAX (and QAV), qmax reads DP.
Result rate(const Line& l, double bore, SolvedFor solved, const Instruments& u = {});

// The fluid's columns, RHO1_CALC, IITA_CALC (cP) and KAPPA_CALC, then the pressure loss PL_2003
// (mmH2O), and their decimals; a liquid's KAPPA_CALC is empty.
inline constexpr const char* kFluidColumns[4] = {"RHO1_CALC", "IITA_CALC", "KAPPA_CALC", "PL_2003"};
// KAPPA_CALC of a liquid is empty: its fluid's kappa is 0.
inline constexpr int kFluidDecimals[4] = {4, 6, 4, 3};
// The four fields of a result with its fluid (empty ones for a liquid's kappa).
std::array<std::string, 4> fluid_fields(const Result& r);

// Why a sizing has no bore, as the batch's status says it after "no bore: ": "no BETA in 0.01
// to 0.99 passes QMAX" ...; nullptr for none.
const char* no_bore(NoResult why);

// Why there is no bore or rating, or the limits of use not met, one text each, as the 2003
// numbers of a gas tag say them.
void messages(const Result& r, const Message& message);

}  // namespace sizing::fluids

#pragma once
// The program state: every condition and result of the run, created at program start, never
// reset, owned by the dialogue driver and handed by reference to every stage. A new calculation
// overwrites what it asks for or computes; everything else keeps its value.
//
// Reals are single precision, codes 32-bit signed integers compared as whole values, texts 20
// bytes as typed.

#include <cstdint>

#include "textio/records.hpp"

// The codes of the program state, with the values that the questions accept.
namespace Print {  // IPRINT
inline constexpr std::int32_t printer = 1;  // print the report on PRN
inline constexpr std::int32_t console = 2;  // show it on the console only
constexpr bool valid(std::int32_t v) { return v == printer || v == console; }
}  // namespace Print

namespace Gas {  // IGAS
inline constexpr std::int32_t dry = 1;
inline constexpr std::int32_t wet = 2;  // the relative humidity is entered
constexpr bool valid(std::int32_t v) { return v == dry || v == wet; }
}  // namespace Gas

namespace Tap {  // ITAP
inline constexpr std::int32_t corner = 1;
inline constexpr std::int32_t d_and_d2 = 2;  // D and D/2 taps
inline constexpr std::int32_t flange = 3;
inline constexpr std::int32_t vena_contracta = 4;
constexpr bool valid(std::int32_t v) { return v >= corner && v <= vena_contracta; }
}  // namespace Tap

namespace PressureUnit {  // IPUNIT
inline constexpr std::int32_t kg_cm2 = 1;  // Kg/cm2 gauge
inline constexpr std::int32_t mmH2O = 2;   // mmH2O gauge
constexpr bool valid(std::int32_t v) { return v == kg_cm2 || v == mmH2O; }
}  // namespace PressureUnit

// What the condition questions accept of a real: the flows, the normal density, the
// compressibility factor, the viscosity, the ratio of specific heats, the pipe bore and the
// differential pressure must be greater than 0 (a strict comparison of the stored float); the
// humidity may be 0 or more; the temperature and the pressure take any value.
constexpr bool positive(float v) { return v > 0.0f; }
constexpr bool humidity(float v) { return v >= 0.0f; }

// How the results are printed, as Fw.d: the same on the check screen, in the report and in the
// batch results.
struct Printed {
    int w, d;
};
namespace printed {
inline constexpr Printed GAMMA1{8, 4}, GAMMAD{8, 4}, PD{7, 2}, EPS{8, 5}, EAB2{8, 5}, AB2{8, 5},
    BETA{8, 5}, BETA2{8, 5}, C{8, 5}, ALPHA{8, 5}, Dt{9, 3}, dt{9, 3}, d20{9, 3}, XU{9, 3},
    XD{9, 3}, PL{9, 3}, REDMX{12, 1}, REDAV{12, 1}, Qcal{11, 3}, E1{9, 6}, E2{9, 6};
}  // namespace printed

// Pressures are in mmH2O, taken as Kg/m2, gauge unless said: one standard atmosphere is
// 10332 mmH2O, so the absolute pressure is P + kAtmosphere; 1 mmH2O is 1 kgf/m2, kGravity Pa
// (standard gravity, m/s2).
inline constexpr float kAtmosphere = 10332;
inline constexpr double kGravity = 9.80665;

// The working gauge pressure P in mmH2O of a pressure P1 typed in the unit IPUNIT: 1 Kg/cm2 is
// 10000 mmH2O. A product too large for a float ends the program with the overflow report.
float working_pressure(std::int32_t IPUNIT, float P1);

struct State {
    // Dialogue driver
    std::int32_t IPRINT = 0;  // Print::printer or Print::console
    std::int32_t IOUT = 0;    // report unit: textio::kPrinter or textio::kConsole
    textio::Text20 TAGNO{}, SEIBAN{}, FLUID{};
    std::int32_t INEXT = 0, IFIN = 0;  // menu answers

    // Conditions
    std::int32_t IGAS = 0;    // Gas::
    std::int32_t ITAP = 0;    // Tap::
    std::int32_t IPUNIT = 0;  // PressureUnit:: of the pressure as typed
    std::int32_t IMATP = 0, IMATO = 0;  // pipe and plate material (materials::valid)
    float QMAX = 0, QAV = 0;  // maximum and average flow of dry gas, Nm3/h
    float GAMMAN = 0;         // density at 0 deg C and 1 atm, Kg/Nm3
    float PHAI = 0;           // relative humidity, %
    float T1 = 0;             // temperature, deg C
    float K = 0;              // compressibility factor
    float IITA = 0;           // viscosity, cP
    float KAPPA = 0;          // ratio of specific heats
    float P1 = 0;             // pressure as typed, in the unit of IPUNIT
    float P = 0;              // working gauge pressure, mmH2O
    float D20 = 0;            // pipe bore at 20 deg C, mm
    float DP = 0;             // differential pressure at maximum flow, mmH2O

    // Gas state
    float PD = 0;      // saturated water-vapour pressure at T1, Kg/m2
    float VD = 0;      // specific volume of saturated vapour, m3/Kg
    float GAMMAD = 0;  // saturated vapour density, Kg/m3
    float GDRY = 0;    // density of the dry-gas component, Kg/m3
    float GAMMA1 = 0;  // density at operating conditions, Kg/m3

    // Results
    float CTEP = 0, CTEO = 0;      // linear expansion coefficients of pipe and plate, 1/deg C
    float Dt = 0;                  // pipe bore at operating temperature, mm
    float dt = 0, d20 = 0;         // orifice bore at operating temperature and at 20 deg C, mm
    float EAB2 = 0;                // required EPS x ALPHA x BETA2
    float AB2 = 0;                 // ALPHA x BETA2
    float BETA2 = 0, BETA = 0;     // area ratio m, diameter ratio
    float C = 0;                   // discharge coefficient
    float EA = 0;                  // velocity of approach factor
    float ALPHA = 0;               // flow coefficient
    float EPS = 0;                 // expansion factor
    float RQ = 0;                  // QAV / QMAX
    float REDMX = 0, REDAV = 0;    // pipe Reynolds numbers at maximum and average flow
    float XDF = 0;                 // downstream tap distance of vena-contracta taps / bore
    float XU = 0, XD = 0;          // tap positions, mm
    float PL = 0;                  // pressure loss, mmH2O
    float E1 = 0, E2 = 0;          // area expansion factors of pipe and plate
    float Qcal = 0;                // check flow, Nm3/h
};

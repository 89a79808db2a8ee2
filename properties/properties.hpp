#pragma once
// The properties of water and steam: IAPWS-IF97 (IAPWS R7-97(2012)) regions 1 (liquid), 2
// (vapour) and 4 (the saturation line) with the boundary B23 between regions 2 and 3, and the
// viscosity of IAPWS R12-08 for industrial use (without the critical enhancement). In double, in
// SI units: pressure Pa, temperature K, density kg/m3, specific enthalpy J/kg, speed of sound m/s,
// viscosity Pa s.
//
// Region 3 (near the critical point) and region 5 (above 1073.15 K) are not covered: a state in
// them is refused with its reason, as is a state outside the formulation's range.

#include <optional>

namespace properties {

// The reference constants of IF97 (R7-97): the specific gas constant and the critical point.
inline constexpr double kR = 461.526;          // J/(kg K)
inline constexpr double kTc = 647.096;         // K
inline constexpr double kPc = 22.064e6;        // Pa
inline constexpr double kRhoc = 322;           // kg/m3

// Why a state is not computed.
enum class SteamRefusal {
    none,
    pressure_not_positive,    // p <= 0 (absolute), or not a number
    pressure_above_range,     // p above 100 MPa
    temperature_not_a_number,
    temperature_below_range,  // T below 273.15 K
    temperature_above_range,  // T above 2273.15 K, or above 1073.15 K at more than 50 MPa
    region_3,                 // near the critical point
    region_5,                 // 1073.15 K to 2273.15 K at up to 50 MPa
};
// The reason as a text: "below 273.15 K, the lower end of IAPWS-IF97" ...
const char* refusal_text(SteamRefusal r);

// The region of the state (p, T): 1 or 2 where computed; 0 with the refusal otherwise. A state
// exactly on the saturation line is liquid (region 1).
struct Region {
    int number = 0;
    SteamRefusal refusal = SteamRefusal::none;
};
Region region(double p, double T);

// Region 4 (R7-97 equations 30 and 31): the saturation pressure at T, for 273.15 K to the
// critical temperature, and the saturation temperature at p, for p_s(273.15 K) to the critical
// pressure; none outside.
std::optional<double> saturation_pressure(double T);
std::optional<double> saturation_temperature(double p);

// The boundary between regions 2 and 3 (R7-97 equations 5 and 6): the pressure at T, for 623.15 K
// to 863.15 K, and its inverse.
double b23_pressure(double T);
double b23_temperature(double p);

// The properties of a state of region 1 or 2.
struct Properties {
    double v = 0;      // specific volume, m3/kg
    double rho = 0;    // density, kg/m3
    double h = 0;      // specific enthalpy, J/kg
    double w = 0;      // speed of sound, m/s
    double kappa = 0;  // isentropic exponent of ISO 5167, w^2 rho / p
};
// By the equations of region 1 or region 2 alone, whatever the region of (p, T) is.
Properties region1(double p, double T);
Properties region2(double p, double T);

// The viscosity of IAPWS R12-08 (equations 10 to 12, mu2 = 1) at T and the density rho.
double viscosity(double T, double rho);

// A state computed: its region, its properties, the viscosity, and the saturation temperature at
// its pressure (none above the critical pressure or below p_s(273.15 K)).
struct Steam {
    Region region;
    Properties properties;
    double mu = 0;
    std::optional<double> t_sat;
};
Steam steam(double p, double T);

}  // namespace properties

// IAPWS-IF97, the Industrial Formulation 1997 for the thermodynamic properties of water and steam
// (IAPWS R7-97(2012)): the basic equations of regions 1 and 2 (Gibbs free energy in p and T),
// region 4 (the saturation line), the boundary B23, and which region a state lies in.
#include "properties/properties.hpp"

#include <cmath>

namespace properties {

namespace {

// The range of IF97's regions 1 to 3 and of region 5 (R7-97 section 4).
constexpr double kTLow = 273.15, kT13 = 623.15, kT23 = 863.15, kT2 = 1073.15, kT5 = 2273.15;  // K
constexpr double kPHigh = 100e6, kP5 = 50e6;                                                   // Pa
constexpr double kMPa = 1e6;

// A term n x^I y^J of a Gibbs free energy.
struct Term {
    int I, J;
    double n;
};

// R7-97 Table 2: region 1, the exponents and coefficients of equation 7.
constexpr Term kRegion1[] = {
    {0, -2, 0.14632971213167},     {0, -1, -0.84548187169114},    {0, 0, -0.37563603672040e1},
    {0, 1, 0.33855169168385e1},    {0, 2, -0.95791963387872},     {0, 3, 0.15772038513228},
    {0, 4, -0.16616417199501e-1},  {0, 5, 0.81214629983568e-3},   {1, -9, 0.28319080123804e-3},
    {1, -7, -0.60706301565874e-3}, {1, -1, -0.18990068218419e-1}, {1, 0, -0.32529748770505e-1},
    {1, 1, -0.21841717175414e-1},  {1, 3, -0.52838357969930e-4},  {2, -3, -0.47184321073267e-3},
    {2, 0, -0.30001780793026e-3},  {2, 1, 0.47661393906987e-4},   {2, 3, -0.44141845330846e-5},
    {2, 17, -0.72694996297594e-15}, {3, -4, -0.31679644845054e-4}, {3, 0, -0.28270797985312e-5},
    {3, 6, -0.85205128120103e-9},  {4, -5, -0.22425281908000e-5},  {4, -2, -0.65171222895601e-6},
    {4, 10, -0.14341729937924e-12}, {5, -8, -0.40516996860117e-6}, {8, -11, -0.12734301741641e-8},
    {8, -6, -0.17424871230634e-9}, {21, -29, -0.68762131295531e-18}, {23, -31, 0.14478307828521e-19},
    {29, -38, 0.26335781662795e-22}, {30, -39, -0.11947622640071e-22}, {31, -40, 0.18228094581404e-23},
    {32, -41, -0.93537087292458e-25},
};
constexpr double kP1 = 16.53e6, kT1 = 1386;  // R7-97 equation 7: p* and T*

// R7-97 Table 10: region 2, the ideal-gas part of equation 16 (the exponents J and coefficients n).
constexpr Term kRegion2Ideal[] = {
    {0, 0, -0.96927686500217e1},  {0, 1, 0.10086655968018e2},   {0, -5, -0.56087911283020e-2},
    {0, -4, 0.71452738081455e-1}, {0, -3, -0.40710498223928},    {0, -2, 0.14240819171444e1},
    {0, -1, -0.43839511319450e1}, {0, 2, -0.28408632460772},     {0, 3, 0.21268463753307e-1},
};
// R7-97 Table 11: region 2, the residual part of equation 17.
constexpr Term kRegion2Residual[] = {
    {1, 0, -0.17731742473213e-2},  {1, 1, -0.17834862292358e-1},  {1, 2, -0.45996013696365e-1},
    {1, 3, -0.57581259083432e-1},  {1, 6, -0.50325278727930e-1},  {2, 1, -0.33032641670203e-4},
    {2, 2, -0.18948987516315e-3},  {2, 4, -0.39392777243355e-2},  {2, 7, -0.43797295650573e-1},
    {2, 36, -0.26674547914087e-4}, {3, 0, 0.20481737692309e-7},   {3, 1, 0.43870667284435e-6},
    {3, 3, -0.32277677238570e-4},  {3, 6, -0.15033924542148e-2},  {3, 35, -0.40668253562649e-1},
    {4, 1, -0.78847309559367e-9},  {4, 2, 0.12790717852285e-7},   {4, 3, 0.48225372718507e-6},
    {5, 7, 0.22922076337661e-5},   {6, 3, -0.16714766451061e-10}, {6, 16, -0.21171472321355e-2},
    {6, 35, -0.23895741934104e2},  {7, 0, -0.59059564324270e-17}, {7, 11, -0.12621808899101e-5},
    {7, 25, -0.38946842435739e-1}, {8, 8, 0.11256211360459e-10},  {8, 36, -0.82311340897998e1},
    {9, 13, 0.19809712802088e-7},  {10, 4, 0.10406965210174e-18}, {10, 10, -0.10234747095929e-12},
    {10, 14, -0.10018179379511e-8}, {16, 29, -0.80882908646985e-10}, {16, 50, 0.10693031879409},
    {18, 57, -0.33662250574171},   {20, 20, 0.89185845355421e-24}, {20, 35, 0.30629316876232e-12},
    {20, 48, -0.42002467698208e-5}, {21, 21, -0.59056029685639e-25}, {22, 53, 0.37826947613457e-5},
    {23, 39, -0.12768608934681e-14}, {24, 26, 0.73087610595061e-28}, {24, 40, 0.55414715350778e-16},
    {24, 58, -0.94369707241210e-6},
};
constexpr double kP2 = 1e6, kT2Star = 540;  // R7-97 equation 15: p* and T*

// R7-97 Table 1: the coefficients of the B23 equations 5 and 6 (p in MPa, T in K).
constexpr double kB23[] = {0.34805185628969e3, -0.11671859879975e1, 0.10192970039326e-2,
                           0.57254459862746e3, 0.13918839778870e2};

// R7-97 Table 34: the coefficients of the saturation equation 29, n[1] to n[10] numbered as the
// release numbers them (n[0] is not one; p in MPa, T in K).
constexpr double kSat[] = {0,
                           0.11670521452767e4,  -0.72421316703206e6, -0.17073846940092e2,
                           0.12020824702470e5,  -0.32325550322333e7, 0.14915108613530e2,
                           -0.48232657361591e4, 0.40511340542057e6,  -0.23855557567849,
                           0.65017534844798e3};

// The sum of n x^I y^J and its derivatives in x and y: g, g_x, g_xx, g_y, g_yy, g_xy.
struct Sum {
    double g = 0, gx = 0, gxx = 0, gy = 0, gyy = 0, gxy = 0;
};
template <std::size_t N>
Sum sum(const Term (&terms)[N], double x, double y) {
    Sum s;
    for (const Term& t : terms) {
        const double xi = std::pow(x, t.I), yj = std::pow(y, t.J);
        // A power of lower order is formed only where its factor is not 0, so that y = 0 gives
        // no 0 x infinity.
        const double xi1 = t.I ? std::pow(x, t.I - 1) : 0, xi2 = t.I > 1 ? std::pow(x, t.I - 2) : 0;
        const double yj1 = t.J ? std::pow(y, t.J - 1) : 0, yj2 = t.J && t.J != 1 ? std::pow(y, t.J - 2) : 0;
        s.g += t.n * xi * yj;
        s.gx += t.n * t.I * xi1 * yj;
        s.gxx += t.n * t.I * (t.I - 1) * xi2 * yj;
        s.gy += t.n * xi * t.J * yj1;
        s.gyy += t.n * xi * t.J * (t.J - 1) * yj2;
        s.gxy += t.n * t.I * xi1 * t.J * yj1;
    }
    return s;
}

// The properties from the product pv, so that a pressure near 0 gives no 0 x infinity.
Properties finish(double p, double pv, double h, double w) {
    return {pv / p, p / pv, h, w, w * w / pv};
}

}  // namespace

// R7-97 Table 3: v, h and w from the dimensionless Gibbs free energy gamma(pi, tau) of equation 7,
// whose variable is 7.1 - pi (so d/dpi = -d/dx) and tau - 1.222.
Properties region1(double p, double T) {
    const double pi = p / kP1, tau = kT1 / T;
    const Sum s = sum(kRegion1, 7.1 - pi, tau - 1.222);
    const double g_p = -s.gx, g_pp = s.gxx, g_t = s.gy, g_tt = s.gyy, g_pt = -s.gxy;
    const double RT = kR * T;
    const double pv = RT * pi * g_p;
    const double h = RT * tau * g_t;
    const double a = g_p - tau * g_pt;
    const double w = std::sqrt(RT * g_p * g_p / (a * a / (tau * tau * g_tt) - g_pp));
    return finish(p, pv, h, w);
}

// R7-97 Table 12: v, h and w from gamma = gamma_o + gamma_r of equations 16 and 17 (the ideal part
// ln pi + sum n tau^J, the residual part in pi and tau - 0.5).
Properties region2(double p, double T) {
    const double pi = p / kP2, tau = kT2Star / T;
    const Sum o = sum(kRegion2Ideal, 1, tau);  // I = 0: the tau part alone
    const Sum r = sum(kRegion2Residual, pi, tau - 0.5);
    const double RT = kR * T;
    const double pv = RT * (1 + pi * r.gx);  // pi (gamma_o_pi + gamma_r_pi), gamma_o_pi = 1 / pi
    const double h = RT * tau * (o.gy + r.gy);
    const double b = 1 + pi * r.gx - tau * pi * r.gxy;
    const double w = std::sqrt(RT * (1 + 2 * pi * r.gx + pi * pi * r.gx * r.gx) /
                               ((1 - pi * pi * r.gxx) + b * b / (tau * tau * (o.gyy + r.gyy))));
    return finish(p, pv, h, w);
}

// R7-97 equation 5: p/p* = n1 + n2 theta + n3 theta^2, p* = 1 MPa, theta = T / 1 K.
double b23_pressure(double T) { return (kB23[0] + kB23[1] * T + kB23[2] * T * T) * kMPa; }
// R7-97 equation 6: theta = n4 + ((pi - n5) / n3)^0.5.
double b23_temperature(double p) { return kB23[3] + std::sqrt((p / kMPa - kB23[4]) / kB23[2]); }

// R7-97 equation 30: p_s/p* = (2C / (-B + (B^2 - 4AC)^0.5))^4 with theta = T/T* + n9/(T/T* - n10).
std::optional<double> saturation_pressure(double T) {
    if (!(T >= kTLow && T <= kTc)) return std::nullopt;
    const auto& n = kSat;
    const double th = T + n[9] / (T - n[10]);
    const double A = th * th + n[1] * th + n[2];
    const double B = n[3] * th * th + n[4] * th + n[5];
    const double C = n[6] * th * th + n[7] * th + n[8];
    const double x = 2 * C / (-B + std::sqrt(B * B - 4 * A * C));
    return x * x * x * x * kMPa;
}

// R7-97 equation 31: T_s/T* = (n10 + D - ((n10 + D)^2 - 4 (n9 + n10 D))^0.5) / 2 with
// beta = (p/p*)^0.25 and D = 2G / (-F - (F^2 - 4EG)^0.5).
std::optional<double> saturation_temperature(double p) {
    static const double lowest = *saturation_pressure(kTLow);
    if (!(p >= lowest && p <= kPc)) return std::nullopt;
    const auto& n = kSat;
    const double be = std::sqrt(std::sqrt(p / kMPa));
    const double E = be * be + n[3] * be + n[6];
    const double F = n[1] * be * be + n[4] * be + n[7];
    const double G = n[2] * be * be + n[5] * be + n[8];
    const double D = 2 * G / (-F - std::sqrt(F * F - 4 * E * G));
    return (n[10] + D - std::sqrt((n[10] + D) * (n[10] + D) - 4 * (n[9] + n[10] * D))) / 2;
}

// R7-97 section 4, Figure 1: region 1 from 273.15 K to 623.15 K at p_s(T) and above, region 2
// below p_s(T) there, and from 623.15 K to 863.15 K up to the B23 pressure, and from 863.15 K to
// 1073.15 K at any pressure; region 3 between 623.15 K and B23 above it; region 5 above 1073.15 K.
Region region(double p, double T) {
    if (!(p > 0)) return {0, SteamRefusal::pressure_not_positive};
    if (std::isnan(T)) return {0, SteamRefusal::temperature_not_a_number};
    if (T < kTLow) return {0, SteamRefusal::temperature_below_range};
    if (p > kPHigh) return {0, SteamRefusal::pressure_above_range};
    if (T > kT2) return {0, T <= kT5 && p <= kP5 ? SteamRefusal::region_5 : SteamRefusal::temperature_above_range};
    if (T <= kT13) return {p >= *saturation_pressure(T) ? 1 : 2, SteamRefusal::none};
    if (T <= kT23 && p > b23_pressure(T)) return {0, SteamRefusal::region_3};
    return {2, SteamRefusal::none};
}

const char* refusal_text(SteamRefusal r) {
    switch (r) {
    case SteamRefusal::none: return "";
    case SteamRefusal::pressure_not_positive: return "the absolute pressure is not greater than 0";
    case SteamRefusal::temperature_not_a_number: return "not a number";
    case SteamRefusal::temperature_below_range: return "below 273.15 K, the lower end of IAPWS-IF97";
    case SteamRefusal::pressure_above_range:
    case SteamRefusal::temperature_above_range:
        return "beyond the range of IAPWS-IF97 (273.15 K to 1073.15 K at up to 100 MPa)";
    case SteamRefusal::region_3: return "in IAPWS-IF97 region 3, near the critical point, which is not covered";
    case SteamRefusal::region_5: return "in IAPWS-IF97 region 5, above 1073.15 K, which is not covered";
    }
    return "";
}

Steam steam(double p, double T) {
    Steam s;
    s.region = region(p, T);
    if (s.region.refusal != SteamRefusal::none) return s;
    s.properties = s.region.number == 1 ? region1(p, T) : region2(p, T);
    s.mu = viscosity(T, s.properties.rho);
    s.t_sat = saturation_temperature(p);
    return s;
}

}  // namespace properties

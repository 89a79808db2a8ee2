// The viscosity of ordinary water substance, IAPWS R12-08 (2008), for industrial use: mu = mu0(T)
// mu1(T, rho) with the critical enhancement mu2 taken as 1, as the release allows outside the
// small region around the critical point.
#include "properties/properties.hpp"

#include <cmath>

namespace properties {

namespace {

constexpr double kMuStar = 1e-6;  // Pa s: the reducing viscosity of R12-08, 1 uPa s

// R12-08 Table 1: H0 to H3 of the dilute-gas viscosity, equation 11.
constexpr double kH[] = {1.67752, 2.20462, 0.6366564, -0.241605};

// R12-08 Table 2: H_ij of the residual viscosity, equation 12; the coefficients not listed are 0.
constexpr double kHij[6][7] = {
    {5.20094e-1, 2.22531e-1, -2.81378e-1, 1.61913e-1, -3.25372e-2, 0, 0},
    {8.50895e-2, 9.99115e-1, -9.06851e-1, 2.57399e-1, 0, 0, 0},
    {-1.08374, 1.88797, -7.72479e-1, 0, 0, 0, 0},
    {-2.89555e-1, 1.26613, -4.89837e-1, 0, 6.98452e-2, 0, -4.35673e-3},
    {0, 0, -2.57040e-1, 0, 0, 8.72102e-3, 0},
    {0, 1.20573e-1, 0, 0, 0, 0, -5.93264e-4},
};

}  // namespace

// Reduced by the reducing constants of R12-08, T* = 647.096 K and rho* = 322 kg/m3.
double viscosity(double T, double rho) {
    const double t = T / kTc, d = rho / kRhoc;
    // Equation 11: mu0 = 100 sqrt(t) / sum H_i / t^i.
    double denominator = 0;
    for (int i = 0; i < 4; ++i) denominator += kH[i] / std::pow(t, i);
    const double mu0 = 100 * std::sqrt(t) / denominator;
    // Equation 12: mu1 = exp(d sum_i (1/t - 1)^i sum_j H_ij (d - 1)^j).
    double outer = 0;
    for (int i = 0; i < 6; ++i) {
        double inner = 0;
        for (int j = 0; j < 7; ++j) inner += kHij[i][j] * std::pow(d - 1, j);
        outer += std::pow(1 / t - 1, i) * inner;
    }
    const double mu1 = std::exp(d * outer);
    return mu0 * mu1 * kMuStar;
}

}  // namespace properties

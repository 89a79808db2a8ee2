// Single correlations at stored operands against values computed outside the program: the exact
// value of each formula at the given floats, in rational arithmetic and 60-digit decimals
// (Python's fractions and decimal modules), rounded once to the nearest float. Evaluated in
// extended precision and rounded once when stored, the program gives the same bits; a rounding
// inside the formula moves them.
#include <gtest/gtest.h>

#include <cstdio>

#include "calc/correlations.hpp"
#include "numeric/numeric.hpp"

namespace {

std::string hex(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%a", static_cast<double>(v));
    return text;
}

// Powers of the trial ratio from BETA2 and BETA = the float nearest sqrt(BETA2), with the
// unrounded root taken as BETA itself: b3 = BETA BETA2, b4 = BETA b3, beta^8 = (BETA b3) b4,
// beta^2.5 = BETA2 sqrt(BETA), beta^2.1 = exp(2.1 ln BETA) with 2.1 the float 0x1.0cccccp+1.
// Chosen where beta^8 formed as b4 b4 gives other bits.
TEST(Correlations, PowersOfTheTrialRatio) {
    struct Case {
        float BETA2, BETA;
        calc::Powers expected;
    };
    const Case cases[] = {
        {0x1.f23796p-2f, 0x1.6521e8p-1f,
         {0x1.5b84cp-2f, 0x1.e4ce26p-3f, 0x1.cb0e14p-5f, 0x1.a019cp-2f, 0x1.e097p-2f}},
        {0x1.29be78p-1f, 0x1.867126p-1f,
         {0x1.c61bc4p-2f, 0x1.5a4b82p-2f, 0x1.d4703p-4f, 0x1.0401fep-1f, 0x1.21c84p-1f}},
        {0x1.de60c8p-4f, 0x1.5df31ep-2f,
         {0x1.46f82p-5f, 0x1.bef6c8p-7f, 0x1.863066p-13f, 0x1.17a7ecp-4f, 0x1.adad3ep-4f}},
    };
    const struct {
        const char* name;
        float calc::Powers::*member;
    } powers[] = {{"beta^3", &calc::Powers::beta3},   {"beta^4", &calc::Powers::beta4},
                  {"beta^8", &calc::Powers::beta8},   {"beta^2.5", &calc::Powers::beta25},
                  {"beta^2.1", &calc::Powers::beta21}};
    for (const Case& c : cases) {
        numeric::begin();
        const calc::Powers got = calc::powers(numeric::wide(c.BETA), c.BETA2, c.BETA);
        for (const auto& p : powers)
            EXPECT_EQ(got.*p.member, c.expected.*p.member)
                << p.name << " at BETA2 " << hex(c.BETA2) << ": " << hex(c.expected.*p.member)
                << " expected, " << hex(got.*p.member) << " got";
    }
}

// The corner-tap expansion term x = (1 - TAU^(1/kappa))^0.935, 0.935 the float 0x1.deb852p-1,
// at stored TAU and KAPPA. Chosen where TAU^(1/kappa) rounded to a float gives other bits.
TEST(Correlations, CornerTapExpansionTerm) {
    struct Case {
        float TAU, KAPPA, x;
    };
    const Case cases[] = {
        {0x1.d9d0bap-1f, 1.4f, 0x1.0abb6ep-4f},     // TAU 0.92542058
        {0x1.e98e1p-1f, 1.1138f, 0x1.8ebafp-5f},    // TAU 0.95616198
        {0x1.cbe34cp-1f, 1.4f, 0x1.661f6ep-4f},     // TAU 0.89821851
    };
    for (const Case& c : cases) {
        numeric::begin();
        const float x = calc::expansion_corner_taps_term(c.TAU, c.KAPPA);
        EXPECT_EQ(x, c.x) << "corner expansion term at TAU " << hex(c.TAU) << ", KAPPA "
                          << hex(c.KAPPA) << ": " << hex(c.x) << " expected, " << hex(x) << " got";
    }
}

}  // namespace

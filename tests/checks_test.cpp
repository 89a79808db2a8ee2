// The range-of-application check: every bound inclusive, the messages in their order, the
// Reynolds limits of each tap arrangement.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "checks/checks.hpp"
#include "sizing/sizing.hpp"
#include "tests/support.hpp"

using namespace textio;
using test::run_in_process;
using test::SameBytes;

namespace {

enum Msg { Orifice, Pipe, Beta7, Beta6, Red, VcPipe, VcBeta, VcRed };

const char* text(Msg m) {
    switch (m) {
        case Orifice: return "      絞り径(dt)が適用範囲を満足しません";
        case Pipe: return "      管内径(Dt)が適用範囲を満足しません";
        case Beta7: return "       BETA が適用範囲を満足しません";
        case Beta6: return "      BETA が適用範囲を満足しません";
        case Red: return "      Red(ﾚｲﾉﾙｽﾞ･ｽｳ)が適用範囲を外れています。";
        case VcPipe: return "      管内径が範囲を外れています。";
        case VcBeta: return "      Beta が範囲を外れています。";
        case VcRed: return "      レイノズル数が範囲を外れています。";
    }
    return "";
}

float below(float x) { return std::nextafter(x, -std::numeric_limits<float>::infinity()); }
float above(float x) { return std::nextafter(x, std::numeric_limits<float>::infinity()); }

// Each message as the check screen shows it: an empty line, then its text line.
checks::Message on(Io& io) {
    return [&io](textio::Text m) {
        io.empty_line();
        io.text_line(m);
    };
}

// The check of the tap type, as every face calls it.
void check(Io& io, std::int32_t ITAP, float Dt, float dt, float D20, float BETA, float REDAV) {
    State s;
    s.ITAP = ITAP;
    s.Dt = Dt;
    s.dt = dt;
    s.D20 = D20;
    s.BETA = BETA;
    s.REDAV = REDAV;
    sizing::check(s, on(io));
}

struct Case {
    std::int32_t ITAP;
    float Dt, dt, D20, BETA, REDAV;
    std::vector<Msg> expected;
};

TEST(RangeCheck, BoundsOfEachTapArrangement) {
    // A passing set of values for taps 1..3 is Dt 100, dt 50, BETA 0.3, REDAV 1E5 (REMIN 11340);
    // for tap 4 D20 100, BETA 0.5, REDAV 1E5. Each row moves one or two of them to a bound.
    const Case cases[] = {
        // Corner taps: all bounds inclusive.
        {1, 50.0f, 12.5f, 100.0f, 0.23f, 5000.0f, {}},
        {1, 100.0f, below(12.5f), 100.0f, 0.3f, 1e5f, {Orifice}},
        {1, below(50.0f), 50.0f, 100.0f, 0.3f, 1e5f, {Pipe}},
        {1, 1000.0f, 50.0f, 100.0f, 0.3f, 1e5f, {}},
        {1, above(1000.0f), 50.0f, 100.0f, 0.3f, 1e5f, {Pipe}},
        {1, 100.0f, 50.0f, 100.0f, below(0.23f), 1e5f, {Beta7}},
        {1, 100.0f, 50.0f, 100.0f, 0.8f, 20000.0f, {}},
        // BETA out of range: its message, and the Reynolds number against 5000.
        {1, 100.0f, 50.0f, 100.0f, 0.2f, 5000.0f, {Beta7}},
        {1, 100.0f, 50.0f, 100.0f, 0.2f, 4999.0f, {Beta7, Red}},
        {1, 100.0f, 50.0f, 100.0f, above(0.8f), 5000.0f, {Beta7}},
        // Lower Reynolds limit by BETA: 5000 up to 0.45, 10000 up to 0.77, 20000 up to 0.8.
        {1, 100.0f, 50.0f, 100.0f, 0.45f, 5000.0f, {}},
        {1, 100.0f, 50.0f, 100.0f, 0.45f, 4999.0f, {Red}},
        {1, 100.0f, 50.0f, 100.0f, above(0.45f), 10000.0f, {}},
        {1, 100.0f, 50.0f, 100.0f, above(0.45f), 9999.0f, {Red}},
        {1, 100.0f, 50.0f, 100.0f, 0.77f, 10000.0f, {}},
        {1, 100.0f, 50.0f, 100.0f, 0.77f, 9999.0f, {Red}},
        {1, 100.0f, 50.0f, 100.0f, above(0.77f), 20000.0f, {}},
        {1, 100.0f, 50.0f, 100.0f, above(0.77f), 19999.0f, {Red}},
        {1, 100.0f, 50.0f, 100.0f, 0.8f, 19999.0f, {Red}},
        {1, 100.0f, 50.0f, 100.0f, 0.3f, 1e8f, {}},
        {1, 100.0f, 50.0f, 100.0f, 0.3f, above(1e8f), {Red}},
        {1, 100.0f, 50.0f, 100.0f, 0.6f, above(1e8f), {Red}},
        // D and D/2 and flange taps: pipe bore up to 760, BETA 0.2 to 0.75 (six blanks).
        {2, 1000.0f, 50.0f, 100.0f, 0.3f, 2e5f, {Pipe}},  // REMIN 113400
        {3, 760.0f, 50.0f, 100.0f, 0.3f, 1e5f, {}},
        {3, above(760.0f), 50.0f, 100.0f, 0.3f, 1e5f, {Pipe}},
        {2, below(50.0f), 50.0f, 100.0f, 0.3f, 1e5f, {Pipe}},
        {2, 100.0f, below(12.5f), 100.0f, 0.3f, 1e5f, {Orifice}},
        {2, 100.0f, 50.0f, 100.0f, 0.2f, 1e5f, {}},
        {3, 100.0f, 50.0f, 100.0f, below(0.2f), 1e5f, {Beta6}},
        {3, 100.0f, 50.0f, 100.0f, 0.75f, 1e5f, {}},
        {2, 100.0f, 50.0f, 100.0f, 0.76f, 1e5f, {Beta6}},
        // REMIN = 100 x 0.5 x 0.5 x 1260 = 31500: equal passes, one above REDAV fails.
        {2, 100.0f, 50.0f, 100.0f, 0.5f, 31500.0f, {}},
        {2, 100.0f, 50.0f, 100.0f, 0.5f, 31499.0f, {Red}},
        {3, 100.0f, 50.0f, 100.0f, 0.5f, 31500.0f, {}},
        {3, 100.0f, 50.0f, 100.0f, 0.5f, 31499.0f, {Red}},
        // REMIN rounded once from extended precision: 7318.20557 for Dt 100, BETA 0.241, where
        // rounding each product to float gives 7318.20605.
        {2, 100.0f, 50.0f, 100.0f, 0.241f, 7318.20557f, {}},
        {2, 100.0f, 50.0f, 100.0f, 0.241f, below(7318.20557f), {Red}},
        // REMIN takes the actual BETA even when out of range: 1260 x 0.81 x 100 = 102060.
        {2, 100.0f, 50.0f, 100.0f, 0.9f, 1e5f, {Beta6, Red}},
        {3, 100.0f, 50.0f, 100.0f, 0.3f, 1e8f, {}},
        {3, 100.0f, 50.0f, 100.0f, 0.3f, above(1e8f), {Red}},
        // Vena-contracta taps: D20, whatever Dt is; dt never checked.
        {4, 5000.0f, 1.0f, 760.0f, 0.5f, 1e5f, {}},
        {4, 100.0f, 50.0f, 761.0f, 0.5f, 1e5f, {VcPipe}},
        {4, 100.0f, 50.0f, 50.0f, 0.5f, 1e5f, {}},
        {4, 100.0f, 50.0f, below(50.0f), 0.5f, 1e5f, {VcPipe}},
        {4, 100.0f, 50.0f, 100.0f, 0.1f, 1e5f, {}},
        {4, 100.0f, 50.0f, 100.0f, below(0.1f), 1e5f, {VcBeta}},
        {4, 100.0f, 50.0f, 100.0f, 0.8f, 1e5f, {}},
        {4, 100.0f, 50.0f, 100.0f, above(0.8f), 1e5f, {VcBeta}},
        {4, 100.0f, 50.0f, 100.0f, 0.5f, 6000.0f, {}},
        {4, 100.0f, 50.0f, 100.0f, 0.5f, 5999.0f, {VcRed}},
        {4, 100.0f, 50.0f, 100.0f, 0.5f, 1e7f, {}},
        {4, 100.0f, 50.0f, 100.0f, 0.5f, 10000001.0f, {VcRed}},
        {4, 10.0f, 1.0f, 800.0f, 0.05f, 1.0f, {VcPipe, VcBeta, VcRed}},
    };
    for (const Case& c : cases) {
        auto o = run_in_process("", [&](Io& io) {
            io.text_line("header");
            check(io, c.ITAP, c.Dt, c.dt, c.D20, c.BETA, c.REDAV);
        });
        // Each message: an empty line, then its text line.
        std::string expected = "header";
        for (Msg m : c.expected) expected += std::string("\r\n\r\n") + text(m);
        EXPECT_TRUE(SameBytes(o.out, expected + "\r\n"))
            << "ITAP " << c.ITAP << " Dt " << c.Dt << " dt " << c.dt << " D20 " << c.D20
            << " BETA " << c.BETA << " REDAV " << c.REDAV;
    }
}

TEST(RangeCheck, AllFourMessagesOfDAndHalfDTapsInOrder) {
    auto o = run_in_process("", [](Io& io) {
        io.text_line("header");
        checks::RNGCHK(2, 1000.0f, 10.0f, 0.8f, 1e9f, on(io));
    });
    EXPECT_TRUE(SameBytes(o.out,
                          "header\r\n"
                          "\r\n"
                          "      絞り径(dt)が適用範囲を満足しません\r\n"
                          "\r\n"
                          "      管内径(Dt)が適用範囲を満足しません\r\n"
                          "\r\n"
                          "      BETA が適用範囲を満足しません\r\n"
                          "\r\n"
                          "      Red(ﾚｲﾉﾙｽﾞ･ｽｳ)が適用範囲を外れています。\r\n"));
    // Half-width katakana: one byte each.
    EXPECT_NE(o.out.find("Red(\xda\xb2\xc9\xd9\xbd\xde\xa5\xbd\xb3)"), std::string::npos);
}

TEST(RangeCheck, ReminTooLargeForAFloatIsAnOverflow) {
    auto o = run_in_process("", [](Io& io) { checks::RNGCHK(3, 3e38f, 50.0f, 0.5f, 1e5f, on(io)); });
    EXPECT_EQ(o.status, 132);
    EXPECT_NE(o.err.find("M6104: MATH\r\n- floating-point error: overflow"), std::string::npos);
    EXPECT_TRUE(SameBytes(o.out, "\r\n      管内径(Dt)が適用範囲を満足しません\r\n"));
}

}  // namespace

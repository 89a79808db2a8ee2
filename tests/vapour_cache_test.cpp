// The vapour step as a sizing runs it, its results and failures kept per T1 for the thread,
// against the step itself run afresh: the same values and the same failure, whatever the order
// of the temperatures, a temperature seen before or not, and a table that has to forget some.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calc/calc.hpp"
#include "sizing/sizing.hpp"
#include "textio/stops.hpp"

namespace {

struct Outcome {
    std::uint32_t PD, VD, GAMMAD;
    std::optional<std::string> failure;  // status and report
};

template <class Step>
Outcome run(float t1, float before, Step step) {
    State s;
    s.T1 = t1;
    s.PD = before;
    s.VD = before * 2;
    s.GAMMAD = before * 3;
    Outcome o;
    try {
        step(s);
    } catch (const textio::ProgramEnd& end) {
        o.failure = std::to_string(end.status) + end.report;
    }
    o.PD = std::bit_cast<std::uint32_t>(s.PD);
    o.VD = std::bit_cast<std::uint32_t>(s.VD);
    o.GAMMAD = std::bit_cast<std::uint32_t>(s.GAMMAD);
    return o;
}

// Twenty temperatures of a list repeated, the temperature of golden session 0181 whose vapour
// pressure overflows, others that fail in the step (below -212 and above a few thousand deg C),
// and a thousand distinct ones, more than the table holds; each step from other values left in
// the state, since a failing step leaves the values it has not reached as they were.
TEST(VapourCache, SameValuesAndFailuresAsTheStepItself) {
    std::mt19937 random(34);
    std::vector<float> list;
    for (int k = 0; k < 20; ++k) list.push_back(-20 + 10.5f * k);
    const float failing[] = {-272.59644f, -212.5f, 5000, 30000, -1e30f};
    std::uniform_real_distribution<float> any(-300, 6000), prior(0, 100);
    for (int n = 0; n < 20000; ++n) {
        const int kind = n % 10;
        const float t1 = kind < 6 ? list[random() % list.size()] : kind < 7 ? failing[random() % 5] : any(random);
        const float before = prior(random);
        const Outcome fresh = run(t1, before, [](State& s) { calc::vapour_step(s); });
        const Outcome kept = run(t1, before, [](State& s) { sizing::temperature_step(s); });
        ASSERT_EQ(kept.PD, fresh.PD) << t1;
        ASSERT_EQ(kept.VD, fresh.VD) << t1;
        ASSERT_EQ(kept.GAMMAD, fresh.GAMMAD) << t1;
        ASSERT_EQ(kept.failure, fresh.failure) << t1;
    }
}

}  // namespace

// One whole calculation per tap type, beside its floor: the long double square roots,
// exponentials and logarithms that the calculation of that tap type cannot do without, as one
// dependent chain in the order the calculation evaluates them. Each call takes the result of the
// call before, so the floor is the latency of the calls, as in the calculation, where each pass
// waits for the one before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "calc/calc.hpp"
#include "sizing/sizing.hpp"
#include "calc/rating.hpp"
#include "tests/worked_example.hpp"

namespace {

using test::worked_example;

void Calculation(benchmark::State& st) {
    State s = worked_example(static_cast<std::int32_t>(st.range(0)));
    for (auto _ : st) {
        calc::calculate(s);
        benchmark::DoNotOptimize(s);
    }
}

// One call of the calculation and its argument in the worked example: S a square root, L a
// logarithm, E an exponential. The argument matters: logl and expl take longer near some values
// (logl near 1, for one) than near others.
struct Call {
    char op;
    long double arg;
};
constexpr Call S(long double x) { return {'S', x}; }
constexpr Call L(long double x) { return {'L', x}; }
constexpr Call E(long double x) { return {'E', x}; }

// The calls in the order of the calculation. Before the solver: sqrt(GAMMA1) and sqrt(DP). Each
// ORCAL pass: the square roots of EAB2^2 + C^2, of m and of BETA (beta^2.5), beta^2.1 by log and
// exp, the square roots of w (EA) and of the corrected m. The first pass also forms
// (1E6/Re)^0.75 after beta^2.1, and for corner taps (1 - TAU^(1/kappa))^0.935 after EA, by log
// and exp each. VCCAL: the square roots of m0, of beta0 and of 1E6/Re, then one of the
// corrected m in each of its ten passes.
#define LATER_PASS S(0.3985L), S(0.2846L), S(0.5335L), L(0.5335L), E(-1.319L), S(0.919L), S(0.2988L)
constexpr Call kCorner[] = {
    S(1.321L), S(2500L),
    S(0.3838L), S(0.29L), S(0.5385L), L(0.5385L), E(-1.3L), L(4.916L), E(1.194L), S(0.9159L),
    L(0.8588L), E(-0.1087L), L(0.103L), E(-2.125L), S(0.2983L),
    LATER_PASS, LATER_PASS, LATER_PASS, LATER_PASS,
};
constexpr Call kFlange[] = {
    S(1.321L), S(2500L),
    S(0.3838L), S(0.29L), S(0.5385L), L(0.5385L), E(-1.3L), L(4.916L), E(1.194L), S(0.9159L),
    S(0.2968L),
    LATER_PASS, LATER_PASS, LATER_PASS, LATER_PASS,
};
#undef LATER_PASS
constexpr Call kVena[] = {
    S(1.321L), S(2500L), S(0.08228L), S(0.2868L), S(4.916L), S(0.2977L), S(0.2965L), S(0.2966L),
    S(0.2966L), S(0.2966L), S(0.2966L), S(0.2966L), S(0.2966L), S(0.2966L), S(0.2966L),
};

template <char op>
long double call(long double x) {
    if constexpr (op == 'S') return std::sqrt(x);
    else if constexpr (op == 'L') return std::log(x);
    else return std::exp(x);
}

// The chain: each call takes its argument as the result of the call before plus a step fixed
// beforehand, arg[i] - result[i - 1]; one addition ties the calls together, and the glue
// benchmark measures the additions alone, to be taken off.
template <const auto& calls>
struct Chain {
    static constexpr std::size_t n = std::size(calls);
    long double step[n];
    explicit Chain(long double seed) {
        long double before = seed;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((step[I] = calls[I].arg - before, before = call<calls[I].op>(calls[I].arg)), ...);
        }(std::make_index_sequence<n>());
    }
    long double calls_on(long double v) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((v = call<calls[I].op>(v + step[I])), ...);
            return v;
        }(std::make_index_sequence<n>());
    }
    long double glue_on(long double v) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((v = v + step[I]), ...);
            return v;
        }(std::make_index_sequence<n>());
    }
    static int count(char op) {
        return static_cast<int>(std::count_if(std::begin(calls), std::end(calls),
                                              [&](const Call& c) { return c.op == op; }));
    }
};

template <const auto& calls>
void Floor(benchmark::State& st) {
    long double seed = 1;
    const Chain<calls> chain(seed);
    for (auto _ : st) {
        benchmark::DoNotOptimize(seed);
        long double v = chain.calls_on(seed);
        benchmark::DoNotOptimize(v);
    }
    st.counters["sqrt"] = Chain<calls>::count('S');
    st.counters["exp"] = Chain<calls>::count('E');
    st.counters["log"] = Chain<calls>::count('L');
}

// The core's steps of one tag on the program state: the vapour step, the working pressure, the
// calculation, the check and the report-time quantities.
void Steps(benchmark::State& st) {
    State s = worked_example(static_cast<std::int32_t>(st.range(0)));
    for (auto _ : st) {
        sizing::size(s, [](textio::Text) {});
        benchmark::DoNotOptimize(s);
    }
}

// One tag sized by the library, without the report page: the conditions read by the questions'
// rules, the calculation, the check, the report-time quantities and every printed field.
void Size(benchmark::State& st) {
    const orifice::Conditions c = test::worked_example_conditions(static_cast<orifice::Tap>(st.range(0)));
    for (auto _ : st) {
        orifice::Result r = orifice::size(c);
        benchmark::DoNotOptimize(r);
    }
}

template <const auto& calls>
void Glue(benchmark::State& st) {
    long double seed = 1;
    const Chain<calls> chain(seed);
    for (auto _ : st) {
        benchmark::DoNotOptimize(seed);
        long double v = chain.glue_on(seed);
        benchmark::DoNotOptimize(v);
    }
}

// The rating of the bore that the calculation gives, beside it (bench/rating.sh): the DP it makes
// at QMAX, or the QMAX it passes at DP.
template <bool dp_given>
void Rating(benchmark::State& st) {
    State s = worked_example(static_cast<std::int32_t>(st.range(0)));
    calc::calculate(s);
    const calc::rating::RatingLine c = calc::rating::rating_conditions(s);
    for (auto _ : st) {
        auto r = dp_given ? calc::rating::flow_at_dp(c, s.d20, s.DP) : calc::rating::dp_at_flow(c, s.d20, s.QMAX);
        benchmark::DoNotOptimize(r);
    }
}

BENCHMARK(Calculation)->DenseRange(1, 4)->ArgName("ITAP");
BENCHMARK(Steps)->DenseRange(1, 4)->ArgName("ITAP");
BENCHMARK(Size)->DenseRange(1, 4)->ArgName("ITAP");
BENCHMARK(Rating<false>)->Name("DpAtQmax")->DenseRange(1, 4)->ArgName("ITAP");
BENCHMARK(Rating<true>)->Name("QmaxAtDp")->DenseRange(1, 4)->ArgName("ITAP");
BENCHMARK(Floor<kCorner>)->Name("Floor/ITAP:1");
BENCHMARK(Floor<kFlange>)->Name("Floor/ITAP:2");
BENCHMARK(Floor<kFlange>)->Name("Floor/ITAP:3");
BENCHMARK(Floor<kVena>)->Name("Floor/ITAP:4");
BENCHMARK(Glue<kCorner>)->Name("Glue/ITAP:1");
BENCHMARK(Glue<kFlange>)->Name("Glue/ITAP:2");
BENCHMARK(Glue<kFlange>)->Name("Glue/ITAP:3");
BENCHMARK(Glue<kVena>)->Name("Glue/ITAP:4");

}  // namespace

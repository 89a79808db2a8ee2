// One whole calculation per tap type, beside its floor: the long double square roots,
// exponentials and logarithms that the same calculation evaluates, alone in a tight loop.
#include <benchmark/benchmark.h>

#include <cmath>

#include "calc/calc.hpp"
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

// Calls per calculation, counted from the sequence: sqrt(GAMMA1) and sqrt(DP) before the solver;
// per ORCAL pass the square roots of m, of beta, of BETA (beta^2.5), of w (EA) and of the
// corrected m, one exp and one log each for beta^2.1 and (1E6/Re)^0.75, and for corner taps two
// more of each for the expansion factor; VCCAL takes the square roots of m0, of beta0 and of
// 1E6/Re once and of the corrected m in each of its ten passes.
struct Calls {
    int sqrt, exp, log;
};
Calls calls_of(std::int64_t itap) {
    switch (itap) {
        case 1: return {2 + 5 * 5, 5 * 4, 5 * 4};
        case 2:
        case 3: return {2 + 5 * 5, 5 * 2, 5 * 2};
        default: return {2 + 3 + 10, 0, 0};
    }
}

void Floor(benchmark::State& st) {
    const Calls n = calls_of(st.range(0));
    long double root_arg = 0.3L, exp_arg = -1.26L, log_arg = 0.55L;
    for (auto _ : st) {
        for (int i = 0; i < n.sqrt; ++i) {
            benchmark::DoNotOptimize(root_arg);
            long double r = std::sqrt(root_arg);
            benchmark::DoNotOptimize(r);
        }
        for (int i = 0; i < n.exp; ++i) {
            benchmark::DoNotOptimize(exp_arg);
            long double r = std::exp(exp_arg);
            benchmark::DoNotOptimize(r);
        }
        for (int i = 0; i < n.log; ++i) {
            benchmark::DoNotOptimize(log_arg);
            long double r = std::log(log_arg);
            benchmark::DoNotOptimize(r);
        }
    }
}

BENCHMARK(Calculation)->DenseRange(1, 4)->ArgName("ITAP");
BENCHMARK(Floor)->DenseRange(1, 4)->ArgName("ITAP");

}  // namespace

// One rating against one legacy sizing of the same tap type, on the worked example: the sizing
// (calc::calculate) gives the bore, and the rating takes that bore at QMAX (the DP it makes) or
// at DP (the flow it passes).
#include <benchmark/benchmark.h>

#include "calc/calc.hpp"
#include "calc/rating.hpp"
#include "tests/worked_example.hpp"

namespace {

using test::worked_example;

void Sizing(benchmark::State& st) {
    State s = worked_example(static_cast<std::int32_t>(st.range(0)));
    for (auto _ : st) {
        calc::calculate(s);
        benchmark::DoNotOptimize(s);
    }
}

template <bool dp_given>
void Rating(benchmark::State& st) {
    State s = worked_example(static_cast<std::int32_t>(st.range(0)));
    calc::calculate(s);
    const calc::rating::Conditions c = calc::rating::rating_conditions(s);
    for (auto _ : st) {
        auto r = dp_given ? calc::rating::flow_at_dp(c, s.d20, s.DP) : calc::rating::dp_at_flow(c, s.d20, s.QMAX);
        benchmark::DoNotOptimize(r);
    }
}

void DpAtQmax(benchmark::State& st) { Rating<false>(st); }
void QmaxAtDp(benchmark::State& st) { Rating<true>(st); }

}  // namespace

BENCHMARK(Sizing)->ArgName("ITAP")->DenseRange(1, 4);
BENCHMARK(DpAtQmax)->ArgName("ITAP")->DenseRange(1, 4);
BENCHMARK(QmaxAtDp)->ArgName("ITAP")->DenseRange(1, 4);

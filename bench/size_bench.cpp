// orifice::size, the C++ library's call, on the worked example for each tap type, without the
// report page: the yardstick of the Python module's call (bench/python.sh).
#include <benchmark/benchmark.h>

#include <orifice/orifice.hpp>

#include "tests/worked_example.hpp"

namespace {

void Size(benchmark::State& st) {
    const orifice::Conditions c = test::worked_example_conditions(static_cast<orifice::Tap>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(orifice::size(c));
}

}  // namespace

BENCHMARK(Size)->ArgName("ITAP")->DenseRange(1, 4);

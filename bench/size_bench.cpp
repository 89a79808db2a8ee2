// orifice::size, the C++ library's call, on the worked example for each tap type, without the
// report page: the yardstick of the Python module's call (bench/python.sh).
#include <benchmark/benchmark.h>

#include <orifice/orifice.hpp>

namespace {

// The worked example (tests/worked_example.hpp) as the library's conditions.
orifice::Conditions worked_example(orifice::Tap tap) {
    return {.tap = tap, .qmax = 1000, .qav = 800, .normal_density = 1.293, .temperature = 20,
            .pressure_unit = orifice::PressureUnit::mmH2O, .pressure = 1000, .compressibility = 1,
            .viscosity = 0.018, .kappa = 1.4, .pipe_bore = 100, .differential_pressure = 2500};
}

void Size(benchmark::State& st) {
    const orifice::Conditions c = worked_example(static_cast<orifice::Tap>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(orifice::size(c));
}

}  // namespace

BENCHMARK(Size)->ArgName("ITAP")->DenseRange(1, 4);

// orifice::size, the C++ library's call, on the worked example for each tap type, without the
// report page: the yardstick of the Python module's call (bench/python.sh).
#include <benchmark/benchmark.h>

#include <orifice/orifice.hpp>

namespace {

// The worked example (tests/worked_example.hpp) as the library's conditions.
orifice::Conditions worked_example(orifice::Tap tap) {
    orifice::Conditions c;
    c.tap = tap;
    c.qmax = 1000;
    c.qav = 800;
    c.normal_density = 1.293;
    c.temperature = 20;
    c.pressure_unit = orifice::PressureUnit::mmH2O;
    c.pressure = 1000;
    c.compressibility = 1;
    c.viscosity = 0.018;
    c.kappa = 1.4;
    c.pipe_bore = 100;
    c.differential_pressure = 2500;
    return c;
}

void Size(benchmark::State& st) {
    const orifice::Conditions c = worked_example(static_cast<orifice::Tap>(st.range(0)));
    for (auto _ : st) benchmark::DoNotOptimize(orifice::size(c));
}

}  // namespace

BENCHMARK(Size)->ArgName("ITAP")->DenseRange(1, 4);

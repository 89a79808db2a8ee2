// One tag's work N times, for an instruction count under valgrind (bench/count.sh): the count of
// a run of N less that of a run of 0, over N, is the count of one, repeatable where times on a
// shared machine are not.
//   count calc|steps|size|size20 ITAP N
// calc: calc::calculate on the worked example's state; steps: sizing::size on it (the vapour
// step, the working pressure, the calculation, the check, the report-time quantities); size:
// orifice::size on the worked example's conditions; size20: the same at 20 temperatures in turn.
#include <cstdlib>
#include <cstring>

#include <orifice/orifice.hpp>

#include "calc/calc.hpp"
#include "sizing/sizing.hpp"
#include "tests/worked_example.hpp"

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* what = argv[1];
    const auto itap = static_cast<std::int32_t>(std::atoi(argv[2]));
    const long n = std::atol(argv[3]);
    State s = test::worked_example(itap);
    orifice::Conditions c = test::worked_example_conditions(static_cast<orifice::Tap>(itap));
    const double t0 = c.temperature;
    volatile float sink = 0;
    for (long i = 0; i < n; ++i) {
        if (!std::strcmp(what, "calc")) calc::calculate(s);
        else if (!std::strcmp(what, "steps")) sizing::size(s, [](textio::Text) {});
        else {
            if (!std::strcmp(what, "size20")) c.temperature = t0 + static_cast<double>(i % 20);
            const orifice::Result r = orifice::size(c);
            sink = sink + static_cast<float>(r.status == orifice::Status::ok);
        }
        sink = sink + s.BETA;
    }
    return 0;
}

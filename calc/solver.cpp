// Flow-coefficient correlations and the bore solver.
#include "calc.hpp"

namespace calc {

void ORCAL(const std::int32_t&, const float&, const float&, const float&, const float&,
           const float&, const float&, float&, float&, const float&, float&, float&, float&,
           float&, float&) {}
void VCCAL(const float&, const float&, const float&, const float&, const float&, const float&,
           float&, const float&, float&, float&, float&, float&) {}
void VCTAP(const float&, float&) {}
void calculate(State&) {}
void report_discharge_coefficient(State&) {}
void check_flow(State&) {}

}  // namespace calc

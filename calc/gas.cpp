// Gas state at operating conditions.
#include "calc.hpp"

namespace calc {

void PSAT(float, float&) {}
void VSTEAM(float, float, float&) {}
void vapour_step(State&) {}
void density_step(State&) {}

}  // namespace calc

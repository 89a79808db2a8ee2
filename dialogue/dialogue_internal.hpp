#pragma once
// Shared by the dialogue's own stages only.
#include <cstdint>

namespace dialogue {

// The working gauge pressure in mmH2O of a pressure typed in the unit IPUNIT
// (1 Kg/cm2 gauge, 2 mmH2O gauge).
float working_pressure(std::int32_t IPUNIT, float P1);

}  // namespace dialogue

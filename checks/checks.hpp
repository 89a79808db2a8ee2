#pragma once
// The range-of-application check: compares the results with the limits of the tap arrangement
// and writes, on the console, one message (an empty line and a text line) per limit not met.

#include <cstdint>

#include "textio/io.hpp"

namespace checks {

// Corner, D and D/2 and flange taps: orifice bore, pipe bore, BETA, Reynolds number.
void RNGCHK(textio::Io& io, std::int32_t ITAP, float Dt, float dt, float BETA, float REDAV);
// Vena-contracta taps: pipe bore at 20 deg C, BETA, Reynolds number.
void RNGVC(textio::Io& io, std::int32_t ITAP, float D20, float BETA, float REDAV);

}  // namespace checks

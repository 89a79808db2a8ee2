#pragma once
// The range-of-application check: compares the results with the limits of the tap arrangement
// and hands over one message per limit not met, at once and in the order of the checks. (The
// check screen shows each as an empty line and a text line.)

#include <cstdint>
#include <functional>

#include "textio/records.hpp"

namespace checks {

using Message = std::function<void(textio::Text)>;

// Corner, D and D/2 and flange taps: orifice bore, pipe bore, BETA, Reynolds number.
void RNGCHK(std::int32_t ITAP, float Dt, float dt, float BETA, float REDAV, const Message& message);
// Vena-contracta taps: pipe bore at 20 deg C, BETA, Reynolds number.
void RNGVC(float D20, float BETA, float REDAV, const Message& message);

}  // namespace checks

// The range-of-application check.
#include "checks.hpp"

namespace checks {

void RNGCHK(textio::Io&, std::int32_t, float, float, float, float) {}
void RNGVC(textio::Io&, std::int32_t, float, float, float) {}

}  // namespace checks

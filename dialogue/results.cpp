// The applicability-check screen and the report.
#include "dialogue.hpp"

namespace dialogue {

void check_screen_header(textio::Io&) {}
void check_screen_values(textio::Io&, const State&) {}
void report(textio::Io&, State&) {}
void TAPLIN(textio::Io&, int, std::int32_t) {}

}  // namespace dialogue

// Condition entry: the sixteen questions of a new calculation.
#include "dialogue.hpp"

namespace dialogue {

void condition_entry(textio::Io&, State&) {}

}  // namespace dialogue

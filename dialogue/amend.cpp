// The amendment menu: one group of conditions changed before a recalculation.
#include "dialogue.hpp"

namespace dialogue {

void AMEND(textio::Io&, std::int32_t&, std::int32_t&, std::int32_t&, float&, float&, float&,
           float&, float&, float&) {}

}  // namespace dialogue

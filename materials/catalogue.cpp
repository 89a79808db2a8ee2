// The material catalogue box and the material report lines.
#include "materials.hpp"

namespace materials {

void MATLST(textio::Io&, int) {}
void MATLNP(textio::Io&, int, std::int32_t) {}
void MATLNO(textio::Io&, int, std::int32_t) {}

}  // namespace materials

// Tables of mean linear thermal-expansion coefficients.
#include "materials.hpp"

namespace materials {

void MATEXP(std::int32_t, float, float&) {}

}  // namespace materials

#pragma once
// Materials and thermal expansion: the nine pipe and plate materials (codes 1..9: SS41P, SCPH2,
// FC20, SUS410, SUS310, SUS304, SUS316, HC, TITAN), their catalogue box and report lines, and
// their tables of mean linear thermal-expansion coefficients.

#include <cstdint>

#include "textio/io.hpp"

namespace materials {

// Codes 1..9 name a material; the whole 32-bit value is compared.
constexpr bool valid(std::int32_t code) { return code >= 1 && code <= 9; }

// The catalogue box: sixteen records and one empty record, to the unit.
void MATLST(textio::Io& io, int unit);
// The report line naming the pipe (MATLNP) or plate (MATLNO) material; nothing for a code that
// is not valid.
void MATLNP(textio::Io& io, int unit, std::int32_t code);
void MATLNO(textio::Io& io, int unit, std::int32_t code);

// Mean linear expansion coefficient (1/deg C) of the material at t (deg C), read from its table
// without interpolation; left unchanged for a code that is not valid.
void MATEXP(std::int32_t code, float t, float& coefficient);

}  // namespace materials

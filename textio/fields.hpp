#pragma once
// Input conversion of one field taken from the start of a typed line: I2, F10.0 and A20.

#include <cstdint>
#include <string_view>

#include "textio/records.hpp"

namespace textio {

enum class Conv {
    ok,
    integer_overflow,  // F6100
    invalid_integer,   // F6101
    invalid_real,      // F6103
    real_overflow,     // F6104
};

// Iw: up to w bytes, ending early at a comma; blanks and tabs ignored; empty reads as 0.
Conv parse_integer(std::string_view line, int w, std::int32_t& v);
// Fw.0: as Iw, with a decimal point and an exponent (E or D, or a sign alone: 15+2 is 1500);
// the nearest float to the decimal typed.
Conv parse_real(std::string_view line, int w, float& v);
// Aw with w = 20: the first 20 bytes, blank-padded; a CP932 lead byte without its trail byte
// among them becomes a blank.
Text20 take_a20(std::string_view line);

}  // namespace textio

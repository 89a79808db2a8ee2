// The reports of the orderly stops.
#include "textio/stops.hpp"

namespace textio {

std::string stop_report(std::string_view number, std::string_view what, std::string_view reason) {
    std::string r = "\r\nrun-time error ";
    r += number;
    r += ": ";
    r += what;
    r += "\r\n- ";
    r += reason;
    r += "\r\n";
    return r;
}

void math_error(const char* function, MathFailure kind) {
    // Indexed by the enum value, which starts at 1, so the empty entry 0 only holds a place and
    // the order must follow MathFailure: sing is 2 and gives M6202 with ": SING error".
    static const char* const kinds[] = {"", ": DOMAIN error", ": SING error", ": OVERFLOW error"};
    const int n = static_cast<int>(kind);
    throw ProgramEnd{1, stop_report("M620" + std::to_string(n), "MATH",
                                    std::string(function) + kinds[n])};
}

void arithmetic_exception(Arith kind) {
    const int nn = static_cast<int>(kind);
    const char* reason = kind == Arith::invalid          ? "invalid"
                         : kind == Arith::divide_by_zero ? "divide by 0"
                                                         : "overflow";
    // The 0 in "M610" pads a one-digit code: divide_by_zero is 3, so the number is M6103 and the
    // exit status 131.
    throw ProgramEnd{128 + nn, stop_report("M610" + std::to_string(nn), "MATH",
                                           std::string("floating-point error: ") + reason)};
}

}  // namespace textio

#pragma once
// The items of a record layout and the number format. Program texts are UTF-8 in the source and
// CP932 on every device; texts the user typed are bytes and are written as they stand.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

// A text of the program: a string literal, UTF-8 in the source, CP932 on the device.
class Text {
public:
    template <std::size_t N>
    constexpr Text(const char (&s)[N]) : s_(s), n_(N - 1) {}
    constexpr std::string_view utf8() const { return {s_, n_}; }

private:
    const char* s_;
    std::size_t n_;
};

// A 20-byte text typed by the user (field A20), blank-padded; written as it stands.
using Text20 = std::array<char, 20>;

struct X {  // nX: n blanks
    int n;
};
struct F {  // Fw.d: a real right-aligned in w positions with d decimals
    int w;
    int d;
    float v;
};

// The CP932 bytes of a program text. Ends the program if the text has no CP932 form.
std::string_view cp932(Text t);
// Converts UTF-8 to CP932; false when some character has no CP932 form. Ends the program when
// the C library has no CP932 converter.
bool to_cp932(std::string_view utf8, std::string& out);

// Fixed-point output Fw.d: the exact decimal value of v rounded half up at the first digit cut
// off, to d decimals but at most 7 significant digits (later positions written as 0); no leading
// zero; w asterisks when the result does not fit.
std::string format_f(float v, int w, int d);

}  // namespace textio

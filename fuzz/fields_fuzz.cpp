// The three input fields and the fixed-point output on any line. The first three bytes choose
// a field width for Iw and the width and decimals of an Fw.d output; the rest is the line.
//
// Checked: every conversion ends with a result; a read real is finite; an integer that reads also
// reads as the same real; A20 keeps the first 20 bytes and pads with blanks; Fw.d is exactly w
// bytes, either w asterisks or blanks, an optional minus, digits, the point and d decimals, and
// reads back to the value within its rounding; the conversions of a UTF-8 console give UTF-8
// and CP932.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "textio/console.hpp"
#include "textio/io.hpp"

namespace {

[[noreturn]] void fail(const char* what, std::string_view line, const std::string& detail = "") {
    std::fprintf(stderr, "broken invariant: %s\nline (%zu bytes): ", what, line.size());
    for (unsigned char c : line) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n%s\n", detail.c_str());
    std::abort();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool valid_utf8(const std::string& s) {
    std::mbstate_t state{};
    for (std::size_t i = 0; i < s.size();) {
        wchar_t wc;
        const std::size_t n = std::mbrtowc(&wc, s.data() + i, s.size() - i, &state);
        if (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) return false;
        i += n == 0 ? 1 : n;
    }
    return true;
}

void check_fixed_point(float v, int w, int d, std::string_view line) {
    const std::string s = textio::format_f(v, w, d);
    const std::string detail = "value " + std::to_string(v) + " F" + std::to_string(w) + "." +
                               std::to_string(d) + " -> [" + s + "]";
    if (s.size() != static_cast<std::size_t>(w)) fail("Fw.d width", line, detail);
    if (s.find_first_not_of('*') == std::string::npos) return;  // does not fit
    std::size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) fail("Fw.d all blank", line, detail);
    const bool minus = s[i] == '-';
    if (minus) ++i;
    const std::size_t int_start = i;
    while (i < s.size() && is_digit(s[i])) ++i;
    const std::size_t int_digits = i - int_start;
    if (i == s.size() || s[i] != '.') fail("Fw.d point", line, detail);
    if (s.size() - i - 1 != static_cast<std::size_t>(d)) fail("Fw.d decimals", line, detail);
    for (std::size_t j = i + 1; j < s.size(); ++j)
        if (!is_digit(s[j])) fail("Fw.d decimal digit", line, detail);
    // No leading zero, except the single 0 of a value below 1 written without decimals.
    if (int_digits > 0 && s[int_start] == '0' && !(int_digits == 1 && d == 0))
        fail("Fw.d leading zero", line, detail);
    if (minus && s.find_first_not_of("-0.", int_start - 1) == std::string::npos)
        fail("Fw.d minus before zero", line, detail);

    // Back to a number: within half a unit of the last decimal, or of the seventh significant
    // digit, whichever is coarser.
    std::string digits = s.substr(s.find_first_not_of(' '));
    const double back = std::strtod(digits.c_str(), nullptr);
    const double x = v;
    const double half_decimal = 0.5 * std::pow(10.0, -d);
    const double seventh = std::fabs(x) > 0 ? std::pow(10.0, std::floor(std::log10(std::fabs(x))) - 6)
                                            : 0.0;
    const double tolerance = (half_decimal + seventh) * (1 + 1e-9);
    if (!(std::fabs(back - x) <= tolerance)) fail("Fw.d value", line, detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool utf8_locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;  // for mbrtowc
    if (!utf8_locale) std::abort();
    if (size < 3) return 0;
    const int int_width = 1 + data[0] % 16;
    const int out_width = 1 + data[1] % 40;
    const int decimals = data[2] % 12;
    const std::string_view line(reinterpret_cast<const char*>(data) + 3, size - 3);

    for (int w : {2, int_width}) {
        std::int32_t n = 0;
        const textio::Conv c = textio::parse_integer(line, w, n);
        if (c == textio::Conv::ok && std::abs(static_cast<long long>(n)) <= (1 << 24)) {
            // Sign and digits read as a real too, to the same value.
            float r = 0;
            if (textio::parse_real(line, w, r) != textio::Conv::ok || r != static_cast<float>(n))
                fail("Iw and Fw.0 disagree", line, std::to_string(n) + " " + std::to_string(r));
        }
    }

    for (int w : {10, int_width}) {
        float v = 0;
        const textio::Conv c = textio::parse_real(line, w, v);
        if (c == textio::Conv::ok) {
            if (!std::isfinite(v)) fail("Fw.0 read a value that is not finite", line);
            check_fixed_point(v, out_width, decimals, line);
            check_fixed_point(v, 40, decimals, line);
        } else if (c != textio::Conv::invalid_real && c != textio::Conv::real_overflow) {
            fail("Fw.0 gave an integer error", line);
        }
    }

    // A20: the first 20 bytes, blank-padded, but a lead byte without its trail byte is a blank,
    // so the field holds whole characters only.
    const textio::Text20 t = textio::take_a20(line);
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char typed = i < line.size() ? line[i] : ' ';
        if (t[i] != typed && t[i] != ' ') fail("A20 byte", line);
        if (textio::cp932::lead_byte(static_cast<unsigned char>(t[i]))) {
            if (i + 1 == t.size() || !textio::cp932::trail_byte(static_cast<unsigned char>(t[i + 1])))
                fail("A20 half character", line);
            ++i;
        }
    }

    // The edge of a UTF-8 console: any screen bytes give UTF-8, any typed line gives CP932 whose
    // screen form is UTF-8 again.
    if (!valid_utf8(textio::screen_utf8(line))) fail("screen bytes as UTF-8", line);
    if (!valid_utf8(textio::screen_utf8(textio::typed_cp932(line)))) fail("typed line as CP932", line);
    return 0;
}

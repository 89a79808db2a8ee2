// Input conversion of the fields Iw, Fw.0 and A20.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "textio/fields.hpp"

namespace textio {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The bytes of a numeric field: up to w bytes from the start of the line, ending early at a
// comma, with blanks and tabs removed. A field without blanks is the line itself; `storage`
// holds the others.
std::string_view numeric_field(std::string_view line, int w, std::string& storage) {
    line = line.substr(0, static_cast<std::size_t>(std::max(w, 0)));
    line = line.substr(0, line.find(','));
    if (line.find_first_of(" \t") == std::string_view::npos) return line;
    for (const char c : line)
        if (c != ' ' && c != '\t') storage += c;
    return storage;
}

// Reads decimal digits from s at i, saturating at a bound far beyond any float exponent.
long read_digits(std::string_view s, std::size_t& i) {
    long n = 0;
    for (; i < s.size() && is_digit(s[i]); ++i) n = std::min(n * 10 + (s[i] - '0'), 1000000L);
    return n;
}

}  // namespace

Conv parse_integer(std::string_view line, int w, std::int32_t& v) {
    std::string storage;
    const std::string_view f = numeric_field(line, w, storage);
    std::size_t i = 0;
    const bool negative = !f.empty() && f[0] == '-';
    if (!f.empty() && (f[0] == '+' || f[0] == '-')) ++i;
    if (f.empty()) {
        v = 0;
        return Conv::ok;
    }
    if (i == f.size()) return Conv::invalid_integer;
    for (std::size_t j = i; j < f.size(); ++j)
        if (!is_digit(f[j])) return Conv::invalid_integer;
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long n = 0;
    for (; i < f.size(); ++i) {
        n = n * 10 + (f[i] - '0');
        if (n > limit) return Conv::integer_overflow;
    }
    v = static_cast<std::int32_t>(negative ? -n : n);
    return Conv::ok;
}

Conv parse_real(std::string_view line, int w, float& v) {
    std::string storage;
    const std::string_view f = numeric_field(line, w, storage);
    if (f.empty()) {
        v = 0;
        return Conv::ok;
    }
    std::size_t i = 0;
    const bool negative = f[0] == '-';
    if (f[0] == '+' || f[0] == '-') ++i;

    // Mantissa: digits with at most one decimal point, kept as an integer and a power of ten.
    const std::size_t mantissa = i;
    std::size_t digits = 0;
    long scale = 0;
    bool point = false;
    for (; i < f.size(); ++i) {
        if (is_digit(f[i])) {
            ++digits;
            if (point) --scale;
        } else if (f[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0) return Conv::invalid_real;
    const std::string_view typed = f.substr(mantissa, i - mantissa);

    // Exponent: E or D (either case) and an optionally signed integer, or a sign and an integer.
    long exponent = 0;
    if (i < f.size()) {
        const char c = f[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
        else if (c != '+' && c != '-') return Conv::invalid_real;
        const bool exp_negative = i < f.size() && f[i] == '-';
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
        const std::size_t start = i;
        exponent = read_digits(f, i);
        if (i == start || i != f.size()) return Conv::invalid_real;
        if (exp_negative) exponent = -exponent;
    }

    // One rounding, from the decimal typed to the nearest float, without the locale. With at most
    // 7 digits and a power of ten up to 10^10, both are floats exactly, and one float product or
    // quotient rounds once (Clinger's fast path). Otherwise from_chars where the value is within
    // the range of a float, strtof (which rounds the same) for the underflow and overflow that
    // from_chars does not return. No decimal point is handed over.
    static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    const long power = exponent + scale;
    float magnitude = 0;
    if (digits <= 7 && power >= -10 && power <= 10) {
        float n = 0;
        for (const char c : typed)
            if (c != '.') n = n * 10 + static_cast<float>(c - '0');
        magnitude = power < 0 ? n / kPowers[-power] : n * kPowers[power];
        v = negative ? -magnitude : magnitude;
        return Conv::ok;
    }
    std::string decimal;
    for (const char c : typed)
        if (c != '.') decimal += c;
    (decimal += 'e') += std::to_string(power);
    if (std::from_chars(decimal.data(), decimal.data() + decimal.size(), magnitude).ec != std::errc())
        magnitude = std::strtof(decimal.c_str(), nullptr);
    if (std::isinf(magnitude)) return Conv::real_overflow;
    v = negative ? -magnitude : magnitude;
    return Conv::ok;
}

// The 20 bytes are scanned from the start, so that a trail byte is never taken for a lead byte:
// a CP932 lead byte whose trail byte is not among the 20 (the 20th byte, before a blank, or at
// the end of the answer) becomes a blank, and the field never holds half a character.
Text20 take_a20(std::string_view line) {
    Text20 t;
    t.fill(' ');
    line.substr(0, t.size()).copy(t.data(), t.size());
    const std::size_t n = std::min(line.size(), t.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!cp932::lead_byte(static_cast<unsigned char>(t[i]))) continue;
        if (i + 1 < n && cp932::trail_byte(static_cast<unsigned char>(t[i + 1]))) ++i;
        else t[i] = ' ';
    }
    return t;
}

}  // namespace textio

// Fixed-point output Fw.d and the bytes of the record items.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string_view>

#include "textio/records.hpp"

namespace textio {

namespace {

// The exact decimal expansion of a float: a = 0.DIGITS x 10^exp10, DIGITS without trailing
// zeros, none for zero. 120 significant digits hold every float exactly.
struct Decimal {
    char digits[128];
    int n = 0;
    int exp10 = 0;
};

void exact_decimal(float a, Decimal& dec) {
    dec.n = 0;
    dec.exp10 = 0;
    if (a == 0) return;
    char buf[160];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(a),
                           std::chars_format::scientific, 120);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));  // d.ddd...e+XX
    const std::size_t e = s.find('e');
    dec.digits[dec.n++] = s[0];
    for (std::size_t i = 2; i < e; ++i) dec.digits[dec.n++] = s[i];
    while (dec.n > 0 && dec.digits[dec.n - 1] == '0') --dec.n;
    int exp = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    dec.exp10 = exp + 1;
}

// The decimal digits of a float as exact_decimal gives them, but only down to the place
// 10^-places: the digits below are cut off, not rounded. Fixed-point output needs no more than the
// place of its first digit cut off. With a = m 2^e exactly (m below 2^24), the digits are those of
// the whole number floor(m 10^places 2^e), exact in 64 bits for every value that a report line
// can show; the rare others take the whole exact expansion.
void decimal_down_to(float a, int places, Decimal& dec) {
    const auto bits = std::bit_cast<std::uint32_t>(a);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    std::uint64_t m = bits & 0x7FFFFF;
    int e = -149;  // subnormal
    if (biased != 0) {
        m |= 0x800000;
        e = biased - 150;
    }
    dec.n = 0;
    dec.exp10 = 0;
    if (m == 0) return;
    if (places > 11) return exact_decimal(a, dec);
    std::uint64_t scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    std::uint64_t units = m * scale;  // below 2^24 10^11 < 2^61
    if (e < 0) {
        units = -e < 64 ? units >> -e : 0;
    } else {
        if (e >= 63 || units >= (std::uint64_t{1} << (63 - e))) return exact_decimal(a, dec);
        units <<= e;
    }
    if (units == 0) return;  // below 10^-places: shown as zero
    dec.n = static_cast<int>(std::to_chars(dec.digits, dec.digits + sizeof dec.digits, units).ptr - dec.digits);
    dec.exp10 = dec.n - places;
    while (dec.digits[dec.n - 1] == '0') --dec.n;
}

constexpr int kWidest = 100;  // positions of the widest field written

// The room of a composed field: the digits of the widest field, the point and a sign.
struct Composed {
    char bytes[2 * kWidest + 64];
    char* end() { return bytes + sizeof bytes; }
};

// A composed field right-aligned in w positions, or w asterisks when it does not fit.
std::size_t right_aligned(std::string_view composed, int w, char* field) {
    const auto width = static_cast<std::size_t>(w);
    if (composed.size() > width) return std::fill_n(field, width, '*'), width;
    std::fill_n(field, width - composed.size(), ' ');
    std::copy(composed.begin(), composed.end(), field + (width - composed.size()));
    return width;
}

constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                   1000000000, 10000000000, 100000000000, 1000000000000};

// "00" to "99": two digits from one division by 100.
constexpr std::array<char, 200> kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The last `count` decimal digits of n, leading zeros included, written to end just before `at`,
// and n left divided by 10^count (by constant divisions only); returns the first written.
char* digits_before(char* at, std::uint64_t& n, int count) {
    for (; count >= 2; count -= 2, n /= 100) {
        at -= 2;
        std::memcpy(at, &kPairs[2 * (n % 100)], 2);
    }
    if (count == 1) {
        *--at = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    return at;
}

// The common case of format_f, in integers: the value has at most 7 digits at d decimals, and
// its digits down to d + 1 decimals are exact in 64 bits (as decimal_down_to forms them). Then
// the last kept place is 10^-d, and the rounding looks at the one digit below it. The composed
// field, or an empty view for every other value.
std::string_view compose_short(float v, int d, Composed& out) {
    if (d < 0 || d > 10) return {};
    const auto bits = std::bit_cast<std::uint32_t>(v);
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    std::uint64_t m = bits & 0x7FFFFF;
    int e = -149;
    if (biased != 0) {
        m |= 0x800000;
        e = biased - 150;
    }
    std::uint64_t units = m * kTens[d + 1];
    if (e < 0) {
        units = -e < 64 ? units >> -e : 0;
    } else {
        if (e >= 63 || units >= (std::uint64_t{1} << (63 - e))) return {};
        units <<= e;
    }
    if (units / 10 >= 10000000) return {};
    const std::uint64_t r = units / 10 + (units % 10 >= 5 ? 1 : 0);
    // d decimals, the point, the integer digits (none below 1, but a single 0 when there are no
    // decimals either), a minus sign unless the rounded value is zero.
    std::uint64_t whole = r;
    char* at = digits_before(out.end(), whole, d);
    *--at = '.';
    if (whole > 0) {
        // The integer digits two at a time while two or more are left (at most 7 in all).
        for (; whole >= 10; whole /= 100) {
            at -= 2;
            std::memcpy(at, &kPairs[2 * (whole % 100)], 2);
        }
        if (whole > 0) *--at = static_cast<char>('0' + whole);
    } else if (d == 0) {
        *--at = '0';
    }
    if (std::signbit(v) && r != 0) *--at = '-';
    return std::string_view(at, static_cast<std::size_t>(out.end() - at));
}

// Fw.d of a finite v composed without the blanks before it, w and d at most kWidest; w
// asterisks when it does not fit.
std::string_view compose_f(float v, int w, int d, Composed& out) {
    const auto width = static_cast<std::size_t>(w);
    std::string_view composed = compose_short(v, d, out);
    if (composed.empty()) {
        Decimal dec;
        decimal_down_to(std::fabs(v), d + 1, dec);

        // The last kept position is 10^p: d decimals, but no more than 7 significant digits. The
        // rounded magnitude in units of 10^-d is the kept digits, one more when the first digit
        // cut off is 5 or more, then p + d zeros; a leading 0 makes room for the carry.
        const int p = std::max(-d, dec.exp10 - 7);
        const int kept = dec.exp10 - p;
        char scaled[2 * kWidest + 64];
        int len = 0;
        scaled[len++] = '0';
        for (int i = 0; i < kept; ++i) scaled[len++] = i < dec.n ? dec.digits[i] : '0';
        if (kept >= 0 && kept < dec.n && dec.digits[kept] >= '5') {
            int i = len;
            while (scaled[--i] == '9') scaled[i] = '0';
            ++scaled[i];
        }
        for (int i = 0; i < p + d; ++i) scaled[len++] = '0';
        int first = 0;
        while (first < len && scaled[first] == '0') ++first;
        const bool zero = first == len;
        const int significant = len - first;

        // Composed right to left as compose_short composes it.
        char* at = out.end();
        for (int i = 0; i < d; ++i) *--at = i < significant ? scaled[len - 1 - i] : '0';
        *--at = '.';
        if (significant > d) {
            for (int i = len - 1 - d; i >= first; --i) *--at = scaled[i];
        } else if (d == 0) {
            *--at = '0';
        }
        if (std::signbit(v) && !zero) *--at = '-';
        composed = std::string_view(at, static_cast<std::size_t>(out.end() - at));
    }
    if (composed.size() <= width) return composed;
    return std::string_view(out.bytes, static_cast<std::size_t>(std::fill_n(out.bytes, width, '*') - out.bytes));
}

bool composable(float v, int w, int d) { return std::isfinite(v) && w <= kWidest && d <= kWidest; }

}  // namespace

std::size_t format_f(float v, int w, int d, char* field) {
    const auto width = static_cast<std::size_t>(w);
    if (!composable(v, w, d)) return std::fill_n(field, width, '*'), width;
    Composed out;
    return right_aligned(compose_f(v, w, d, out), w, field);
}

std::string_view format_f_trimmed(float v, int w, int d, char* field) {
    const auto width = static_cast<std::size_t>(w);
    if (!composable(v, w, d)) return std::string_view(field, (std::fill_n(field, width, '*'), width));
    Composed out;
    const std::string_view composed = compose_f(v, w, d, out);
    return std::string_view(field, static_cast<std::size_t>(std::copy(composed.begin(), composed.end(), field) - field));
}

std::string format_f(float v, int w, int d) {
    if (w > kWidest || d > kWidest) return std::string(static_cast<std::size_t>(w), '*');
    char field[kWidest];
    return std::string(field, format_f(v, w, d, field));
}

namespace {

// %.df of a finite double whose rounded digits fit in 64 bits, in integers: v = m 2^e exactly, so
// v 10^d = m 10^d 2^e, which for d <= 12 fits in 128 bits (m < 2^53, 10^12 < 2^40). Shifted right
// by -e it is the digits down to 10^-d; the bits shifted out are compared with one half, the tie
// going to the even last digit, as the exact expansion rounds. An empty view for every other value.
std::string_view fixed_short(double v, int d, char (&buf)[32]) {
    if (d < 0 || d > 12) return {};
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0x7FF) return {};  // infinite or not a number
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    __extension__ typedef unsigned __int128 u128;
    const u128 scaled = static_cast<u128>(m) * kTens[d];
    u128 q;
    if (e >= 0) {
        if (e > 10) return {};  // m 10^d is below 2^93: shifted by at most 10 it fits
        q = scaled << e;
    } else if (-e >= 128) {
        q = 0;  // below 2^-11: nearer to 0 than to one unit of 10^-d
    } else {
        const int s = -e;
        q = scaled >> s;
        const u128 rest = scaled - (q << s), half = static_cast<u128>(1) << (s - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }
    if (q >> 64 != 0) return {};
    std::uint64_t n = static_cast<std::uint64_t>(q);
    char* const end = buf + sizeof buf;
    char* at = digits_before(end, n, d);
    if (d > 0) *--at = '.';
    do {
        *--at = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    if (bits >> 63 != 0) *--at = '-';
    return std::string_view(at, static_cast<std::size_t>(end - at));
}

}  // namespace

std::string format_fixed(double v, int d) {
    char small[32];
    if (const std::string_view s = fixed_short(v, d, small); !s.empty()) return std::string(s);
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("*");
}

void Item::append_to(std::string& record) const {
    switch (kind_) {
        case Kind::text: record += text_.bytes(); break;
        case Kind::blanks: record.append(static_cast<std::size_t>(n_), ' '); break;
        case Kind::real: record += format_f(f_.v, f_.w, f_.d); break;
        case Kind::wide_real: {
            const std::string n = format_fixed(d_.v, d_.d);
            if (n.size() > static_cast<std::size_t>(d_.w)) record.append(static_cast<std::size_t>(d_.w), '*');
            else record.append(static_cast<std::size_t>(d_.w) - n.size(), ' ') += n;
            break;
        }
        case Kind::typed: record.append(typed_->data(), typed_->size()); break;
    }
}

}  // namespace textio

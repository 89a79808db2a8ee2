// Fixed-point output Fw.d and the conversion of program texts to code page 932.
#include <iconv.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "textio/records.hpp"
#include "textio/stops.hpp"

namespace textio {

namespace {

// The exact decimal expansion of a float: a = 0.DIGITS x 10^exp10, DIGITS without trailing
// zeros, empty for zero. 120 significant digits hold every float exactly.
struct Decimal {
    std::string digits;
    int exp10 = 0;
};

Decimal exact_decimal(float a) {
    Decimal dec;
    if (a == 0) return dec;
    char buf[160];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(a),
                           std::chars_format::scientific, 120);
    std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));  // d.ddd...e+XX
    std::size_t e = s.find('e');
    dec.digits = std::string(1, s[0]) + std::string(s.substr(2, e - 2));
    dec.digits.erase(dec.digits.find_last_not_of('0') + 1);
    int exp = 0;
    std::from_chars(s.data() + e + (s[e + 1] == '+' ? 2 : 1), s.data() + s.size(), exp);
    dec.exp10 = exp + 1;
    return dec;
}

// Adds one to a string of decimal digits.
void increment(std::string& n) {
    for (auto i = n.size(); i-- > 0;) {
        if (n[i] != '9') {
            ++n[i];
            return;
        }
        n[i] = '0';
    }
    n.insert(n.begin(), '1');
}

}  // namespace

std::string format_f(float v, int w, int d) {
    const std::string stars(static_cast<std::size_t>(w), '*');
    if (!std::isfinite(v)) return stars;
    const Decimal dec = exact_decimal(std::fabs(v));

    // The last kept position is 10^p: d decimals, but no more than 7 significant digits.
    const int p = std::max(-d, dec.exp10 - 7);
    const int kept_digits = dec.exp10 - p;
    std::string kept;
    for (int i = 0; i < kept_digits; ++i)
        kept += i < static_cast<int>(dec.digits.size()) ? dec.digits[static_cast<std::size_t>(i)] : '0';
    const char first_cut = kept_digits >= 0 && kept_digits < static_cast<int>(dec.digits.size())
                               ? dec.digits[static_cast<std::size_t>(kept_digits)]
                               : '0';
    if (first_cut >= '5') increment(kept);

    // The rounded magnitude in units of 10^-d, then split at the decimal point.
    std::string scaled = kept + std::string(static_cast<std::size_t>(p + d), '0');
    scaled.erase(0, std::min(scaled.find_first_not_of('0'), scaled.size()));
    const bool zero = scaled.empty();
    if (scaled.size() < static_cast<std::size_t>(d)) scaled.insert(0, d - scaled.size(), '0');
    const std::string integer = scaled.substr(0, scaled.size() - static_cast<std::size_t>(d));
    const std::string fraction = scaled.substr(scaled.size() - static_cast<std::size_t>(d));

    std::string out;
    if (std::signbit(v) && !zero) out += '-';
    out += integer;
    if (integer.empty() && d == 0) out += '0';
    out += '.';
    out += fraction;
    if (out.size() > static_cast<std::size_t>(w)) return stars;
    return std::string(static_cast<std::size_t>(w) - out.size(), ' ') + out;
}

bool to_cp932(std::string_view utf8, std::string& out) {
    out.clear();
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        out = utf8;
        return true;
    }
    // The converter is a module of the C library (gconv), loaded when first needed; without it
    // no text can be shown, which is said in so many words.
    static const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw ProgramEnd{1, "orifice: the C library has no CP932 converter (its gconv modules are"
                            " not installed)\r\n"};
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string in(utf8);
    out.resize(in.size() * 2);
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size();
    std::size_t ol = out.size();
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    out.resize(static_cast<std::size_t>(op - out.data()));
    return ok;
}

std::string_view cp932(Text t) {
    const std::string_view u = t.utf8();
    if (std::all_of(u.begin(), u.end(), [](char c) { return (c & 0x80) == 0; })) return u;
    // Looked up by the text itself, without making a key string for every record.
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    static std::unordered_map<std::string, std::string, Hash, std::equal_to<>> converted;
    if (auto it = converted.find(u); it != converted.end()) return it->second;
    std::string bytes;
    if (!to_cp932(u, bytes))
        throw ProgramEnd{1, stop_report("F6422", "WRITE(CON)", "text has no CP932 form")};
    return converted.emplace(std::string(u), std::move(bytes)).first->second;
}

}  // namespace textio

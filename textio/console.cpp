// The conversions at the edge of a UTF-8 console.
#include "textio/console.hpp"

#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cwchar>

#include "textio/cp932.hpp"
#include "textio/stops.hpp"

namespace textio {

namespace {

// One converter per direction and thread, opened when it is first needed (a CP932 console needs
// none): a converter keeps its state while it converts, so threads do not share one.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw ProgramEnd{1, "\r\norifice: the C library has no CP932 converter (its gconv modules "
                                "are missing)\r\n"};
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t cd() const { return cd_; }

private:
    iconv_t cd_;
};

iconv_t to_utf8() {
    static thread_local const Converter c("UTF-8", "CP932");
    return c.cd();
}

iconv_t to_cp932() {
    static thread_local const Converter c("CP932", "UTF-8");
    return c.cd();
}

// Converts a whole text; false when some character has no form in the other encoding.
bool convert_all(iconv_t cd, std::string_view in, std::string& out) {
    out.clear();
    if (std::all_of(in.begin(), in.end(), [](char c) { return (c & 0x80) == 0; })) {
        out = in;
        return true;
    }
    out.resize(in.size() * 3 + 4);  // a half-width katakana byte takes three in UTF-8
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = out.data();
    std::size_t ol = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const bool ok = iconv(cd, &ip, &il, &op, &ol) != static_cast<std::size_t>(-1) && il == 0;
    out.resize(static_cast<std::size_t>(op - out.data()));
    return ok;
}

// Converts one character; false when it has no form in the other encoding.
bool convert(iconv_t cd, std::string_view in, std::string& out) {
    char buf[8];
    char* ip = const_cast<char*>(in.data());
    std::size_t il = in.size();
    char* op = buf;
    std::size_t ol = sizeof buf;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return false;
    out.append(buf, static_cast<std::size_t>(op - buf));
    return true;
}

// Display columns of a UTF-8 character by the widths of the C.UTF-8 locale, whatever the user's
// locale is (in the C locale wcwidth knows nothing beyond ASCII); 2 where that locale is missing.
int columns(std::string_view utf8) {
    static const locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (c_utf8 == static_cast<locale_t>(0)) return 2;
    const locale_t old = uselocale(c_utf8);
    wchar_t wc = 0;
    std::mbstate_t state{};
    const std::size_t n = std::mbrtowc(&wc, utf8.data(), utf8.size(), &state);
    const int w = n == utf8.size() ? wcwidth(wc) : 2;
    uselocale(old);
    return w;
}

// Length of the valid UTF-8 character at the start of s, or of its invalid start (at least 1)
// with valid = false.
std::size_t utf8_length(std::string_view s, bool& valid) {
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                  : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    valid = n != 0;
    if (n <= 1) return 1;
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
        // The second byte excludes overlong forms, surrogates and code points beyond U+10FFFF.
        const unsigned char low = k > 1 ? 0x80 : c == 0xE0 ? 0xA0 : c == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = k > 1 ? 0xBF : c == 0xED ? 0x9F : c == 0xF4 ? 0x8F : 0xBF;
        if (t < low || t > high) {
            valid = false;
            return k;
        }
    }
    return n;
}

}  // namespace

std::string screen_utf8(std::string_view bytes) {
    const iconv_t cd = to_utf8();
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (cp932::lead_byte(c) && i + 1 < bytes.size() &&
                   cp932::trail_byte(static_cast<unsigned char>(bytes[i + 1]))) {
            const std::size_t at = out.size();
            if (!convert(cd, bytes.substr(i, 2), out)) out += "??";
            else if (columns(std::string_view(out).substr(at)) == 1) out += ' ';
            i += 2;
        } else {
            if (!convert(cd, bytes.substr(i, 1), out)) out += '?';  // half-width katakana convert
            ++i;
        }
    }
    return out;
}

std::string typed_cp932(std::string_view utf8) {
    const iconv_t cd = to_cp932();
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        bool valid = false;
        const std::size_t n = utf8_length(utf8.substr(i), valid);
        if (valid && n == 1) out += utf8[i];
        else if (!valid || !convert(cd, utf8.substr(i, n), out)) out += '?';
        i += n;
    }
    return out;
}

bool utf8_to_cp932(std::string_view utf8, std::string& out) { return convert_all(to_cp932(), utf8, out); }

bool cp932_to_utf8(std::string_view cp932, std::string& out) { return convert_all(to_utf8(), cp932, out); }

bool valid_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        bool valid = false;
        i += utf8_length(bytes.substr(i), valid);
        if (!valid) return false;
    }
    return true;
}

bool valid_cp932(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
        if (!cp932::lead_byte(c) || i + 1 == bytes.size() ||
            !cp932::trail_byte(static_cast<unsigned char>(bytes[i + 1])))
            return false;
        ++i;
    }
    return true;
}

namespace {

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::size_t utf16_to_utf8(std::string_view in, bool big_endian, bool last, std::string& out) {
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
        return big_endian ? (a << 8 | b) : (b << 8 | a);
    };
    constexpr char32_t replacement = 0xFFFD;
    std::size_t i = 0;
    while (i + 2 <= in.size()) {
        const char32_t u = unit(i);
        if (u < 0xD800 || u > 0xDFFF) {
            append_utf8(u, out);
            i += 2;
        } else if (u >= 0xDC00) {  // a low surrogate alone
            append_utf8(replacement, out);
            i += 2;
        } else if (i + 4 <= in.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
                i += 4;
            } else {
                append_utf8(replacement, out);
                i += 2;
            }
        } else if (last) {
            append_utf8(replacement, out);
            i += 2;
        } else {
            return i;  // the low surrogate may come with the next bytes
        }
    }
    if (last && i < in.size()) {
        append_utf8(replacement, out);
        i = in.size();
    }
    return i;
}

}  // namespace textio

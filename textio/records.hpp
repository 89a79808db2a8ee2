#pragma once
// The items of a record layout and the number format. Program texts are UTF-8 in the source and
// CP932 bytes in the program, converted when it is compiled; texts the user typed are bytes and
// are written as they stand.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/cp932.hpp"

namespace textio {

// Marks a program text that does not compile: a character with no row in textio/cp932.hpp, or
// bytes that are not UTF-8. Deliberately not constexpr.
void text_has_no_cp932_form();

// A text of the program: a string literal, UTF-8 in the source, converted to its CP932 bytes
// when the program is compiled.
class Text {
public:
    static constexpr std::size_t kCapacity = 80;  // bytes; the longest text line is 46

    constexpr Text() = default;  // the empty text
    template <std::size_t N>
    consteval Text(const char (&utf8)[N]) {
        append(utf8);
    }
    // The two texts one after the other.
    template <std::size_t N, std::size_t M>
    consteval Text(const char (&first)[N], const char (&second)[M]) {
        append(first);
        append(second);
    }
    constexpr std::string_view bytes() const { return {bytes_.data(), size_}; }

private:
    template <std::size_t N>
    consteval void append(const char (&utf8)[N]) {
        for (std::size_t i = 0; i + 1 < N;) {
            const auto lead = static_cast<unsigned char>(utf8[i]);
            const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 0;
            if (length == 0 || i + length >= N) text_has_no_cp932_form();
            char32_t u = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
            for (std::size_t k = 1; k < length; ++k) u = (u << 6) | (utf8[i + k] & 0x3F);
            i += length;
            const std::uint16_t code = cp932::code_of(u);
            if (code == 0 && u != 0) text_has_no_cp932_form();
            if (code > 0xFF) push(static_cast<char>(code >> 8));
            push(static_cast<char>(code & 0xFF));
        }
    }
    consteval void push(char c) {
        if (size_ == kCapacity) text_has_no_cp932_form();
        bytes_[size_++] = c;
    }
    std::array<char, kCapacity> bytes_{};
    std::size_t size_ = 0;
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

struct D {  // a double right-aligned in w positions with d decimals, as printf's %w.df writes it
    int w;
    int d;
    double v;
};

// One item of a record layout: a program text, nX, Fw.d, a double or a typed 20-byte text.
class Item {
public:
    template <std::size_t N>
    consteval Item(const char (&utf8)[N]) : kind_(Kind::text), text_(utf8) {}
    constexpr Item(const Text& t) : kind_(Kind::text), text_(t) {}
    constexpr Item(X x) : kind_(Kind::blanks), n_(x.n) {}
    constexpr Item(F f) : kind_(Kind::real), f_(f) {}
    constexpr Item(D d) : kind_(Kind::wide_real), d_(d) {}
    constexpr Item(const Text20& t) : kind_(Kind::typed), typed_(&t) {}
    // Appends the item's bytes to a record.
    void append_to(std::string& record) const;

private:
    enum class Kind { text, blanks, real, wide_real, typed };
    Kind kind_;
    Text text_;
    int n_ = 0;
    F f_{0, 0, 0};
    D d_{0, 0, 0};
    const Text20* typed_ = nullptr;
};

// Fixed-point output Fw.d: the exact decimal value of v rounded half up at the first digit cut
// off, to d decimals but at most 7 significant digits (later positions written as 0); no leading
// zero; w asterisks when the result does not fit.
std::string format_f(float v, int w, int d);
// The same into `field`, which holds w bytes (w at most 100); returns w.
std::size_t format_f(float v, int w, int d, char* field);
// The same without the blanks before it, into `field`, which holds w bytes; the bytes written.
std::string_view format_f_trimmed(float v, int w, int d, char* field);

// A double as printf's %.df writes it, correctly rounded, with a leading zero below 1, whatever
// the locale: the one form of the numbers of the ISO 5167-2:2003 result.
std::string format_fixed(double v, int d);

}  // namespace textio

#pragma once
// Conversions between the CP932 bytes in which the program holds every text and UTF-8. A console
// that speaks UTF-8 gets its screens converted as they are written and its typed answers as they
// are read; a batch file in UTF-8 gets its texts converted both ways, and one in UTF-16 is read
// as UTF-8. All of it here and nowhere else, by the C library's iconv converter "CP932", opened
// when it is first needed (UTF-16 needs no table).

#include <cstddef>
#include <string>
#include <string_view>

namespace textio {

// The encoding of a console: what its screen shows and what its answers are typed in.
enum class ConsoleEncoding { cp932, utf8 };

// CP932 screen bytes as UTF-8 for a terminal. A double-byte character that shows one column wide
// in UTF-8 (γ, κ, ―, ...) is followed by a blank, so that every record keeps the columns of its
// CP932 bytes; half-width katakana stay one column; control bytes pass unchanged; a byte that
// does not convert becomes one "?", so that an unconvertible pair keeps its two columns.
std::string screen_utf8(std::string_view cp932);

// A typed UTF-8 line as CP932: "?" for a character with no CP932 form or an invalid sequence.
std::string typed_cp932(std::string_view utf8);

// A UTF-8 text as CP932, and CP932 bytes as UTF-8 (without the screen's filler blanks); false
// when some character has no form in the other encoding, `out` then incomplete.
bool utf8_to_cp932(std::string_view utf8, std::string& out);
bool cp932_to_utf8(std::string_view cp932, std::string& out);

// Strict UTF-8: shortest forms only, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF, no
// sequence cut short.
bool valid_utf8(std::string_view bytes);
// Code page 932: single bytes 0x00-0x7F and the half-width katakana 0xA1-0xDF; lead bytes
// 0x81-0x9F and 0xE0-0xFC (textio/cp932.hpp), each followed by a trail byte 0x40-0x7E or 0x80-0xFC.
bool valid_cp932(std::string_view bytes);

// UTF-16 code units, as a spreadsheet saves "Unicode text", appended to `out` as UTF-8; computed
// here from the code points, without iconv. Decodes the whole units of `in` and returns the bytes
// used: an odd last byte, or a high surrogate whose low one may follow, is left for the next
// call unless `last`, when it becomes U+FFFD. An unpaired surrogate becomes U+FFFD.
std::size_t utf16_to_utf8(std::string_view in, bool big_endian, bool last, std::string& out);

}  // namespace textio

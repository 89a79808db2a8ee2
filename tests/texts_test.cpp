// The program's texts are converted to CP932 when it is compiled, by the rows of
// textio/cp932.hpp: every row must be what the C library's converter makes of its character.
#include <iconv.h>

#include "textio/records.hpp"
#include "tests/support.hpp"

namespace {

std::string utf8_of(char32_t u) {
    std::string s;
    if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
    } else {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (u & 0x3F));
    return s;
}

TEST(ProgramTexts, EveryRowIsTheConvertersCode) {
    for (const textio::cp932::Row& row : textio::cp932::kRows) {
        const std::string bytes = test::sjis(utf8_of(row.u));
        ASSERT_EQ(bytes.size(), 2u) << utf8_of(row.u);
        EXPECT_EQ((static_cast<unsigned char>(bytes[0]) << 8) | static_cast<unsigned char>(bytes[1]),
                  row.code)
            << utf8_of(row.u);
    }
}

TEST(ProgramTexts, TextsAreTheirCp932Bytes) {
    struct Case {
        textio::Text text;
        const char* utf8;
    };
    const Case cases[] = {
        {"ASCII stays", "ASCII stays"},
        {"｢オリフィスの絞り径」", "｢オリフィスの絞り径」"},  // half-width and full-width brackets
        {"ﾚｲﾉﾙｽﾞ･ｽｳ", "ﾚｲﾉﾙｽﾞ･ｽｳ"},                      // half-width katakana, one byte each
        {"デ―タ φ(%)", "デ―タ φ(%)"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.text.bytes()), test::sjis(c.utf8)) << c.utf8;
    EXPECT_EQ(textio::Text("ﾚｲﾉﾙｽﾞ･ｽｳ").bytes().size(), 9u);
}

}  // namespace

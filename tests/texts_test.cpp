// Every text of the program has a CP932 form, and that form reads back as the same text.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support.hpp"

namespace {

// The string literals holding non-ASCII characters in the program's own sources.
std::vector<std::string> program_texts() {
    std::vector<std::string> texts;
    const std::regex literal(R"re("((?:[^"\\\n]|\\.)*)")re");
    for (const char* folder : {"textio", "dialogue", "calc", "materials", "checks"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(ORIFICE_SOURCE_DIR) / folder)) {
            std::ifstream f(entry.path(), std::ios::binary);
            std::stringstream source;
            source << f.rdbuf();
            const std::string s = source.str();
            for (std::sregex_iterator it(s.begin(), s.end(), literal), end; it != end; ++it) {
                const std::string text = (*it)[1];
                for (unsigned char c : text)
                    if (c >= 0x80) {
                        texts.push_back(text);
                        break;
                    }
            }
        }
    }
    return texts;
}

TEST(ProgramTexts, EveryTextConvertsToCp932WithoutLoss) {
    const std::vector<std::string> texts = program_texts();
    ASSERT_FALSE(texts.empty());
    for (const std::string& t : texts) {
        std::string bytes;
        ASSERT_TRUE(textio::to_cp932(t, bytes)) << t;
        EXPECT_EQ(test::utf8(bytes), t) << "round trip of " << t;
    }
}

}  // namespace

// Whole sessions of the built program against the bytes of an independent implementation of the
// same behaviour (tests/golden-sessions/README.md): standard output, standard error, the exit
// status and the printer file, byte for byte.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support.hpp"

namespace {

namespace fs = std::filesystem;

TEST(GoldenSessions, EverySessionGivesTheExpectedBytes) {
    const fs::path root = fs::path(ORIFICE_SOURCE_DIR) / "tests" / "golden-sessions";
    std::ifstream index(root / "index.tsv");
    ASSERT_TRUE(index.is_open()) << root;
    std::string line;
    std::getline(index, line);  // the header
    int sessions = 0;
    while (std::getline(index, line)) {
        const std::string number = line.substr(0, line.find('\t'));
        const fs::path dir = root / number;
        SCOPED_TRACE("session " + line);
        const test::Outcome o = test::run_program(test::read_file(dir / "in"));
        EXPECT_TRUE(o.out == test::read_file(dir / "out")) << "standard output differs";
        EXPECT_EQ(o.err, test::read_file(dir / "err"));
        EXPECT_EQ(o.status, std::stoi(test::read_file(dir / "status")));
        if (fs::exists(dir / "prn")) {
            EXPECT_TRUE(o.prn_exists);
            EXPECT_TRUE(o.prn == test::read_file(dir / "prn")) << "PRN differs";
        } else {
            EXPECT_FALSE(o.prn_exists);
        }
        ++sessions;
    }
    EXPECT_GT(sessions, 0) << "the index lists no session";
}

}  // namespace

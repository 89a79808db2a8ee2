// Whole sessions of the built program against expected bytes: standard output, standard error,
// the exit status and the printer file, byte for byte. The golden sessions come from an
// independent implementation of the same behaviour (tests/golden-sessions/README.md); the
// regression sessions show rounding points that the golden ones leave open
// (tests/regression-sessions/README.md).
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support.hpp"

namespace {

namespace fs = std::filesystem;

// Runs every session that the index.tsv of `folder` (under tests/) lists.
void every_session_gives_the_expected_bytes(const char* folder) {
    const fs::path root = fs::path(ORIFICE_SOURCE_DIR) / "tests" / folder;
    std::ifstream index(root / "index.tsv");
    ASSERT_TRUE(index.is_open()) << root;
    std::string line;
    std::getline(index, line);  // the header
    int sessions = 0;
    while (std::getline(index, line)) {
        const std::string number = line.substr(0, line.find('\t'));
        const fs::path dir = root / number;
        SCOPED_TRACE(std::string(folder) + " session " + line);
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

TEST(GoldenSessions, EverySessionGivesTheExpectedBytes) {
    every_session_gives_the_expected_bytes("golden-sessions");
}

TEST(RegressionSessions, EverySessionGivesTheExpectedBytes) {
    every_session_gives_the_expected_bytes("regression-sessions");
}

}  // namespace

// The fuzzers' inputs kept in the repository, run in-process on the dialogue: the seed sessions
// end as they were written to end, and every input that once broke the program (fuzz/regressions)
// now ends in order.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogue/dialogue.hpp"
#include "tests/support.hpp"

namespace {

namespace fs = std::filesystem;

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// An orderly end: STOP with its message and no report, or a report; the open lines are ended
// (after a failed read the screen's line is open).
void expect_orderly_end(const test::Outcome& o) {
    EXPECT_TRUE(o.status == 0 || o.status == 1 || o.status == 129 || o.status == 131 ||
                o.status == 132)
        << o.status;
    if (o.status == 0) {
        EXPECT_EQ(o.err, "");
        EXPECT_TRUE(ends_with(o.out, "Stop - Program terminated.\r\n"));
    } else {
        EXPECT_EQ(o.err.rfind("\r\nrun-time error ", 0), 0u) << o.err;
        EXPECT_TRUE(ends_with(o.err, "\r\n")) << o.err;
    }
    if (o.err.find(": READ(CON)\r\n") != std::string::npos) {
        EXPECT_TRUE(ends_with(o.out, "\r\n"));
    }
    EXPECT_TRUE(o.prn.empty() || ends_with(o.prn, "\r\n"));
}

TEST(FuzzInputs, SeedSessionsEndAsWritten) {
    const fs::path dir = fs::path(ORIFICE_SOURCE_DIR) / "fuzz" / "corpus" / "dialogue";
    struct Seed {
        const char* file;
        int status;
        const char* err;
        bool printed;
    };
    const Seed seeds[] = {
        {"dry-corner-console.txt", 0, "", false},
        {"wet-dd2-then-vena.txt", 0, "", false},
        {"flange-amend-every-item.txt", 0, "", false},
        {"printer-two-reports.txt", 0, "", true},
        {"garbage-answers.txt", 1, "\r\nrun-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n",
         false},
    };
    for (const Seed& s : seeds) {
        SCOPED_TRACE(s.file);
        ASSERT_TRUE(fs::exists(dir / s.file));
        test::InProcess options;
        const auto o = test::run_in_process(test::read_file(dir / s.file), [](textio::Io& io) { dialogue::program(io, {}); }, &options);
        expect_orderly_end(o);
        EXPECT_EQ(o.status, s.status);
        EXPECT_EQ(o.err, s.err);
        EXPECT_EQ(o.prn_exists, s.printed);
    }
}

TEST(FuzzInputs, InputsThatOnceFailedEndInOrder) {
    const fs::path dir = fs::path(ORIFICE_SOURCE_DIR) / "fuzz" / "regressions";
    ASSERT_TRUE(fs::exists(dir));
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        expect_orderly_end(test::run_in_process(test::read_file(entry.path()), [](textio::Io& io) { dialogue::program(io, {}); }));
    }
}

}  // namespace

// The fuzzers' inputs kept in the repository, run in-process on the dialogue: the seed sessions
// end as they were written to end, and every input that once broke the program (fuzz/regressions)
// now ends in order.
#include <filesystem>
#include <fstream>

#include "fuzz/common.hpp"
#include "tests/support.hpp"

namespace {

namespace fs = std::filesystem;

// The dialogue run as the fuzz targets run it, on the bytes of a file.
fuzz::Run run_file(const fs::path& file) {
    const std::string bytes = test::read_file(file);
    fuzz::Keys keyboard(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return fuzz::run_dialogue(keyboard);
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
        const fuzz::Run r = run_file(dir / s.file);
        EXPECT_EQ(fuzz::broken_end(r), nullptr);
        EXPECT_EQ(r.status, s.status);
        EXPECT_EQ(r.err, s.err);
        EXPECT_EQ(!r.prn.empty(), s.printed);
    }
}

TEST(FuzzInputs, InputsThatOnceFailedEndInOrder) {
    const fs::path dir = fs::path(ORIFICE_SOURCE_DIR) / "fuzz" / "regressions";
    ASSERT_TRUE(fs::exists(dir));
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(fuzz::broken_end(run_file(entry.path())), nullptr);
    }
}

}  // namespace

// The README's first session is run as it stands there: its answers file, and the report it
// shows and the ISO 5167-2:2003 block and its uncertainty line that docs/rating.md shows for it,
// are compared with what the program makes of them.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/support.hpp"

namespace {

// The lines of the indented block that follows the line holding `marker` in a manual page, without
// their four blanks; the empty lines inside it kept, those around it dropped.
std::vector<std::string> block_after(const std::string& page, const std::string& marker) {
    std::istringstream in(page.substr(page.find(marker)));
    std::string line;
    std::getline(in, line);  // the marker
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        if (!line.empty() && line.rfind("    ", 0) != 0) break;
        lines.push_back(line.empty() ? line : line.substr(4));
    }
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// Text as lines, trailing blanks and the carriage returns, form feeds and BS SP CR of the
// printer removed, empty lines around dropped.
std::vector<std::string> text_lines(std::string s) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) {
        for (const std::string cut : {"\f\b \r", "\r"})
            for (std::size_t at; (at = line.find(cut)) != std::string::npos;) line.erase(at, cut.size());
        line.erase(line.find_last_not_of(' ') + 1);
        lines.push_back(line);
    }
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

TEST(Readme, TheFirstSessionGivesTheReportAndTheBlockShownThere) {
    const std::string readme = test::read_file(ORIFICE_SOURCE_DIR "/README.md");
    const std::string rating = test::read_file(ORIFICE_SOURCE_DIR "/docs/rating.md");
    const std::vector<std::string> answers = block_after(readme, "<!-- answers.txt");
    ASSERT_GT(answers.size(), 20u);
    const test::Outcome o = test::run_program(test::joined(answers));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(test::joined(text_lines(test::utf8(o.prn))), test::joined(block_after(readme, "<!-- PRN of answers.txt")));

    // docs/rating.md's answers file for --iso2003 runs as printed, to the same report: the block
    // on its screen, and with --uncertainty the line that follows it.
    const std::vector<std::string> answers_2003 = block_after(rating, "<!-- answers-2003.txt");
    const auto block_of = [&](std::vector<std::string> args) {
        test::Spawn iso;
        iso.args = std::move(args);
        const test::Outcome run = test::run_program(test::joined(answers_2003), iso);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.prn, o.prn);
        const std::string screen = test::utf8(run.out);
        const std::size_t from = screen.find("\x1b[2J\r\n      *** ISO 5167-2:2003");
        if (from == std::string::npos) return std::string("no screen of its own");
        return test::joined(text_lines(screen.substr(from + 4, screen.find("\r\n\r\n", from) - from - 4)));
    };
    const std::string block = test::joined(block_after(rating, "<!-- the ISO 5167-2:2003 block"));
    EXPECT_EQ(block_of({"--iso2003"}), block);
    EXPECT_EQ(block_of({"--iso2003", "--uncertainty"}),
              block + test::joined(block_after(rating, "<!-- the uncertainty line")));
}

// docs/batch.md's batch-then-PDF line, run by the shell as printed in a directory holding its
// tags.csv: the refused FT-102 makes the batch exit 1, and the PDF of FT-101's page is made.
TEST(Readme, TheBatchThenPdfLineMakesThePdfWhenARowIsRefused) {
    if (!ORIFICE_PDF_OUTPUT) GTEST_SKIP() << "this build has no PDF output (cairo, pango): skipped";
    const std::string batch = test::read_file(ORIFICE_SOURCE_DIR "/docs/batch.md");
    const std::vector<std::string> line = block_after(batch, "<!-- batch then PDF");
    ASSERT_EQ(line.size(), 1u);
    std::string command = line[0];
    for (std::size_t at; (at = command.find("./orifice ")) != std::string::npos;)
        command.replace(at, 9, ORIFICE_BINARY);
    char templ[] = "/tmp/orifice-readme-XXXXXX";
    const std::string dir = mkdtemp(templ);
    {
        std::ofstream tags(dir + "/tags.csv");
        tags << test::joined(block_after(batch, "<!-- tags.csv"));
    }
    EXPECT_EQ(std::system(("cd " + dir + " && { " + command + " ; } 2>/dev/null").c_str()), 0);
    const std::string pdf = test::read_file(dir + "/tags.pdf");
    EXPECT_TRUE(pdf.starts_with("%PDF")) << command;
    EXPECT_NE(test::read_file(dir + "/results.csv").find("FT-102,"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// The batch example of docs/rating.md: its file run, each record shown from the DP column on
// after its TAGNO, as the page leaves the columns before DP out.
TEST(Readme, TheInstalledPlatesGiveTheResultsShownThere) {
    const std::string rating = test::read_file(ORIFICE_SOURCE_DIR "/docs/rating.md");
    test::Spawn s;
    s.args = {"--batch", "-"};
    const test::Outcome o = test::run_program(test::joined(block_after(rating, "<!-- plates.csv")), s);
    EXPECT_EQ(o.status, 0) << o.err;
    std::vector<std::string> shown;
    std::istringstream in(o.out);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t dp = 0;
        for (int k = 0; k < 18; ++k) dp = line.find(',', dp) + 1;
        shown.push_back(line.substr(0, line.find(',')) + ",..." + line.substr(dp - 1));
    }
    EXPECT_EQ(test::joined(shown), test::joined(block_after(rating, "<!-- the results of plates.csv")));
}

}  // namespace

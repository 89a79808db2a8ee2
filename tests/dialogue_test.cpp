// The dialogue driver end to end: the built program on a scripted console, exact bytes of
// standard output and error, the exit status and the printer file.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

using test::run_program;
using test::SameBytes;

namespace {

const std::string kBanner =
    "\x1b[2J"
    "\r\n\r\n*************************************"
    "\r\n*                                   *"
    "\r\n*   ｢オリフィスの絞り径」の計算     *"
    "\r\n*   （乾燥・湿りガス）(Ver. 4.61)   *"
    "\r\n*   Orifice bore for gas flow       *"
    "\r\n*   ISO 5167-1 and vena contracta   *"
    "\r\n*                                   *"
    "\r\n*************************************";

const std::string kQuestion =
    "\r\n計算結果は、プリンターに印字しますか？"
    "\r\n1...印字する　　2...印字しない。: ";

const std::string kEndOfFile = "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";

// Answers from the print question to the differential pressure: the dry-gas worked example with
// corner taps.
std::string session(const std::string& print) {
    return test::worked_example_text({print, "TAG-1", "JOB-2", "AIR"});
}

TEST(Driver, BannerAndPrintQuestionWithRefusedAnswers) {
    // 0, 3, -1 and an empty line repeat the question silently; a letter gets the message first.
    const auto o = run_program("0\n3\n-1\n\nx\n");
    const std::string repeat = kQuestion;  // the line was closed by the successful read
    EXPECT_TRUE(SameBytes(o.out, kBanner + "\r\n" + kQuestion + repeat + repeat + repeat + repeat +
                                     "\r\n入力エラーです\r\n" + kQuestion + "\r\n"));
    EXPECT_EQ(o.err, kEndOfFile) << "the end of input ends the program: no endless loop";
    EXPECT_EQ(o.status, 1);
    EXPECT_FALSE(o.prn_exists);
}

TEST(Driver, IdentificationTextsAreReadAfterTheQuestion) {
    const auto o = run_program("2\nTAG\n");
    EXPECT_TRUE(SameBytes(o.out, kBanner + "\r\n" + kQuestion + "\r\nTAG No.(半角20字まで): " +
                                     "\r\n製　番 (半角20字まで): \r\n"));
    EXPECT_EQ(o.err, kEndOfFile);
}

const std::string kNextMenu =
    "\x1b[2J\r\n\r\n******************************"
    "\r\n*    つぎの処理のメニュー    *"
    "\r\n* ************************** *"
    "\r\n*    1･･･処理を継続する。    *"
    "\r\n*    2･･･つぎの計算をする。  *"
    "\r\n*    3･･･再計算をする。      *"
    "\r\n******************************"
    "\r\n";
const std::string kNextPrompt = "\r\n番号(1 ･･･ 3)を選んで下さい。: ";
const std::string kNextAgain = kNextPrompt.substr(2);  // after a read the line is closed

const std::string kFinalMenu =
    "\x1b[2J\r\n\r\n*******************************"
    "\r\n*                             *"
    "\r\n*  1･･･再計算( デ―タ入力 )   *"
    "\r\n*  2･･･つぎの計算をする       *"
    "\r\n*  3･･･終　　了               *"
    "\r\n*                             *"
    "\r\n*******************************"
    "\r\n";
const std::string kFinalPrompt = "\r\n番号( 1 ･･･ 3 )を選んで下さい。: ";
const std::string kFinalAgain = kFinalPrompt.substr(2);

const std::string kPause = "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
const std::string kStop = "Stop - Program terminated.\r\n";

// The part of the output from the first clear screen after `from` on.
std::string tail_from(const std::string& out, const std::string& from) {
    const std::size_t at = out.rfind(test::sjis(from));
    return at == std::string::npos ? std::string() : out.substr(at);
}

TEST(Driver, MenusRepeatOnlyTheirPromptAndStopEndsWithStatusZero) {
    // check-screen pause, next menu 4 then 1, report pause, final menu 4 then 3.
    const auto o = run_program(session("2") + "\n4\n1\n\n0\n4\n3\n");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "");
    const std::string out = test::utf8(o.out);
    EXPECT_NE(out.find(test::utf8(test::sjis(kNextMenu + kNextPrompt + kNextAgain + "\x1b[2J"))),
              std::string::npos);
    EXPECT_TRUE(SameBytes(tail_from(o.out, kFinalMenu),
                          kFinalMenu + kFinalPrompt + kFinalAgain + kFinalAgain + kStop));
    EXPECT_FALSE(o.prn_exists);
}

TEST(Driver, ALetterAtAMenuEndsWithTheConversionReport) {
    const auto o = run_program(session("2") + "\nx\n");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\r\nrun-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n");
    EXPECT_TRUE(SameBytes(tail_from(o.out, kNextMenu), kNextMenu + kNextPrompt + "\r\n"));
}

TEST(Driver, NextCalculationStartsAgainAtTheBanner) {
    const auto o = run_program(session("2") + "\n2\n");
    EXPECT_TRUE(SameBytes(tail_from(o.out, kNextMenu),
                          kNextMenu + kNextPrompt + kBanner + "\r\n" + kQuestion + "\r\n"));
    EXPECT_EQ(o.err, kEndOfFile);
}

TEST(Driver, PrintingConnectsPrnAsksForPaperAndAppendsEveryReport) {
    // Two reports in one run (recalculation in between), then a second run: PRN keeps them all.
    const std::string answers = session("1") + "\n1\n\n1\n2\n2500\n\n1\n\n3\n";
    std::string first_prn;
    const auto o = run_program(answers, {.prepare = [](const std::string& dir) {
        std::ofstream(dir + "/PRN", std::ios::binary) << "earlier\r\n";
    }});
    EXPECT_EQ(o.status, 0);
    ASSERT_TRUE(o.prn_exists);
    ASSERT_EQ(o.prn.rfind("earlier\r\n", 0), 0u);
    // The first report's '0' record finds no open line; the second follows the open new-page
    // record; at the end the open line gets CR LF.
    const std::string reports = o.prn.substr(9);
    const std::string page_end = "\r\n\f\b \r";
    const std::size_t first_end = reports.find(page_end) + page_end.size();
    const std::string body = reports.substr(2, first_end - 2);
    EXPECT_EQ(reports, "\r\n" + body + "\r\n\r\n" + body + "\r\n");
    EXPECT_NE(body.find(test::sjis("*   「オリフィスの絞り径」の計算    *")), std::string::npos);
    const std::string paper = "\r\n用紙をセットしてください: \r\n" + kPause + " \x1b[2J\r\n" + kFinalMenu;
    EXPECT_NE(test::utf8(o.out).find(paper), std::string::npos)
        << "paper prompt, PAUSE, then the report's clear screen sent whole";
}

TEST(Driver, APauseReplyRunsAsACommand) {
    const auto o = run_program(session("2") + "echo command-ran\n3\n");
    EXPECT_NE(o.out.find(kPause + "command-ran\n"), std::string::npos);
}

TEST(Driver, APrnFullAtItsReportEndsWithTheOutputReport) {
    const auto full = run_program(session("1") + "\n1\n\n3\n", {.prepare = [](const std::string& d) {
        symlink("/dev/full", (d + "/PRN").c_str());
    }});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err,
              "\r\nrun-time error F6422: WRITE(PRN)\r\n- cannot write: No space left on device\r\n");
}

// A golden session, its four files.
struct Golden {
    std::string in, out, err, prn;
};
Golden golden(const std::string& number) {
    const std::string dir = std::string(ORIFICE_SOURCE_DIR) + "/tests/golden-sessions/" + number + "/";
    return {test::read_file(dir + "in"), test::read_file(dir + "out"), test::read_file(dir + "err"),
            test::read_file(dir + "prn")};
}

// The program as the user nobody: the tests may run as root, whom no file mode stops.
void as_nobody() {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(127);
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Driver, APrnThatCannotBeOpenedIsFoundAtThePrintQuestion) {
    // Golden session 0009 shows its report (2 at the print question); here 1 comes first.
    const Golden shown = golden("0009");
    const std::string question = test::sjis(kQuestion);
    ASSERT_EQ(shown.in.substr(0, 2), "2\n");
    struct Case {
        const char* prn;
        std::function<void(const std::string&)> prepare;
        std::function<void()> in_child;
        std::string reason;
        std::optional<std::string> prn_after;  // nullopt: no regular PRN
    };
    const Case cases[] = {
        {"a directory", [](const std::string& d) { mkdir((d + "/PRN").c_str(), 0755); }, nullptr,
         "Is a directory", std::nullopt},
        {"missing, in a read-only directory", [](const std::string& d) { chmod(d.c_str(), 0555); },
         as_nobody, "Permission denied", std::nullopt},
        {"a read-only file",
         [](const std::string& d) {
             write_file(d + "/PRN", "earlier\r\n");
             chmod((d + "/PRN").c_str(), 0444);
             chmod(d.c_str(), 0755);
         },
         as_nobody, "Permission denied", "earlier\r\n"},
        {"a link into a directory that does not exist",
         [](const std::string& d) { symlink("no-such-dir/PRN", (d + "/PRN").c_str()); }, nullptr,
         "No such file or directory", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prn);
        const auto o = run_program("1\n" + shown.in, {.prepare = c.prepare, .in_child = c.in_child});
        std::string expected = shown.out;
        const std::size_t at = expected.find(question) + question.size();
        expected.insert(at, "PRN cannot be opened: " + c.reason + "\r\n" + question);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, shown.err);
        EXPECT_TRUE(o.out == expected) << test::utf8(o.out.substr(0, 800));
        EXPECT_EQ(o.prn_exists, c.prn_after.has_value());
        if (c.prn_after) {
            EXPECT_EQ(o.prn, *c.prn_after);
        }
    }

    // A PRN that can be opened: golden session 0011 prints, its bytes as ever, after what PRN held.
    const Golden printed = golden("0011");
    const auto o = run_program(printed.in, {.prepare = [](const std::string& d) {
        write_file(d + "/PRN", "earlier\r\n");
    }});
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.out == printed.out);
    EXPECT_EQ(o.err, printed.err);
    EXPECT_TRUE(o.prn == "earlier\r\n" + printed.prn);
}

// A UTF-8 stream of answers that an editor began with a byte order mark reads as without it.
// The screen is golden session 0009's in UTF-8, where each character that shows one column wide
// there (its Greek letters and the bar) is followed by a blank that keeps the CP932 columns.
TEST(Driver, AByteOrderMarkBeforeUtf8AnswersIsSkipped) {
    const Golden shown = golden("0009");
    std::string expected = test::utf8(shown.out);
    for (const std::string narrow : {"γ", "κ", "ν", "φ", "―"})
        for (std::size_t at = 0; (at = expected.find(narrow, at)) != std::string::npos; at += narrow.size() + 1)
            expected.insert(at + narrow.size(), " ");
    const auto o = run_program("\xEF\xBB\xBF" + shown.in, {.args = {"--encoding=utf-8"}});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, shown.err);
    EXPECT_TRUE(o.out == expected) << o.out.substr(0, 800);
}

TEST(Driver, AConsoleThatCannotBeWrittenEndsWithStatusOne) {
    const auto o = run_program(session("2") + "\n1\n\n3\n", {.stdout_to_dev_full = true});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err,
              "\r\nrun-time error F6422: WRITE(CON)\r\n- cannot write: No space left on device\r\n");
}

}  // namespace

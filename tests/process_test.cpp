// The real process: however it ends, standard output holds everything shown up to the end, with
// the open line ended, and PRN holds every report written so far, byte for byte; and nothing it
// does depends on the locale.
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

using test::Outcome;
using test::run_program;
using test::Spawn;

namespace {

// Two printed reports, the second after an amendment of the differential pressure, then STOP.
const std::vector<std::string> kTwoReports = test::worked_example_answers({"1", "TAG-1", "JOB-2", "AIR"}, {
    "",     // check screen PAUSE
    "1",    // next-processing menu: continue
    "",     // paper PAUSE; the first report goes to PRN
    "1",    // final menu: amend
    "2",    // amendment menu: differential pressure
    "2000",
    "",     // check screen PAUSE
    "1",    // next-processing menu: continue
    "",     // paper PAUSE; the second report
    "3",    // final menu: STOP
});

std::vector<std::string> first(std::size_t n) { return {kTwoReports.begin(), kTwoReports.begin() + n}; }

// The output of the full run up to the end of the nth occurrence of `mark` (UTF-8).
std::string upto(const std::string& out, const std::string& mark, int nth) {
    const std::string m = test::sjis(mark);
    std::size_t at = 0;
    for (int i = 0; i < nth; ++i) {
        at = out.find(m, i == 0 ? 0 : at + 1);
        if (at == std::string::npos) return "<" + mark + " not found>";
    }
    return out.substr(0, at + m.size());
}

const std::string kFinalPrompt = "番号( 1 ･･･ 3 )を選んで下さい。: ";
const std::string kNextPrompt = "番号(1 ･･･ 3)を選んで下さい。: ";
const std::string kPause = "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
const std::string kStop = "Stop - Program terminated.\r\n";
const std::string kEndOfFile = "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n";

TEST(NothingLost, EveryEndLeavesTheScreenAndEveryReportComplete) {
    const Outcome full = run_program(test::joined(kTwoReports));
    ASSERT_EQ(full.status, 0);
    ASSERT_EQ(full.out.substr(full.out.size() - kStop.size()), kStop);
    // The first report ends with its new-page record; the second starts with a '0' record on
    // the line that record left open; after STOP the open line gets its CR LF.
    const std::string page = "\r\n\f\b \r";
    const std::size_t first_end = full.prn.find(page) + page.size();
    ASSERT_NE(full.prn.find(page), std::string::npos);
    const std::string first_report = full.prn.substr(0, first_end) + "\r\n";
    EXPECT_EQ(full.prn.substr(full.prn.size() - page.size() - 2), page + "\r\n");

    const std::string at_final_menu = upto(full.out, kFinalPrompt, 1) + "\r\n";
    // The screen up to the clear screen of the first report, which follows the paper PAUSE.
    const std::string at_first_report =
        full.out.substr(0, full.out.find("\x1b[2J", upto(full.out, kPause, 2).size()) + 4) + "\r\n";
    struct Case {
        const char* end;
        std::vector<std::string> lines;
        Spawn spawn;
        int status;
        std::string err;
        std::string out;  // standard output expected
        std::string prn;  // PRN expected
    };
    const Case cases[] = {
        {"end of input at the final menu", first(22), {}, 1, kEndOfFile, at_final_menu,
         first_report},
        {"letter at the final menu", [] { auto l = first(22); l.push_back("x"); return l; }(), {}, 1,
         "\r\nrun-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n", at_final_menu, first_report},
        {"end of input at an amendment question", first(24), {}, 1, kEndOfFile,
         upto(full.out, "差圧(Delta-P) DP(mmH2O): ", 2) + "\r\n", first_report},
        // PAUSE leaves the line state as it was: the open line is ended after its message.
        {"end of input at PAUSE", first(25), {}, 1, kEndOfFile, upto(full.out, kPause, 3) + "\r\n",
         first_report},
        // The report is written, and its failure reported, as its new-page record is written:
        // the screen ends with the report's clear screen, before any menu.
        {"full printer", kTwoReports,
         {.prepare = [](const std::string& d) { symlink("/dev/full", (d + "/PRN").c_str()); }}, 1,
         "\r\nrun-time error F6422: WRITE(PRN)\r\n- cannot write: No space left on device\r\n",
         at_first_report, ""},
        // The menu answer closed the line: nothing is open when the printer cannot be opened.
        // A FIFO passes the check at the print question (it is not opened there) and fails to
        // open without a reader.
        {"printer that cannot be opened", kTwoReports,
         {.prepare = [](const std::string& d) { mkfifo((d + "/PRN").c_str(), 0644); },
          .in_child = [] {}},
         1, "\r\nrun-time error F6422: WRITE(PRN)\r\n- cannot open: No such device or address\r\n",
         upto(full.out, kNextPrompt, 1), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const Outcome o = run_program(test::joined(c.lines), c.spawn);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        EXPECT_TRUE(o.out == c.out) << "standard output is not the full run's up to the end";
        EXPECT_TRUE(o.prn == c.prn) << "PRN is not the reports written before the end";
    }
}

std::vector<std::string> after_first_report(std::vector<std::string> amendment) {
    std::vector<std::string> lines = first(22);
    lines.push_back("1");  // final menu: amend
    lines.insert(lines.end(), amendment.begin(), amendment.end());
    return lines;
}

// A calculation that fails after a printed report: the report stays on PRN whole, and the screen
// holds everything up to the answer the calculation could not use.
TEST(NothingLost, AFailedCalculationKeepsTheReportsAndTheScreen) {
    const Outcome reported = run_program(test::joined(first(22)));
    const std::string page = "\r\n\f\b \r";
    ASSERT_EQ(reported.prn.substr(reported.prn.size() - page.size() - 2), page + "\r\n");
    // The same dialogue with answers the calculation can use shows the same screen up to them.
    const std::vector<std::string> rest = {"", "1", "", "3"};
    auto good = [&](std::vector<std::string> amendment) {
        amendment.insert(amendment.end(), rest.begin(), rest.end());
        const Outcome o = run_program(test::joined(after_first_report(amendment)));
        EXPECT_EQ(o.status, 0);
        return o.out;
    };
    const std::string flows = good({"1", "1000", "800"});
    const std::string pressure = good({"4", "2", "1000"});
    const std::string flows_read = upto(flows, "平均流量 Qav. (m3/h): ", 1);
    const std::string pressure_read = upto(pressure, "流体の圧力 P(mmH2O): ", 2);
    auto arithmetic = [](const char* nn, const char* reason) {
        return std::string("\r\nrun-time error M61") + nn + ": MATH\r\n- floating-point error: " +
               reason + "\r\n";
    };
    struct Case {
        const char* end;
        std::vector<std::string> amendment;
        int status;
        std::string err;  // the start of the report
        const std::string& out;
    };
    const Case cases[] = {
        {"math-function failure", {"1", "1", "800"}, 1, "\r\nrun-time error M620", flows_read},
        {"division by zero", {"1", "1000", "0.001"}, 131, arithmetic("03", "divide by 0"),
         flows_read},
        {"overflow", {"1", "1e38", "1e38"}, 132, arithmetic("04", "overflow"), flows_read},
        {"invalid operation", {"4", "2", "-10332"}, 129, arithmetic("01", "invalid"),
         pressure_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        const Outcome o = run_program(test::joined(after_first_report(c.amendment)));
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err.substr(0, c.err.size()), c.err) << o.err;
        // The last answer closed the line, so no line end follows it.
        EXPECT_TRUE(o.out == c.out) << "standard output is not the screen up to the last answer";
        EXPECT_TRUE(o.prn == reported.prn) << "PRN is not the report written before";
    }
}

// The program never takes the locale from the environment: under a German locale a comma still
// ends a numeric field and the decimal point is still a point.
TEST(Locale, AGermanLocaleChangesNoNumber) {
    auto with_qmax = [](const std::string& qmax, std::vector<std::string> env) {
        std::vector<std::string> lines = first(22);
        lines[0] = "2";  // the report on the console
        lines[6] = qmax;
        lines.push_back("3");
        return run_program(test::joined(lines), {.env = env});
    };
    const std::vector<std::string> german = {"LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8",
                                             "LC_NUMERIC=de_DE.UTF-8"};
    const std::vector<std::string> plain = {"LC_ALL=C", "LANG=C"};
    const Outcome comma = with_qmax("1000,5", german);
    const Outcome point = with_qmax("1000.5", german);
    EXPECT_EQ(comma.status, 0);
    EXPECT_EQ(comma.out, with_qmax("1000", plain).out);
    EXPECT_EQ(point.out, with_qmax("1000.5", plain).out);
    EXPECT_NE(point.out.find("QMAX     1000.50"), std::string::npos);
}

}  // namespace

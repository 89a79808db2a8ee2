// The built program under the faults of a real machine: a PRN that is renamed, a FIFO or a
// device, a file-size limit, a calculation that fails within a report, closed and non-blocking
// standard streams, PAUSE replies that must not run, and signals. Each fault ends the program
// in order, or not at all, and PRN holds whole reports only.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <vector>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

using test::Outcome;
using test::run_program;
using test::Spawn;

namespace {

enum Line : std::size_t { kDp = 18, kCheckPause = 19, kFinalMenu = 22 };

// One calculation, its report printed (or, with "2" first, shown), then STOP.
std::vector<std::string> one_report(const char* print = "1", const char* dp = "2500") {
    std::vector<std::string> lines = test::worked_example_answers(
        {print, "TAG-1", "JOB-2", "AIR"},
        {"",    // check screen PAUSE
         "1",   // next-processing menu: continue
         "",    // paper PAUSE (printed) or the PAUSE after the report (shown)
         "3"});
    lines[kDp] = dp;
    return lines;
}

// The same report, then an amendment of the differential pressure to 2000 and its report.
std::vector<std::string> two_reports(const std::string& second_check_pause) {
    std::vector<std::string> lines = one_report();
    lines.pop_back();
    for (const char* l : {"1", "2", "2000"}) lines.push_back(l);  // amend DP
    for (const std::string& l : {second_check_pause, std::string("1"), std::string(""), std::string("3")})
        lines.push_back(l);
    return lines;
}

std::vector<std::string> first(std::vector<std::string> lines, std::size_t n) {
    lines.resize(n);
    return lines;
}

std::vector<std::string> with(std::vector<std::string> lines, std::size_t at, std::string answer) {
    lines[at] = std::move(answer);
    return lines;
}

// A dry gas whose check flow, formed within the report, is a few units in the last place above
// the flow typed: with 3.402823E38 Nm3/h that is beyond the largest float.
std::vector<std::string> check_flow_overflow() {
    return {"1", "TAG-1", "JOB-2", "AIR", "1", "2", "3402823+32", "3402823+32", "5.44", "40.6", "2",
            "50.5", ".702", "1.5+18", "1.51", "1", "1+18", "1", "753", "", "1", "", "3"};
}

const std::string kPause = "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
const std::string kEarlier = "an earlier report\r\n\f\b \r\r\n";

// The screen of `out` with `shown` right after its first PAUSE message.
std::string after_first_pause(std::string out, const std::string& shown) {
    return out.insert(out.find(kPause) + kPause.size(), shown);
}

std::string printer_failure(const std::string& reason) {
    return "\r\nrun-time error F6422: WRITE(PRN)\r\n- " + reason + "\r\n";
}

void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

::testing::AssertionResult same(const std::string& out, const std::string& expected) {
    if (out == expected) return ::testing::AssertionSuccess();
    std::size_t i = 0;
    while (i < out.size() && i < expected.size() && out[i] == expected[i]) ++i;
    return ::testing::AssertionFailure() << "standard output differs from byte " << i << " of "
                                         << out.size() << " (expected " << expected.size()
                                         << "):\n" << test::utf8(out.substr(i, 200));
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(Faults, EachFaultEndsInOrderAndPrnHoldsWholeReports) {
    // What the same sessions give without the fault.
    const Outcome printed = run_program(test::joined(one_report()));
    const Outcome shown = run_program(test::joined(one_report("2")));
    const Outcome second_alone = run_program(test::joined(one_report("1", "2000")));
    const Outcome no_input = run_program("");
    ASSERT_EQ(printed.status, 0);
    ASSERT_EQ(shown.status, 0);
    const std::string first_report = printed.prn.substr(0, printed.prn.size() - 2);  // less CR LF

    const std::string print_prompt = test::sjis("2...印字しない。: ");
    const std::string tall_reply = "touch ran #" + std::string(189, 'x');  // 200 bytes
    const std::string nul_reply("touch ran\0 x", 12);
    auto no_marker = [](const std::string& dir) { EXPECT_FALSE(exists(dir + "/ran")); };
    auto earlier_prn = [](const std::string& dir) { write_file(dir + "/PRN", kEarlier); };

    struct Case {
        const char* fault;
        std::vector<std::string> answers;
        Spawn spawn;
        int status;                       // 1000 + n: ended by signal n
        std::string err;
        std::optional<std::string> prn;   // nullopt: PRN is no regular file, or none is made
        std::optional<std::string> out;   // nullopt: not compared
    };
    const Case cases[] = {
        // The first report stays whole in the renamed file, without the CR LF of the end; the
        // second goes to a new PRN as to a fresh one.
        {"PRN renamed by a PAUSE command between two reports", two_reports("mv PRN old"),
         {.inspect = [&](const std::string& dir) {
              EXPECT_TRUE(test::read_file(dir + "/old") == first_report) << "the renamed PRN";
          }},
         0, "", second_alone.prn, std::nullopt},
        {"PRN a FIFO without a reader", one_report(),
         {.prepare = [](const std::string& d) { mkfifo((d + "/PRN").c_str(), 0644); },
          .in_child = [] {}},  // run under the guard, should the open block
         1, printer_failure("cannot open: No such device or address"), std::nullopt, std::nullopt},
        {"PRN a link to a printer device", one_report(),
         {.prepare = [](const std::string& d) { symlink("/dev/null", (d + "/PRN").c_str()); }}, 0,
         "", std::nullopt, printed.out},
        // 1024 bytes: the report is cut part-way by the limit, and the cut is undone.
        {"a file-size limit smaller than a report", one_report(),
         {.prepare = earlier_prn,
          .in_child = [] {
              const rlimit limit{1024, 1024};
              setrlimit(RLIMIT_FSIZE, &limit);
          }},
         1, printer_failure("cannot write: File too large"), kEarlier, std::nullopt},
        {"a check-flow overflow in the middle of a report", check_flow_overflow(),
         {.prepare = earlier_prn}, 132,
         "\r\nrun-time error M6104: MATH\r\n- floating-point error: overflow\r\n", kEarlier,
         std::nullopt},
        // The end-of-input report has nowhere to go, and PRN, opened after, cannot take it.
        {"standard error closed, then the end of input", first(one_report(), kFinalMenu),
         {.in_child = [] { close(2); }}, 1, "", printed.prn, std::nullopt},
        {"standard output closed", one_report("2"), {.in_child = [] { close(1); }}, 1,
         "\r\nrun-time error F6422: WRITE(CON)\r\n- cannot write: Bad file descriptor\r\n",
         std::nullopt, ""},
        {"standard input a directory", {}, {.stdin_file = "."}, 1,
         "\r\nrun-time error F6500: READ(CON)\r\n- Is a directory\r\n", std::nullopt,
         no_input.out},
        // Output to a pipe of one page that the test drains slowly: writes find it full.
        {"non-blocking pipes as standard input and output", one_report("2"),
         {.in_child =
              [] {
                  fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
                  fcntl(1, F_SETPIPE_SZ, 4096);
                  fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
              },
          .stdin_pipe = true},
         0, "", std::nullopt, shown.out},
        // Cut to 128 bytes, the reply would create the marker.
        {"a PAUSE reply of 200 bytes", with(one_report("2"), kCheckPause, tall_reply),
         {.inspect = no_marker}, 0, "", std::nullopt,
         after_first_pause(shown.out, "Pause - command not run: longer than 128 bytes.\r\n")},
        {"a PAUSE reply holding a NUL byte", with(one_report("2"), kCheckPause, nul_reply),
         {.inspect = no_marker}, 0, "", std::nullopt,
         after_first_pause(shown.out, "Pause - command not run: it holds a NUL byte.\r\n")},
        {"a PAUSE command that interrupts the program",
         with(one_report("2"), kCheckPause, "kill -INT $PPID"), {}, 0, "", std::nullopt, shown.out},
        // The command starts with SIGPIPE at its default: yes ends silently.
        {"a PAUSE command whose pipe closes early", with(one_report("2"), kCheckPause, "yes | head -1"),
         {}, 0, "", std::nullopt, after_first_pause(shown.out, "y\n")},
        // The same screen as the end of input there, with the line ended, and no report.
        {"SIGTERM at a prompt", {},
         {.stdin_pipe = true, .signal = SIGTERM, .signal_after = print_prompt}, 1000 + SIGTERM, "",
         std::nullopt, no_input.out},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        const Outcome o = run_program(test::joined(c.answers), c.spawn);
        EXPECT_FALSE(o.timed_out);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(o.prn_exists, c.prn.has_value());
        if (c.prn) {
            EXPECT_TRUE(o.prn == *c.prn) << "PRN as UTF-8:\n" << test::utf8(o.prn);
        }
        if (c.out) {
            EXPECT_TRUE(same(o.out, *c.out));
        }
    }
}

}  // namespace

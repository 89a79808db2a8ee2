// The batch form under the faults of a real machine, on the built program run by bash: a reader
// that goes away, a full device, a file-size limit, signals, a device or a FIFO as the results,
// a PRN that cannot take the pages, closed and non-blocking standard streams, and inputs that end
// the batch before its first row. A failed write stops the batch at once; the old results file
// is replaced whole or left as it was; standard output ends on a whole record. Each fault is
// run on one thread and again on four (--jobs 4), which must give the same.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const std::string kHeader =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP";
const std::string kResultHeader =
    kHeader + ",STATUS,GAMMA1,GAMMAD,PD,EPS,EAB2,AB2,BETA,BETA2,C,ALPHA,PIPE_T,BORE_T,BORE_20,XU,XD,"
              "PL,REDMX,REDAV,QCAL,E1,E2,CHECK\n";
// The conditions of the tag FT-101 of docs/batch.md after the tag, and their results as that page
// shows them.
const std::string kConditions = ",J-1,AIR," + test::worked_example_cells();
const std::string kResults =
    ",ok,1.3214,,,.95265,.17965,.18858,.54663,.29880,.60502,.63113,100.000,54.663,54.663,,,"
    "1706.685,254290.0,203430.0,1000.000,1.000000,1.000000,\n";
// A row of 4 fields, padded to the header's 19, and its status; the 22 result columns empty.
const std::string kShortRow = "FT-E,J,AIR,9\n";
const std::string kShortResult =
    "FT-E,J,AIR,9,,,,,,,,,,,,,,,,\"error: row: 4 fields, the header has 19\",,,,,,,,,,,,,,,,,,,,,,\n";

// The conditions of the tags FT-1 to FT-n, and their results.
std::string conditions(int n) {
    std::string s = kHeader + "\n";
    for (int i = 1; i <= n; ++i) s += "FT-" + std::to_string(i) + kConditions + "\n";
    return s;
}
std::string results(int n) {
    std::string s = kResultHeader;
    for (int i = 1; i <= n; ++i) s += "FT-" + std::to_string(i) + kConditions + kResults;
    return s;
}
const std::size_t kRecord = ("FT-100" + kConditions + kResults).size();

// The results of the first rows, whole: the header and records FT-1 to FT-k for some k >= 1.
::testing::AssertionResult whole_first_rows(const std::string& out) {
    const int k = static_cast<int>(std::count(out.begin(), out.end(), '\n')) - 1;
    if (k >= 1 && out == results(k)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not the first rows, whole; it ends with: "
                                         << out.substr(out.size() - std::min<std::size_t>(out.size(), 120));
}

// The report pages of PRN: each one names its tag, FT-1 to FT-n in order.
::testing::AssertionResult pages_of_first_rows(const std::string& prn, int n) {
    int page = 0;
    for (std::size_t at = 0, end; (end = prn.find('\f', at)) != std::string::npos; at = end + 1) {
        ++page;
        if (prn.substr(at, end - at).find(" FT-" + std::to_string(page) + " ") == std::string::npos)
            return ::testing::AssertionFailure() << "page " << page << " is not FT-" << page << "'s";
    }
    if (page == n) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << page << " pages, " << n << " rows";
}

std::string read(const std::string& path) { return test::read_file(path); }
void write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The names in a directory.
std::set<std::string> names(const std::string& dir) {
    std::set<std::string> s;
    for (const auto& e : fs::directory_iterator(dir)) s.insert(e.path().filename().string());
    return s;
}
const std::set<std::string> kInputs = {"s.csv", "k1.csv", "e.csv", "old.csv", "err"};
std::set<std::string> inputs_and(std::initializer_list<std::string> more) {
    std::set<std::string> s = kInputs;
    s.insert(more.begin(), more.end());
    return s;
}

const std::string kOld = "the old results\n";

// What every script may use: the program ($ORIFICE), the input of 200,000 rows ($BIG),
// `as_nobody`, which runs a command as the user nobody when the tests run as root (whom no file
// mode stops), `nonblocking`, which runs one with O_NONBLOCK on its standard input and output, and
// `pages N`, which waits (20 s at most) until PRN holds N pages.
const std::string kPreamble =
    "as_nobody() { if [ \"$(id -u)\" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups \"$@\"; "
    "else \"$@\"; fi; }\n"
    "nonblocking() { python3 -c 'import fcntl, os, sys\n"
    "for fd in (0, 1): fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)\n"
    "os.execv(sys.argv[1], sys.argv[1:])' \"$@\"; }\n"
    "pages() { for i in $(seq 400); do [ \"$(tr -cd '\\f' < PRN 2>/dev/null | wc -c)\" -ge \"$1\" ] && return; "
    "sleep 0.05; done; }\n";

// The programs that the faults are run on: the built program, and the same on four threads,
// through a script in dir that runs it with --jobs 4 (in its place: exec keeps the process).
std::vector<std::string> programs(const std::string& dir) {
    const std::string jobs = dir + "/orifice-jobs-4";
    std::ofstream(jobs) << "#!/bin/sh\nexec '" << ORIFICE_BINARY << "' --jobs 4 \"$@\"\n";
    chmod(jobs.c_str(), 0755);
    return {ORIFICE_BINARY, jobs};
}

// Runs the script under bash in dir, with $ORIFICE the program, and returns its exit status.
int bash(const std::string& dir, const std::string& big, const std::string& script,
         const std::string& orifice = ORIFICE_BINARY) {
    const std::string all = kPreamble + script;
    const std::string program = "ORIFICE=" + orifice, input = "BIG=" + big;
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    env.push_back(const_cast<char*>(program.c_str()));
    env.push_back(const_cast<char*>(input.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"bash", "-c", all.c_str(), nullptr};
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, "/bin/bash", &fa, nullptr, const_cast<char**>(argv), env.data()) == 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    posix_spawn_file_actions_destroy(&fa);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string printer_failure(const std::string& reason) {
    return "\r\nrun-time error F6422: WRITE(PRN)\r\n- " + reason + "\r\n";
}

// A fault, the script that makes it, and what the program then did.
struct Case {
    const char* fault;
    std::function<void(const std::string& dir)> prepare;  // more than the inputs
    std::string script;                                   // its exit status is the program's
    int status;
    std::string err;  // what the program wrote on standard error (the file err)
    std::function<void(const std::string& dir)> check;
    bool err_is_prefix = false;
};

// A case as the test names it when it fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.fault; }

// The case's name among the tests: the words of its fault, each capitalised, without the rest.
std::string test_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool word_start = true;
    for (const char c : std::string(info.param.fault)) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            word_start = true;
            continue;
        }
        name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        word_start = false;
    }
    return name;
}

std::vector<Case> fault_cases() {
    const auto unchanged = [](std::set<std::string> left) {
        return [left](const std::string& d) {
            EXPECT_EQ(read(d + "/old.csv"), kOld) << "the old results";
            EXPECT_EQ(names(d), left) << "no temporary file left";
        };
    };
    const auto nothing = [](const std::string&) {};
    const auto prn_dir = [](const std::string& d) { mkdir((d + "/PRN").c_str(), 0755); };
    const auto prn_full = [](const std::string& d) { symlink("/dev/full", (d + "/PRN").c_str()); };
    const auto prn_earlier = [](const std::string& d) { write(d + "/PRN", "earlier\r\n"); };
    const std::string summary3 = "3 rows: 3 ok, 0 errors, 0 failed\n";
    int fit = 0;  // the rows whose results fit in 100 KiB
    while (results(fit + 1).size() <= 100 * 1024) ++fit;
    // The input, a FIFO that the script holds open, stalls after 1000 rows; the signal comes
    // once their pages are in PRN, while the batch waits for more. (Job control, so that the
    // background program does not start with SIGINT ignored.)
    const auto signalled = [](int sig, const std::string& name) {
        return Case{
            sig == SIGTERM ? "SIGTERM mid-batch" : "SIGINT mid-batch", nullptr,
            "set -m; mkfifo in; \"$ORIFICE\" --batch - --output old.csv --report < in 2>err & pid=$!; "
            "exec 4> in; cat k1.csv >&4; pages 1000; kill -" + name.substr(3) + " $pid; wait $pid",
            128 + sig, "1000 rows: 1000 ok, 0 errors, 0 failed; stopped by " + name + " after row 1000\n",
            [](const std::string& d) {
                EXPECT_TRUE(read(d + "/old.csv") == results(1000));
                EXPECT_TRUE(pages_of_first_rows(read(d + "/PRN"), 1000));
            }};
    };

    return {
        // The reader takes 100 bytes and goes: the batch ends silently, with exit status 2.
        {"a reader that goes away (| head -c 100)", nullptr,
         "\"$ORIFICE\" --batch \"$BIG\" 2>err | head -c 100 > head.out; exit ${PIPESTATUS[0]}", 2, "",
         [](const std::string& d) {
             EXPECT_EQ(read(d + "/head.out"), kResultHeader.substr(0, 100));
             EXPECT_FALSE(fs::exists(d + "/PRN"));
         }},
        // Each page follows its record into the pipe, which holds at most 64 KiB more than the
        // reader took: the rows with pages are at most those records.
        {"a reader that goes away, with --report", nullptr,
         "\"$ORIFICE\" --batch \"$BIG\" --report 2>err | head -c 100 > head.out; exit ${PIPESTATUS[0]}", 2, "",
         [](const std::string& d) {
             const std::string prn = read(d + "/PRN");
             const auto pages = static_cast<std::size_t>(std::count(prn.begin(), prn.end(), '\f'));
             EXPECT_GE(pages, 1u);
             EXPECT_LE(pages, (100 + 65536) / kRecord + 1);
             EXPECT_TRUE(pages_of_first_rows(prn, static_cast<int>(pages)));
         }},
        {"/dev/full as standard output", nullptr, "\"$ORIFICE\" --batch s.csv > /dev/full 2>err", 2,
         "orifice: cannot write standard output: No space left on device\n", nothing},
        {"/dev/full as --output, written in place", nullptr,
         "\"$ORIFICE\" --batch s.csv --output /dev/full 2>err", 2,
         "orifice: cannot write /dev/full: No space left on device\n",
         [](const std::string&) { EXPECT_TRUE(fs::is_character_file("/dev/full")); }},
        {"a file-size limit, --output", nullptr,
         "ulimit -f 100; \"$ORIFICE\" --batch \"$BIG\" --output old.csv 2>err", 2,
         "orifice: cannot write old.csv: File too large\n", unchanged(kInputs)},
        {"a file-size limit, standard output", nullptr,
         "ulimit -f 100; \"$ORIFICE\" --batch \"$BIG\" > out.csv 2>err", 2,
         "orifice: cannot write standard output: File too large\n",
         [](const std::string& d) { EXPECT_TRUE(whole_first_rows(read(d + "/out.csv"))); }},
        // The pages go to a device, which has no size limit; the results reach the limit after
        // the rows that fit in 100 KiB, whose pages went out.
        {"a file-size limit, --output with --report",
         [](const std::string& d) { symlink("/dev/null", (d + "/PRN").c_str()); },
         "ulimit -f 100; \"$ORIFICE\" --batch k1.csv --report --output old.csv 2>err", 2,
         "orifice: cannot write old.csv: File too large; PRN holds the pages of rows 1 to " +
             std::to_string(fit) + ", which the results lack\n",
         unchanged(inputs_and({"PRN"}))},
        signalled(SIGTERM, "SIGTERM"),
        signalled(SIGINT, "SIGINT"),
        // The reader of standard output holds 64 KiB and waits; the signal comes while the
        // batch waits for room. A pipe takes the records in whole pieces. Should the reader
        // make room before the signal is taken, the write ends and the batch stops after it.
        {"SIGTERM while standard output is a full pipe", nullptr,
         "mkfifo pipe; \"$ORIFICE\" --batch \"$BIG\" > pipe 2>err & pid=$!; exec 3< pipe; sleep 1; "
         "kill -TERM $pid; cat <&3 > out.csv; wait $pid",
         128 + SIGTERM, "",
         [](const std::string& d) {
             const std::string out = read(d + "/out.csv");
             EXPECT_TRUE(whole_first_rows(out));
             const std::string rows = std::to_string(std::count(out.begin(), out.end(), '\n') - 1);
             const std::string err = read(d + "/err");
             EXPECT_TRUE(err == "orifice: cannot write standard output: Interrupted system call\n" ||
                         err == rows + " rows: " + rows + " ok, 0 errors, 0 failed; stopped by SIGTERM after row " +
                                    rows + "\n")
                 << err;
         },
         true},
        {"--output /dev/null, written in place", nullptr, "\"$ORIFICE\" --batch s.csv --output /dev/null 2>err",
         0, summary3,
         [](const std::string&) {
             EXPECT_TRUE(fs::is_character_file("/dev/null"));
             for (const auto& e : fs::directory_iterator("/dev"))
                 EXPECT_NE(e.path().filename().string().find("null."), 1u) << "a temporary file in /dev";
         }},
        {"--output a FIFO, written in place",
         [](const std::string& d) { mkfifo((d + "/fifo").c_str(), 0644); },
         "cat fifo > from-fifo & \"$ORIFICE\" --batch s.csv --output fifo 2>err; status=$?; wait; exit $status", 0,
         summary3,
         [](const std::string& d) {
             EXPECT_TRUE(read(d + "/from-fifo") == results(3));
             EXPECT_TRUE(fs::is_fifo(d + "/fifo"));
         }},
        // The file that standard output has open keeps its inode (99: it was replaced).
        {"--output /dev/stdout, standard output a file, written in place", nullptr,
         ": > out.csv; before=$(stat -c %i out.csv); \"$ORIFICE\" --batch s.csv --output /dev/stdout > out.csv 2>err; "
         "status=$?; [ \"$(stat -c %i out.csv)\" = \"$before\" ] || status=99; exit $status",
         0, summary3, [](const std::string& d) { EXPECT_TRUE(read(d + "/out.csv") == results(3)); }},
        {"--output a link: its target replaced, with its mode",
         [](const std::string& d) {
             mkdir((d + "/real").c_str(), 0755);
             write(d + "/real/old.csv", kOld);
             chmod((d + "/real/old.csv").c_str(), 0640);
             symlink("real/old.csv", (d + "/link.csv").c_str());
         },
         "\"$ORIFICE\" --batch s.csv --output link.csv 2>err", 0, summary3,
         [](const std::string& d) {
             EXPECT_TRUE(fs::is_symlink(d + "/link.csv"));
             EXPECT_TRUE(read(d + "/real/old.csv") == results(3));
             EXPECT_EQ(fs::status(d + "/real/old.csv").permissions(),
                       fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
             EXPECT_EQ(names(d + "/real"), std::set<std::string>{"old.csv"});
         }},
        {"--output a read-only file, not replaced", [](const std::string& d) {
             chmod((d + "/old.csv").c_str(), 0444);
             chmod(d.c_str(), 0755);
         },
         "as_nobody \"$ORIFICE\" --batch /dev/null --output old.csv 2>err", 2,
         "orifice: cannot write old.csv: Permission denied\n", unchanged(kInputs)},
        {"PRN a directory", prn_dir, "\"$ORIFICE\" --batch s.csv --report --output old.csv 2>err", 2,
         printer_failure("cannot open: Is a directory"), unchanged(inputs_and({"PRN"}))},
        {"PRN read-only",
         [](const std::string& d) {
             write(d + "/PRN", "earlier\r\n");
             chmod((d + "/PRN").c_str(), 0444);
             chmod(d.c_str(), 0755);
         },
         "as_nobody \"$ORIFICE\" --batch s.csv --report > out.csv 2>err", 2,
         printer_failure("cannot open: Permission denied"),
         [](const std::string& d) {
             EXPECT_EQ(read(d + "/out.csv"), "");
             EXPECT_EQ(read(d + "/PRN"), "earlier\r\n");
         }},
        // The check passes a device; its first page fails: the row without its page is taken
        // back, and the row before it, an error, is kept.
        {"PRN full, --output", prn_full, "\"$ORIFICE\" --batch e.csv --report --output old.csv 2>err", 2,
         printer_failure("cannot write: No space left on device") +
             "1 rows: 0 ok, 1 errors, 0 failed; stopped by PRN after row 1 (no page written)\n",
         [](const std::string& d) { EXPECT_EQ(read(d + "/old.csv"), kResultHeader + kShortResult); }},
        {"PRN full, standard output a file", prn_full, "\"$ORIFICE\" --batch e.csv --report > out.csv 2>err", 2,
         printer_failure("cannot write: No space left on device") +
             "1 rows: 0 ok, 1 errors, 0 failed; stopped by PRN after row 1 (no page written)\n",
         [](const std::string& d) { EXPECT_EQ(read(d + "/out.csv"), kResultHeader + kShortResult); }},
        // A FIFO whose reader goes after 3000 bytes, a page and a part: the batch stops at the
        // first page that finds it gone, and the results keep the rows before it. The reader has
        // the FIFO open before the program starts (read-write, which does not wait for a writer).
        {"PRN a FIFO whose reader goes, after some pages",
         [](const std::string& d) { mkfifo((d + "/PRN").c_str(), 0644); },
         "exec 3<> PRN; head -c 3000 <&3 > /dev/null & exec 3<&-; "
         "\"$ORIFICE\" --batch k1.csv --report --output old.csv 2>err; status=$?; wait; exit $status",
         2, printer_failure("cannot write: Broken pipe"),
         [](const std::string& d) {
             const std::string err = read(d + "/err");
             const std::string summary = err.substr(std::min(err.size(), printer_failure("cannot write: Broken pipe").size()));
             const int done = std::atoi(summary.c_str());
             EXPECT_GE(done, 1);
             EXPECT_EQ(summary, std::to_string(done) + " rows: " + std::to_string(done) +
                                    " ok, 0 errors, 0 failed; stopped by PRN after row " + std::to_string(done) +
                                    " (the last page written: row " + std::to_string(done) + ")\n");
             EXPECT_TRUE(read(d + "/old.csv") == results(done));
         },
         true},
        // No file opened later takes the number of standard error: the summary has nowhere to go.
        {"descriptors 0 and 2 closed, --output", nullptr,
         "\"$ORIFICE\" --batch s.csv --report --output old.csv 0<&- 2>&-; status=$?; : > err; exit $status", 0,
         "",
         [](const std::string& d) {
             EXPECT_TRUE(read(d + "/old.csv") == results(3));
             EXPECT_TRUE(pages_of_first_rows(read(d + "/PRN"), 3));
             EXPECT_EQ(read(d + "/PRN").find("rows"), std::string::npos);
         }},
        {"descriptors 0 and 2 closed, standard output", nullptr,
         "\"$ORIFICE\" --batch s.csv > out.csv 0<&- 2>&-; status=$?; : > err; exit $status", 0, "",
         [](const std::string& d) { EXPECT_TRUE(read(d + "/out.csv") == results(3)); }},
        // 1000 rows of results are more than the pipe holds while its reader sleeps.
        {"non-blocking standard input and output", nullptr,
         "cat k1.csv | nonblocking \"$ORIFICE\" --batch - 2>err | { sleep 0.5; cat > out.csv; }; "
         "exit ${PIPESTATUS[1]}",
         0, "1000 rows: 1000 ok, 0 errors, 0 failed\n",
         [](const std::string& d) { EXPECT_TRUE(read(d + "/out.csv") == results(1000)); }},
        {"--output PRN with --report", prn_earlier, "\"$ORIFICE\" --batch s.csv --report --output PRN 2>err", 2,
         "orifice: '--output' names PRN, where '--report' writes the pages\n",
         [](const std::string& d) { EXPECT_EQ(read(d + "/PRN"), "earlier\r\n"); }, true},
        {"--output a link to a PRN not yet made, with --report",
         [](const std::string& d) { symlink("./PRN", (d + "/link.csv").c_str()); },
         "\"$ORIFICE\" --batch s.csv --report --output link.csv 2>err", 2,
         "orifice: '--output' names PRN, where '--report' writes the pages\n",
         [](const std::string& d) { EXPECT_FALSE(fs::exists(d + "/PRN")); }, true},
        {"a bad header against an existing --output",
         [](const std::string& d) { write(d + "/bad.csv", "TAGNO\nFT-1\n"); },
         "\"$ORIFICE\" --batch bad.csv --output old.csv --report 2>err", 2, "orifice: bad.csv: ",
         unchanged(inputs_and({"bad.csv"})), true},
        {"an empty input against an existing --output",
         [](const std::string& d) { write(d + "/empty.csv", ""); },
         "\"$ORIFICE\" --batch empty.csv --output old.csv 2>err", 2, "orifice: empty.csv has no header\n",
         unchanged(inputs_and({"empty.csv"}))},
        {"a directory against an existing --output", nullptr, "\"$ORIFICE\" --batch . --output old.csv 2>err", 2,
         "orifice: cannot read .: Is a directory\n", unchanged(kInputs)},
    };
}

// Each fault in a directory of its own; beside them a directory shared by the cases with the
// program on four threads, and the input of 200,000 rows that some scripts read as $BIG, written
// once for the cases that do.
class EachFault : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        char templ[] = "/tmp/orifice-batch-faults-XXXXXX";
        shared_ = mkdtemp(templ);
        chmod(shared_.c_str(), 0755);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(shared_, ec);
    }
    static const std::string& shared() { return shared_; }
    static std::string big() {
        const std::string path = shared_ + "/big.csv";
        if (!fs::exists(path)) write(path, conditions(200000));
        return path;
    }

private:
    static inline std::string shared_;
};

TEST_P(EachFault, StopsTheBatchAndLeavesWholeRecords) {
    const Case& c = GetParam();
    SCOPED_TRACE(c.fault);
    const std::string big = c.script.find("$BIG") != std::string::npos ? EachFault::big() : "";
    for (const std::string& program : programs(shared())) {
        SCOPED_TRACE(program);
        char dir_templ[] = "/tmp/orifice-batch-fault-XXXXXX";
        const std::string dir = mkdtemp(dir_templ);
        write(dir + "/s.csv", conditions(3));
        write(dir + "/k1.csv", conditions(1000));
        write(dir + "/e.csv", kHeader + "\n" + kShortRow + "FT-1" + kConditions + "\nFT-2" + kConditions + "\n");
        write(dir + "/old.csv", kOld);
        if (c.prepare) c.prepare(dir);
        EXPECT_EQ(bash(dir, big, c.script, program), c.status);
        const std::string err = read(dir + "/err");
        if (c.err_is_prefix) {
            EXPECT_EQ(err.substr(0, c.err.size()), c.err);
        } else {
            EXPECT_EQ(err, c.err);
        }
        c.check(dir);
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
}

INSTANTIATE_TEST_SUITE_P(BatchFaults, EachFault, ::testing::ValuesIn(fault_cases()), test_name);

// The pages go to PRN a buffer of them at a time, after their records. A PRN that reaches the
// file-size limit of 100 KiB part-way through a buffer keeps its whole pages: the first page is
// 2,569 bytes, each one after it 2,571 (the line end of the page before it first), so 39 pages
// fit, 2,569 + 38 x 2,571 = 100,267 bytes, and the 40th does not (102,838 > 102,400). The batch
// stops after row 39, whose record is the last of the results.
TEST(BatchFaults, APrnThatReachesItsLimitMidBufferKeepsItsWholePages) {
    char templ[] = "/tmp/orifice-batch-prn-limit-XXXXXX";
    const std::string dir = mkdtemp(templ);
    write(dir + "/k1.csv", conditions(1000));
    for (const std::string& program : programs(dir)) {
        SCOPED_TRACE(program);
        std::error_code gone;
        fs::remove(dir + "/PRN", gone);
        EXPECT_EQ(bash(dir, "", "ulimit -f 100; \"$ORIFICE\" --batch k1.csv --report --output old.csv 2>err", program), 2);
        EXPECT_EQ(read(dir + "/err"), printer_failure("cannot write: File too large") +
                                          "39 rows: 39 ok, 0 errors, 0 failed; stopped by PRN after row 39 "
                                          "(the last page written: row 39)\n");
        EXPECT_TRUE(read(dir + "/old.csv") == results(39));
        const std::string prn = read(dir + "/PRN");
        EXPECT_TRUE(pages_of_first_rows(prn, 39));
        EXPECT_EQ(prn.size(), 100267u + 2);  // and the line end of the last page
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

/*
 * Runs the program under test and gathers what it left behind in an Outcome. One way calls it as a
 * function on devices held in memory; the other starts the built binary in a new directory under
 * /tmp. A started binary goes through a measuring probe that leaves its output in files, or, for
 * the fault cases, through a fork whose pipes are served in a loop. Helpers around these convert
 * between UTF-8 and CP932, read files and command output, pick numbers out of a report page, and
 * read or generate batch CSV.
 */
#include "tests/support.hpp"

#include "batch/csv.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

namespace test {

namespace {

// iconv moves both pointers and both counts itself and stops at a byte it cannot convert. That
// byte is copied, the counts are adjusted by hand, and the loop resumes one byte further on, so
// the text already converted stays.
std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    std::string src(in);
    // Room for growth: a half-width katakana is one byte in CP932 and three in UTF-8. Three input
    // bytes get 3 * 4 + 16 = 28.
    std::string out(src.size() * 4 + 16, '\0');
    char* ip = src.data();
    char* op = out.data();
    std::size_t il = src.size();
    std::size_t ol = out.size();
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1)) {
            // Keep bytes that do not convert, as they are.
            *op++ = *ip++;
            --il;
            --ol;
        }
    }
    iconv_close(cd);
    out.resize(static_cast<std::size_t>(op - out.data()));
    return out;
}

class MemorySource : public textio::ByteSource {
public:
    explicit MemorySource(std::string_view data) : data_(data) {}
    // pos_ never passes the size, so the subtraction cannot wrap; once the data is used up the
    // result is 0.
    std::size_t read(char* buf, std::size_t n) override {
        n = std::min(n, data_.size() - pos_);
        data_.copy(buf, n, pos_);
        pos_ += n;
        return n;
    }

private:
    // An own copy, so the view given to the constructor need not outlive the source.
    std::string data_;
    std::size_t pos_ = 0;
};

class MemorySink : public textio::ByteSink {
public:
    explicit MemorySink(std::string& data, bool full = false) : data_(data), full_(full) {}
    bool write(const char* p, std::size_t n, std::string& why) override {
        if (full_) {
            why = "No space left on device";
            return false;
        }
        data_.append(p, n);
        return true;
    }

private:
    // The caller's string, which must outlive the sink; bytes written before a failure are already
    // in it.
    std::string& data_;
    bool full_;
};

// Runs the program itself, forked, for the fault cases (see Spawn): the child's set-up, the
// input pipe, the signal and the guard. Standard output and error are collected into o.
void run_watched(std::string_view input, const Spawn& options, const std::string& dir,
                 const std::string& stdin_path, char** envp, Outcome& o) {
    int out[2], err[2], in[2] = {-1, -1};
    // Close-on-exec matters most for the input pipe: a program that inherited the write end of its
    // own input would never see it end. The copies that dup2 makes on 0, 1 and 2 do not carry the
    // flag.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
        (options.stdin_pipe && pipe2(in, O_CLOEXEC) != 0))
        return;
    std::vector<const char*> argv = {ORIFICE_BINARY};
    for (const std::string& a : options.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // A failed open gives -1, on which dup2 fails in turn, so that case also ends with status
        // 127.
        const int stdin_fd = options.stdin_pipe ? in[0] : open(stdin_path.c_str(), O_RDONLY);
        if (chdir(dir.c_str()) != 0 || dup2(stdin_fd, 0) < 0 || dup2(out[1], 1) < 0 ||
            dup2(err[1], 2) < 0)
            _exit(127);
        // Called after the directory and descriptors are in place, so process settings that
        // survive execve, such as resource limits, hold for the program.
        if (options.in_child) options.in_child();
        execve(ORIFICE_BINARY, const_cast<char**>(argv.data()), envp);
        // Reached only when execve fails. _exit leaves alone the stdio buffers and exit handlers
        // copied from the test process.
        _exit(127);
    }
    // While the parent held a write end open, read would never return 0 and the loop below would
    // not finish.
    close(out[1]);
    close(err[1]);
    if (in[0] >= 0) close(in[0]);
    if (pid < 0) return;
    // The program may end before it has read all its input: a write to the pipe then fails.
    struct sigaction ignore {}, old_pipe {};
    // Set after the fork, because an ignored signal stays ignored across execve and the program
    // would inherit that.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &old_pipe);
    // Only the parent's ends are changed; the program's own ends still block as usual.
    for (int fd : {in[1], out[0], err[0]})
        if (fd >= 0) fcntl(fd, F_SETFL, O_NONBLOCK);

    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::seconds(20);
    std::size_t written = 0;
    // With no signal to send this starts true, so the input pipe may close as soon as everything
    // is written.
    bool signalled = options.signal == 0;
    int open_streams = 2;
    int streams[2] = {out[0], err[0]};
    std::string* into[2] = {&o.out, &o.err};
    while (open_streams > 0) {
        // The search covers all output so far, so a marker split between two reads is still found.
        if (!signalled && o.out.find(options.signal_after) != std::string::npos) {
            kill(pid, options.signal);
            signalled = true;
        }
        // Sixteen bytes every two milliseconds: the program finds the pipe empty now and then.
        if (in[1] >= 0 && written < input.size()) {
            // A full pipe gives EAGAIN and leaves the count as it was, so the same bytes are
            // offered again in the next round.
            const ssize_t w = write(in[1], input.data() + written, std::min<std::size_t>(16, input.size() - written));
            if (w > 0) written += static_cast<std::size_t>(w);
            else if (w < 0 && errno != EAGAIN) written = input.size();  // the program has ended
        }
        // Closing the pipe is what gives the program its end of input. If the awaited text never
        // appears, the pipe stays open until the program ends or the guard kills it.
        if (in[1] >= 0 && written == input.size() && signalled) {
            close(in[1]);
            in[1] = -1;
        }
        // The loop goes on after the kill, to collect what is still in the pipes until both report
        // their end.
        if (clock::now() > deadline && !o.timed_out) {
            kill(pid, SIGKILL);
            o.timed_out = true;
        }
        pollfd fds[2];
        nfds_t n = 0;
        for (int i = 0; i < 2; ++i)
            if (streams[i] >= 0) fds[n++] = {streams[i], POLLIN, 0};
        // The timeout paces the input above. The result is not needed, since the reads do not
        // block and an empty pipe shows as EAGAIN.
        poll(fds, n, 2);
        for (int i = 0; i < 2; ++i) {
            if (streams[i] < 0) continue;
            char buf[4096];
            const ssize_t r = read(streams[i], buf, sizeof buf);
            if (r > 0) into[i]->append(buf, static_cast<std::size_t>(r));
            if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR)) {
                close(streams[i]);
                streams[i] = -1;
                --open_streams;
            }
        }
    }
    if (in[1] >= 0) close(in[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGPIPE, &old_pipe, nullptr);
    o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // A program killed by SIGKILL, number 9, gives status 1009 and signal 9.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

}  // namespace

std::string read_file(const std::string& path, bool* exists) {
    std::ifstream f(path, std::ios::binary);
    // Taken before reading, so it tells whether the file could be opened; an empty file counts as
    // existing.
    if (exists) *exists = static_cast<bool>(f);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}


std::string output_of(const std::string& command, int* status) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (p) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    }
    // pclose waits for the shell and returns the raw wait status: on Linux an exit code of 2
    // arrives as 512.
    const int result = p ? pclose(p) : -1;
    if (status) *status = result;
    return out;
}

// An empty string becomes a bare line feed, an answer of Enter alone: {"1", ""} gives "1\n\n".
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) (s += l) += '\n';
    return s;
}

std::string sjis(std::string_view u) { return convert(u, "CP932", "UTF-8"); }
std::string utf8(std::string_view s) { return convert(s, "UTF-8", "CP932"); }

::testing::AssertionResult SameBytes(const std::string& actual, std::string_view expected_utf8) {
    // The comparison is made in CP932, so the offset reported counts bytes of the program's own
    // output.
    const std::string expected = sjis(expected_utf8);
    if (actual == expected) return ::testing::AssertionSuccess();
    // When one text is the beginning of the other, this stops at the shorter length: "AB" against
    // "ABC" reports byte 2.
    std::size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    return ::testing::AssertionFailure()
           << "first difference at byte " << i << "\n--- actual (as UTF-8) ---\n"
           << utf8(actual) << "\n--- expected ---\n"
           << expected_utf8;
}

Outcome run_in_process(std::string_view input, const std::function<void(textio::Io&)>& program,
                       InProcess* options) {
    Outcome o;
    InProcess defaults;
    InProcess& opt = options ? *options : defaults;
    // The sink only appends, so new pages follow the earlier contents of the printer file.
    o.prn = opt.prn;
    MemorySource keyboard(input);
    MemorySink screen(o.out);
    MemorySink errors(o.err);
    textio::Devices d;
    d.keyboard = &keyboard;
    d.screen = &screen;
    d.errors = &errors;
    // prn_exists is set when the program opens the printer, not by contents given beforehand.
    d.open_printer = [&](std::string& why) -> std::unique_ptr<textio::ByteSink> {
        if (opt.prn_fails) {
            why = "Permission denied";
            return nullptr;
        }
        o.prn_exists = true;
        return std::make_unique<MemorySink>(o.prn, opt.prn_full);
    };
    // An empty return stands for a command that started; refused commands are not recorded.
    d.run_command = [&](const std::string& c) {
        if (opt.command_fails.empty()) opt.commands.push_back(c);
        return opt.command_fails;
    };
    o.status = textio::run(d, program);
    return o;
}

Outcome run_program(std::string_view input, const Spawn& options) {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char templ[] = "/tmp/orifice-test-XXXXXX";
    const std::string dir = mkdtemp(templ);
    if (options.prepare) options.prepare(dir);
    const std::string stdin_path =
        dir + "/" + (options.stdin_file.empty() ? ".input" : options.stdin_file);
    if (options.stdin_file.empty() && !options.stdin_pipe) {
        std::ofstream in(stdin_path, std::ios::binary);
        in << input;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, stdin_path.c_str(), O_RDONLY, 0);
    // The path is copied by the call, so the temporary string may go. With /dev/full every write
    // fails for lack of space, and no .stdout file is made here to read back.
    posix_spawn_file_actions_addopen(&fa, 1,
                                     options.stdout_to_dev_full ? "/dev/full"
                                                                : (dir + "/.stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir + "/.stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Relative names that the program opens, such as PRN, then fall in the new directory.
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<std::string> env_strings;
    // The inherited environment, less the names that the options set anew.
    auto name = [](std::string_view e) { return e.substr(0, e.find('=') + 1); };
    // Names are compared with their equals sign, so LC_ALL=C.UTF-8 replaces an inherited LC_ALL
    // but no longer name that begins the same way.
    for (char** e = environ; *e; ++e) {
        const bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                          [&](const std::string& o) { return name(o) == name(*e); });
        if (!replaced) env_strings.emplace_back(*e);
    }
    for (const auto& e : options.env) env_strings.push_back(e);
    std::vector<char*> envp;
    // Pointers are taken only once env_strings is complete, as its growth could move the strings.
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    Outcome o;
    const bool watched = options.in_child || options.stdin_pipe || options.signal != 0;
    if (watched) run_watched(input, options, dir, stdin_path, envp.data(), o);
    // The probe runs the program with these descriptors, directory and environment, and writes
    // down how it ended and what it used.
    const std::string usage_path = dir + "/.rusage";
    std::vector<const char*> argv = {ORIFICE_RUSAGE_PROBE, usage_path.c_str(), ORIFICE_BINARY};
    for (const std::string& a : options.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    pid_t pid;
    if (!watched && posix_spawn(&pid, ORIFICE_RUSAGE_PROBE, &fa, nullptr, const_cast<char**>(argv.data()),
                                envp.data()) == 0) {
        // Two statuses are in play: this one is the probe's own, while the program's raw wait
        // status is the first number in the usage file.
        int probe = 0;
        while (waitpid(pid, &probe, 0) < 0 && errno == EINTR) {
        }
        int status = 0;
        long long cpu_us = 0;
        std::ifstream usage(usage_path);
        // If the probe fails or a number is missing, o.status keeps its initial -1.
        if (WIFEXITED(probe) && WEXITSTATUS(probe) == 0 &&
            usage >> status >> o.peak_rss_kb >> cpu_us) {
            o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            o.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            o.cpu_seconds = static_cast<double>(cpu_us) * 1e-6;
        }
        o.out = read_file(dir + "/.stdout");
        o.err = read_file(dir + "/.stderr");
    }
    posix_spawn_file_actions_destroy(&fa);
    // Only a regular file is read back (PRN may be a directory, or a link to a device).
    if (std::filesystem::is_regular_file(dir + "/PRN")) o.prn = read_file(dir + "/PRN", &o.prn_exists);
    // Must come before the removal below, while the directory still holds its files.
    if (options.inspect) options.inspect(dir);
    // With an error code, a failed removal does not throw and the outcome is still returned.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return o;
}

std::map<std::string, std::string> report_numbers(const std::string& page) {
    // Printed symbol to batch column name. Case counts: Dt is PIPE_T and dt is BORE_T.
    static const std::map<std::string, std::string> column = {
        {"GAMMA1", "GAMMA1"}, {"GAMMA-D", "GAMMAD"}, {"PD", "PD"},   {"EPS", "EPS"},
        {"EAB2", "EAB2"},     {"AB2", "AB2"},        {"BETA", "BETA"}, {"BETA**2", "BETA2"},
        {"C", "C"},           {"ALPHA", "ALPHA"},    {"Dt", "PIPE_T"}, {"dt", "BORE_T"},
        {"d20", "BORE_20"},   {"XU", "XU"},          {"XD", "XD"},     {"PL", "PL"},
        {"Qcal", "QCAL"},     {"E1", "E1"},          {"E2", "E2"}};
    std::map<std::string, std::string> numbers;
    int reynolds = 0;
    std::size_t start = 0;
    // Only lines closed by CR LF are looked at; a tail without one is passed over.
    for (std::size_t end; (end = page.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = page.substr(start, end - start);
        // Index 35 is column 36: a symbol must begin exactly there, after a blank, with at least
        // one byte behind it.
        if (line.size() <= 36 || line[34] != ' ' || line[35] == ' ') continue;
        // With no blank after the symbol the length comes out huge, and substr stops at the end of
        // the line.
        std::string symbol = line.substr(35, line.find(' ', 35) - 35);
        std::string rest = line.substr(35 + symbol.size());
        if (symbol.rfind("RED", 0) == 0 && symbol.size() > 3) {  // RED and its field run together
            // "RED123456" is split into RED and 123456, and the digits go back in front of the
            // rest.
            rest = symbol.substr(3) + rest;
            symbol = "RED";
        }
        const std::size_t b = rest.find_first_not_of(' ');
        if (b == std::string::npos) continue;
        const std::string value = rest.substr(b, rest.find(' ', b) - b);
        // RED is printed for two flows: the first one met becomes REDMX, a later one REDAV.
        if (symbol == "RED") numbers[reynolds++ == 0 ? "REDMX" : "REDAV"] = value;
        else if (column.count(symbol)) numbers[column.at(symbol)] = value;
    }
    return numbers;
}


std::vector<std::vector<std::string>> read_csv(const std::string& bytes) {
    std::size_t at = 0;
    // Hands out the bytes piecemeal as the reader asks and returns 0 at the end.
    batch::Reader r([&](char* buf, std::size_t n) {
        n = std::min(n, bytes.size() - at);
        bytes.copy(buf, n, at);
        at += n;
        return n;
    });
    std::vector<std::vector<std::string>> rows;
    batch::Row row;
    while (r.next(row)) rows.emplace_back(row.fields().begin(), row.fields().end());
    return rows;
}

std::string random_conditions(int rows, unsigned seed) {
    std::mt19937 random(seed);
    // Both ends are included. The plain remainder is used because the mt19937 sequence is fixed by
    // the standard, while the results of the standard distributions differ between libraries.
    // Adding, removing or moving a draw changes the values that follow for the same seed.
    const auto draw = [&](int from, int to) { return from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1)); };
    std::string csv = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,"
                      "BORE_INSTALLED\n";
    for (int i = 0; i < rows; ++i) {
        const int gas = draw(1, 2), unit = draw(1, 2), q = draw(100, 5100), d20 = draw(50, 550);
        const std::string tag = i % 97 == 5 ? "=FT-" + std::to_string(i) : "FT-" + std::to_string(i);
        // Of 300 rows, row 105 is the first with the CP932 text. Both special texts hold a comma
        // and need their quotes; doubled quotes stand for one.
        const std::string fluid = i > rows / 3 && i % 5 == 0 ? "\"" + sjis("空気, 乾") + "\""
                                  : i % 7 == 0                 ? "\"N2, \"\"dry\"\"\""
                                                               : "AIR";
        // Every dp_solved row is also rated: row 1 leaves DP empty, row 5 leaves QMAX empty.
        const bool rated = i % 4 == 1, dp_solved = i % 8 == 1;
        // The order must match the 20 columns of the header. Braces evaluate the cells from left
        // to right, which keeps the draws in a fixed order. QAV follows from QMAX: 1000 at 80
        // percent gives 801.
        std::vector<std::string> cells = {
            tag, "J-" + std::to_string(i % 97), fluid, std::to_string(gas),
            std::to_string(i % 60 == 3 ? 7 : draw(1, 4)),
            rated && !dp_solved ? "" : std::to_string(q), std::to_string(q * draw(50, 100) / 100 + 1), "1.293",
            gas == 2 ? std::to_string(draw(0, 100)) : "", std::to_string(draw(-20, 180)), std::to_string(unit),
            unit == 1 ? std::to_string(draw(0, 1000) / 100.0).substr(0, 5) : std::to_string(draw(0, 20000)), "1",
            "0.018", "1.4", std::to_string(draw(1, 9)), std::to_string(d20), std::to_string(draw(1, 9)),
            rated && dp_solved ? "" : std::to_string(draw(200, 5200)),
            rated ? std::to_string(d20 * draw(20, 70) / 100.0).substr(0, 6) : ""};
        // Rows 7, 57 and so on stop after IITA, the fourteenth column.
        if (i % 50 == 7) cells.resize(14);  // a short row
        for (std::size_t k = 0; k < cells.size(); ++k) (csv += k ? "," : "") += cells[k];
        csv += "\n";
    }
    return csv;
}

}  // namespace test

#include "tests/support.hpp"

#include <fcntl.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace test {

namespace {

std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    std::string src(in);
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
    std::size_t read(char* buf, std::size_t n) override {
        n = std::min(n, data_.size() - pos_);
        data_.copy(buf, n, pos_);
        pos_ += n;
        return n;
    }

private:
    std::string data_;
    std::size_t pos_ = 0;
};

class MemorySink : public textio::ByteSink {
public:
    explicit MemorySink(std::string& data) : data_(data) {}
    bool write(const char* p, std::size_t n, std::string&) override {
        data_.append(p, n);
        return true;
    }

private:
    std::string& data_;
};

}  // namespace

std::string read_file(const std::string& path, bool* exists) {
    std::ifstream f(path, std::ios::binary);
    if (exists) *exists = static_cast<bool>(f);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}


std::string sjis(std::string_view u) { return convert(u, "CP932", "UTF-8"); }
std::string utf8(std::string_view s) { return convert(s, "UTF-8", "CP932"); }

::testing::AssertionResult SameBytes(const std::string& actual, std::string_view expected_utf8) {
    const std::string expected = sjis(expected_utf8);
    if (actual == expected) return ::testing::AssertionSuccess();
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
    o.prn = opt.prn;
    MemorySource keyboard(input);
    MemorySink screen(o.out);
    MemorySink errors(o.err);
    textio::Devices d;
    d.keyboard = &keyboard;
    d.screen = &screen;
    d.errors = &errors;
    d.open_printer = [&](std::string& why) -> std::unique_ptr<textio::ByteSink> {
        if (opt.prn_fails) {
            why = "Permission denied";
            return nullptr;
        }
        o.prn_exists = true;
        return std::make_unique<MemorySink>(o.prn);
    };
    d.run_command = [&](const std::string& c) {
        opt.commands.push_back(c);
        return std::string();
    };
    o.status = textio::run(d, program);
    return o;
}

Outcome run_program(std::string_view input, const Spawn& options) {
    char templ[] = "/tmp/orifice-test-XXXXXX";
    const std::string dir = mkdtemp(templ);
    if (options.prepare) options.prepare(dir);
    const std::string stdin_path =
        dir + "/" + (options.stdin_file.empty() ? ".input" : options.stdin_file);
    if (options.stdin_file.empty()) {
        std::ofstream in(stdin_path, std::ios::binary);
        in << input;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, stdin_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1,
                                     options.stdout_to_dev_full ? "/dev/full"
                                                                : (dir + "/.stdout").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, (dir + "/.stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<std::string> env_strings;
    // The inherited environment, less the names that the options set anew.
    auto name = [](std::string_view e) { return e.substr(0, e.find('=') + 1); };
    for (char** e = environ; *e; ++e) {
        const bool replaced = std::any_of(options.env.begin(), options.env.end(),
                                          [&](const std::string& o) { return name(o) == name(*e); });
        if (!replaced) env_strings.emplace_back(*e);
    }
    for (const auto& e : options.env) env_strings.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The probe runs the program with these descriptors, directory and environment, and writes
    // down how it ended and what it used.
    const std::string usage_path = dir + "/.rusage";
    const char* argv[] = {ORIFICE_RUSAGE_PROBE, usage_path.c_str(), ORIFICE_BINARY, nullptr};
    pid_t pid;
    Outcome o;
    if (posix_spawn(&pid, ORIFICE_RUSAGE_PROBE, &fa, nullptr, const_cast<char**>(argv),
                    envp.data()) == 0) {
        int probe = 0;
        while (waitpid(pid, &probe, 0) < 0 && errno == EINTR) {
        }
        int status = 0;
        long long cpu_us = 0;
        std::ifstream usage(usage_path);
        if (WIFEXITED(probe) && WEXITSTATUS(probe) == 0 &&
            usage >> status >> o.peak_rss_kb >> cpu_us) {
            o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            o.cpu_seconds = static_cast<double>(cpu_us) * 1e-6;
        }
    }
    posix_spawn_file_actions_destroy(&fa);
    o.out = read_file(dir + "/.stdout");
    o.err = read_file(dir + "/.stderr");
    // Only a regular file is read back (PRN may be a directory, or a link to a device).
    if (std::filesystem::is_regular_file(dir + "/PRN")) o.prn = read_file(dir + "/PRN", &o.prn_exists);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return o;
}

}  // namespace test

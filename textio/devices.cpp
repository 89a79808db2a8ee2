// The devices of a real run: standard streams, the file PRN, /bin/sh for PAUSE commands, and the
// termination signals, which are recorded here and end the program through the text layer.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <spawn.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>

#include "textio/devices.hpp"

extern char** environ;

namespace textio {

namespace {

// The first termination signal that arrived; 0 while none has.
volatile std::sig_atomic_t caught = 0;
constexpr int kEndSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

extern "C" void record_signal(int sig) {
    if (caught == 0) caught = sig;
}

sigset_t end_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    return set;
}

// Waits until fd is ready for `events`; false when a termination signal has arrived. The signals
// are blocked from the look at the flag until ppoll() waits with them unblocked, so that one that
// arrives in between interrupts the wait instead of passing unseen before it.
bool wait_ready(int fd, short events) {
    const sigset_t block = end_signals();
    sigset_t old;
    sigprocmask(SIG_BLOCK, &block, &old);
    sigset_t during = old;
    for (int sig : kEndSignals) sigdelset(&during, sig);
    pollfd p{fd, events, 0};
    while (caught == 0 && ppoll(&p, 1, nullptr, &during) < 0 && errno == EINTR) {
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return caught == 0;
}

}  // namespace

// A write that took no byte, and no errno says why.
constexpr int kNoProgress = -1;

int write_descriptor(int fd, const char* p, std::size_t n, std::size_t* written) {
    if (written) *written = 0;
    while (n > 0) {
        pollfd now{fd, POLLOUT, 0};
        if (caught != 0 && ::poll(&now, 1, 0) == 0) return EINTR;
        const ssize_t r = ::write(fd, p, n);
        if (r > 0) {
            p += r;
            n -= static_cast<std::size_t>(r);
            if (written) *written += static_cast<std::size_t>(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd w{fd, POLLOUT, 0};
            if (::poll(&w, 1, -1) >= 0 || errno != EINTR || caught == 0) continue;
        }
        if (r < 0 && errno == EINTR && caught == 0) continue;
        return r < 0 ? errno : kNoProgress;
    }
    return 0;
}

namespace {

bool write_all(int fd, const char* p, std::size_t n, std::string& why) {
    const int error = write_descriptor(fd, p, n);
    if (error == kNoProgress) why = "device accepts no more bytes";
    else if (error != 0) why = std::strerror(error);
    return error == 0;
}

class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t read(char* buf, std::size_t n) override {
        for (;;) {
            if (!wait_ready(fd_, POLLIN)) return failed(EINTR);
            const ssize_t r = ::read(fd_, buf, n);
            if (r >= 0) return static_cast<std::size_t>(r);
            // A non-blocking descriptor with nothing to read is waited for like a blocking one.
            if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return failed(errno);
        }
    }
    std::string failure() const override { return failure_; }

private:
    std::size_t failed(int error) {
        failure_ = std::strerror(error);
        return 0;
    }
    int fd_;
    std::string failure_;
};

class FdSink : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    bool write(const char* p, std::size_t n, std::string& why) override {
        return write_all(fd_, p, n, why);
    }

private:
    int fd_;
};

}  // namespace

std::unique_ptr<ByteSource> descriptor_source(int fd) { return std::make_unique<FdSource>(fd); }

int caught_signal() { return caught; }

namespace {

// The file PRN, which several programs may append to at once. Each write holds an exclusive
// lock across the size taken, the write and, when it fails part-way, the cut back to that size,
// so that a cut never removes what another program wrote.
class PrinterFile : public ByteSink {
public:
    PrinterFile(int fd, const struct stat& st) : fd_(fd), dev_(st.st_dev), ino_(st.st_ino) {}
    ~PrinterFile() override { ::close(fd_); }
    bool write(const char* p, std::size_t n, std::string& why) override {
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) break;  // a file system without locks: written unlocked
            if (caught != 0) {
                why = std::strerror(EINTR);
                return false;
            }
        }
        struct stat before;
        const bool regular = ::fstat(fd_, &before) == 0 && S_ISREG(before.st_mode);
        const bool ok = write_all(fd_, p, n, why);
        if (!ok && regular) {
            while (::ftruncate(fd_, before.st_size) != 0 && errno == EINTR) {
            }
        }
        ::flock(fd_, LOCK_UN);
        return ok;
    }
    bool still_named() const override {
        struct stat now;
        return ::stat("PRN", &now) == 0 && now.st_dev == dev_ && now.st_ino == ino_;
    }

private:
    int fd_;
    dev_t dev_;
    ino_t ino_;
};

// Opened without blocking, so that a FIFO without a reader or a device that is not ready fails
// the open (ENXIO) instead of holding the program; then blocking again for the writes.

// As the C library's system(): while the command runs, SIGINT and SIGQUIT (typed at the
// terminal, they reach the command as well) end the command, not the program. The command
// starts with every signal at its default action and none blocked. SIGTERM or SIGHUP ends the
// wait, and the program then ends; the command runs on.
std::string run_shell(const std::string& command) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    struct sigaction old_int {}, old_quit {};
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t every, none;
    sigfillset(&every);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &every);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid;
    const int error = posix_spawn(&pid, "/bin/sh", nullptr, &attr, const_cast<char**>(argv), environ);
    posix_spawnattr_destroy(&attr);
    std::string why;
    if (error != 0) {
        why = std::strerror(error);
    } else {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR && caught == 0) {
        }
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    return why;
}

// A standard stream closed at start is opened on /dev/null, for reading only: no file opened
// later (PRN) takes its number, so that no report lands in it; a write to it still fails.
void open_closed_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", O_RDONLY);  // the lowest free number: fd
        if (null > fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

// The encoding of a terminal: the code set of the locale's LC_CTYPE. The Shift-JIS family is
// CP932; every other code set, the C and POSIX locales included, is taken as UTF-8.
ConsoleEncoding terminal_encoding() {
    setlocale(LC_CTYPE, "");
    const char* set = nl_langinfo(CODESET);
    for (const char* sjis : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS932"})
        if (set && strcasecmp(set, sjis) == 0) return ConsoleEncoding::cp932;
    return ConsoleEncoding::utf8;
}

ConsoleEncoding stream_encoding(ConsoleChoice choice, int fd) {
    switch (choice) {
        case ConsoleChoice::cp932: return ConsoleEncoding::cp932;
        case ConsoleChoice::utf8: return ConsoleEncoding::utf8;
        case ConsoleChoice::automatic: break;
    }
    return isatty(fd) ? terminal_encoding() : ConsoleEncoding::cp932;
}

}  // namespace

std::unique_ptr<ByteSink> open_printer_file(std::string& why) {
    const int fd = ::open("PRN", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PrinterFile>(fd, st);
}

std::string check_printer_file() {
    struct stat st;
    if (::stat("PRN", &st) == 0) {
        if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
        // Opening a FIFO and closing it again would give its reader an end of file.
        if (!S_ISREG(st.st_mode)) return ::access("PRN", W_OK) == 0 ? "" : std::strerror(errno);
        const int fd = ::open("PRN", O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return std::strerror(errno);
        ::close(fd);
        return {};
    }
    if (errno != ENOENT) return std::strerror(errno);
    // The file would be created where the name leads: the directory of a dangling link's target.
    std::string dir = ".";
    char target[4096];
    const ssize_t n = ::readlink("PRN", target, sizeof target);
    if (n > 0 && static_cast<std::size_t>(n) < sizeof target) {
        const std::string_view t(target, static_cast<std::size_t>(n));
        if (const std::size_t slash = t.rfind('/'); slash != std::string_view::npos)
            dir = slash == 0 ? "/" : std::string(t.substr(0, slash));
    }
    return ::access(dir.c_str(), W_OK | X_OK) == 0 ? "" : std::strerror(errno);
}

struct SystemDevices::Fds {
    FdSource in{0};
    FdSink out{1};
    FdSink err{2};
    // The dispositions and terminal settings replaced, restored at the end.
    struct sigaction pipe {}, xfsz {};
    struct sigaction ends[std::size(kEndSignals)] {};
    bool restore_terminal = false;
    termios saved{};
};

SystemDevices::SystemDevices(ConsoleChoice choice) {
    open_closed_standard_streams();
    fds_ = std::make_unique<Fds>();
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &fds_->pipe);  // a closed console is reported, not a silent death
    ::sigaction(SIGXFSZ, &ignore, &fds_->xfsz);  // a file-size limit fails the write: reported
    // No SA_RESTART: a blocked read or write returns with EINTR, and the program ends in order.
    struct sigaction record {};
    record.sa_handler = record_signal;
    sigfillset(&record.sa_mask);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i) {
        ::sigaction(kEndSignals[i], nullptr, &fds_->ends[i]);
        // A signal ignored at start (nohup, a background job) stays ignored.
        if (fds_->ends[i].sa_handler != SIG_IGN) ::sigaction(kEndSignals[i], &record, nullptr);
    }
    devices_.keyboard = &fds_->in;
    devices_.screen = &fds_->out;
    devices_.errors = &fds_->err;
    devices_.open_printer = open_printer_file;
    devices_.check_printer = check_printer_file;
    devices_.run_command = run_shell;
    devices_.signal = [] { return static_cast<int>(caught); };
    devices_.screen_encoding = stream_encoding(choice, 1);
    devices_.keyboard_encoding = stream_encoding(choice, 0);
    devices_.screen_is_terminal = isatty(1);
    devices_.name_utf8_answers = choice == ConsoleChoice::automatic;
    // Backspace over a character typed in UTF-8 must erase the whole character.
    termios t{};
    if (devices_.keyboard_encoding == ConsoleEncoding::utf8 && tcgetattr(0, &t) == 0 && !(t.c_iflag & IUTF8)) {
        fds_->saved = t;
        t.c_iflag |= IUTF8;
        fds_->restore_terminal = tcsetattr(0, TCSANOW, &t) == 0;
    }
}

SystemDevices::~SystemDevices() {
    if (fds_->restore_terminal) tcsetattr(0, TCSANOW, &fds_->saved);
    for (std::size_t i = 0; i < std::size(kEndSignals); ++i)
        ::sigaction(kEndSignals[i], &fds_->ends[i], nullptr);
    ::sigaction(SIGXFSZ, &fds_->xfsz, nullptr);
    ::sigaction(SIGPIPE, &fds_->pipe, nullptr);
}

void raise_caught_signal() {
    const int sig = caught;
    if (sig == 0) return;
    std::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(sig);
}

}  // namespace textio

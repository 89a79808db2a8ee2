// The devices of a real run: standard streams, the file PRN, and /bin/sh for PAUSE commands.
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <strings.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "textio/devices.hpp"

extern char** environ;

namespace textio {

namespace {

class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    std::size_t read(char* buf, std::size_t n) override {
        for (;;) {
            const ssize_t r = ::read(fd_, buf, n);
            if (r >= 0) return static_cast<std::size_t>(r);
            if (errno != EINTR) return 0;  // an unreadable console is the end of its input
        }
    }

private:
    int fd_;
};

class FdSink : public ByteSink {
public:
    FdSink(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FdSink() override {
        if (owned_) ::close(fd_);
    }
    bool write(const char* p, std::size_t n, std::string& why) override {
        while (n > 0) {
            const ssize_t r = ::write(fd_, p, n);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                why = r < 0 ? std::strerror(errno) : "device accepts no more bytes";
                return false;
            }
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }

private:
    int fd_;
    bool owned_;
};

std::unique_ptr<ByteSink> open_prn(std::string& why) {
    const int fd = ::open("PRN", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return nullptr;
    }
    return std::make_unique<FdSink>(fd, true);
}

void run_shell(const std::string& command) {
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return;
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The encoding of a terminal: the code set of the locale's LC_CTYPE. The Shift-JIS family is
// CP932; every other code set, the C and POSIX locales included, is taken as UTF-8.
Encoding terminal_encoding() {
    setlocale(LC_CTYPE, "");
    const char* set = nl_langinfo(CODESET);
    for (const char* sjis : {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932", "WINDOWS-31J", "MS932"})
        if (set && strcasecmp(set, sjis) == 0) return Encoding::cp932;
    return Encoding::utf8;
}

Encoding stream_encoding(ConsoleChoice choice, int fd) {
    switch (choice) {
        case ConsoleChoice::cp932: return Encoding::cp932;
        case ConsoleChoice::utf8: return Encoding::utf8;
        case ConsoleChoice::automatic: break;
    }
    return isatty(fd) ? terminal_encoding() : Encoding::cp932;
}

}  // namespace

struct SystemDevices::Fds {
    FdSource in{0};
    FdSink out{1, false};
    FdSink err{2, false};
    bool restore_terminal = false;
    termios saved{};
};

SystemDevices::SystemDevices(ConsoleChoice choice) : fds_(std::make_unique<Fds>()) {
    devices_.keyboard = &fds_->in;
    devices_.screen = &fds_->out;
    devices_.errors = &fds_->err;
    devices_.open_printer = open_prn;
    devices_.run_command = run_shell;
    devices_.screen_encoding = stream_encoding(choice, 1);
    devices_.keyboard_encoding = stream_encoding(choice, 0);
    devices_.screen_is_terminal = isatty(1);
    // Backspace over a character typed in UTF-8 must erase the whole character.
    termios t{};
    if (devices_.keyboard_encoding == Encoding::utf8 && tcgetattr(0, &t) == 0 && !(t.c_iflag & IUTF8)) {
        fds_->saved = t;
        t.c_iflag |= IUTF8;
        fds_->restore_terminal = tcsetattr(0, TCSANOW, &t) == 0;
    }
}

SystemDevices::~SystemDevices() {
    if (fds_->restore_terminal) tcsetattr(0, TCSANOW, &fds_->saved);
}

}  // namespace textio

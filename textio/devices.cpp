// The devices of a real run: standard streams, the file PRN, and /bin/sh for PAUSE commands.
#include <fcntl.h>
#include <spawn.h>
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

}  // namespace

struct SystemDevices::Fds {
    FdSource in{0};
    FdSink out{1, false};
    FdSink err{2, false};
};

SystemDevices::SystemDevices() : fds_(std::make_unique<Fds>()) {
    devices_.keyboard = &fds_->in;
    devices_.screen = &fds_->out;
    devices_.errors = &fds_->err;
    devices_.open_printer = open_prn;
    devices_.run_command = run_shell;
}

SystemDevices::~SystemDevices() = default;

}  // namespace textio

// The helper started for the pages that the program describes, on a pipe.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "pdf/pdf.hpp"
#include "pdf/sheets.hpp"
#include "textio/devices.hpp"

// Runs the helper as a child process fed through a pipe, keeping the write end and the process id
// between calls. A successful start comes first, then the writes, then one finish.
extern char** environ;

namespace pdf {

bool SheetsHelper::start(const std::string& out, std::string& why) {
    int ends[2];
    // Close-on-exec keeps the write end out of the helper, which would otherwise hold its own
    // input open and never see it end; the duplicate on descriptor 0 survives the exec.
    if (pipe2(ends, O_CLOEXEC) != 0) {
        why = std::string("cannot start ") + kHelper + ": " + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[0], 0);
    const std::string helper = helper_path();
    const char* argv[] = {kHelper, "--sheets", out.c_str(), nullptr};
    // The error number is the return value, so errno is not consulted.
    const int e = posix_spawn(&pid_, helper.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (e != 0) {
        ::close(ends[1]);
        why = "cannot start " + helper + ": " + std::strerror(e);
        return false;
    }
    fd_ = ends[1];
    std::signal(SIGPIPE, SIG_IGN);  // a helper that has gone is a failed write
    return true;
}

bool SheetsHelper::write(const char* p, std::size_t n) { return fd_ >= 0 && textio::write_descriptor(fd_, p, n) == 0; }

int SheetsHelper::finish() {
    // Closed before the wait: the helper reads until end of input, so waiting first would block
    // both processes.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0)
        if (errno != EINTR) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}

}  // namespace pdf

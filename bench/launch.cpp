// Runs two programs in turn, each started by posix_spawn with the same file as standard input and
// its output thrown away, and reports for each the median wall time from spawn to exit. The pairs
// share the machine's state of the moment, so a change of load reaches both alike. Then five more
// runs of each, traced, give its peak resident memory: the median VmHWM read at exit. (The ru_maxrss of
// wait4 would count the memory of this process too, which the child shares until its exec.)
//
//     launch RUNS INPUT PROGRAM_A PROGRAM_B
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

extern char** environ;

namespace {

struct Run {
    double wall_us;
    int status;
};

Run run(const char* program, const char* input) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>(program), nullptr};
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid;
    Run r{0, -1};
    if (posix_spawn(&pid, program, &fa, nullptr, argv, environ) != 0) {
        std::perror(program);
        std::exit(2);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    clock_gettime(CLOCK_MONOTONIC, &end);
    posix_spawn_file_actions_destroy(&fa);
    r.wall_us = (end.tv_sec - start.tv_sec) * 1e6 + (end.tv_nsec - start.tv_nsec) * 1e-3;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return r;
}

// The high-water mark of the resident memory of the program's own image, KB, read from
// /proc/PID/status when the traced program stops at its exit; -1 if it cannot be read.
long peak_kb(const char* program, const char* input) {
    const pid_t pid = fork();
    if (pid == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        const int in = open(input, O_RDONLY), out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    long kb = -1;
    waitpid(pid, &status, 0);  // stopped at the exec
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
            if (std::FILE* f = std::fopen(path, "r")) {
                char line[256];
                while (std::fgets(line, sizeof line, f))
                    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
                std::fclose(f);
            }
        }
        const int sig = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
    }
    return kb;
}

template <class T>
T median(std::vector<T> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: launch RUNS INPUT PROGRAM_A PROGRAM_B\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const char* input = argv[2];
    std::vector<double> wall[2];
    for (int i = -3; i < runs; ++i) {  // three pairs to warm the caches first
        for (int p = 0; p < 2; ++p) {
            const Run r = run(argv[3 + p], input);
            if (r.status != 0) {
                std::fprintf(stderr, "%s ended with status %d\n", argv[3 + p], r.status);
                return 1;
            }
            if (i < 0) continue;
            wall[p].push_back(r.wall_us);
        }
    }
    for (int p = 0; p < 2; ++p) {
        std::vector<long> peak;
        for (int i = 0; i < 5; ++i) peak.push_back(peak_kb(argv[3 + p], input));
        std::printf("%s\t%.0f\t%ld\n", argv[3 + p], median(wall[p]), median(peak));
    }
}

// Runs a program and writes its wait status, peak resident memory (KB) and processor time (us)
// to a file. A process of its own stands between the tests and the program because a child
// spawned straight from the test process would count the test process's own memory in its peak.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
    if (argc < 3) return 127;
    pid_t pid;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) return 127;
    int status = 0;
    struct rusage usage {};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) return 127;
    }
    std::FILE* f = std::fopen(argv[1], "w");
    if (!f) return 127;
    const long long cpu_us = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                             usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    std::fprintf(f, "%d %ld %lld\n", status, usage.ru_maxrss, cpu_us);
    return std::fclose(f) == 0 ? 0 : 127;
}

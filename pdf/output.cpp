// The PDF's output: the handler that removes the temporary file at a termination signal.
#include "pdf/output.hpp"

#include <unistd.h>

#include <csignal>

namespace pdf {

char g_removing[kRemoving];

extern "C" void remove_and_die(int signal) {
    if (g_removing[0] != 0) unlink(g_removing);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace pdf

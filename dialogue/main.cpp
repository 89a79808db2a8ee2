// The orifice-bore program: the dialogue on the console, the report on the console or on PRN.
#include <csignal>

#include "dialogue/dialogue.hpp"

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "formulas are evaluated in x87 extended precision (64-bit significand)");

int main() {
    std::signal(SIGPIPE, SIG_IGN);  // a closed console is reported, not a silent death
    textio::SystemDevices system;
    return textio::run(system.devices(), dialogue::program);
}

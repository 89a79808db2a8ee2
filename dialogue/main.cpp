// The orifice-bore program: the dialogue on the console, the report on the console or on PRN.
#include "dialogue/dialogue.hpp"

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "formulas are evaluated in x87 extended precision (64-bit significand)");

int main() {
    int status = 0;
    {
        textio::SystemDevices system;
        status = textio::run(system.devices(), dialogue::program);
    }
    // With the devices gone and all they changed restored, a signal that ended the run ends
    // the process, so that its parent sees it.
    textio::raise_caught_signal();
    return status;
}

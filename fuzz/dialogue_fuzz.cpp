// The whole dialogue on whatever the console delivers: the fuzzer's bytes are the keyboard, the
// screen, the error stream and the printer are memory, and PAUSE commands are never run.
// Every input must end the program in order: STOP or one of the orderly stops, each with its
// report, its exit status and every open line ended (fuzz::broken_end). Built with
// ORIFICE_FUZZ_ISO2003 defined (fuzz_dialogue_iso2003), the dialogue runs as under --iso2003
// --uncertainty: the 2003 screen with its uncertainty line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/common.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Keys keyboard(data, size);
#ifdef ORIFICE_FUZZ_ISO2003
    const fuzz::Run r = fuzz::run_dialogue(keyboard, dialogue::Settings{true, true});
#else
    const fuzz::Run r = fuzz::run_dialogue(keyboard);
#endif
    if (const char* what = fuzz::broken_end(r)) {
        const std::string& out = r.out;
        std::fprintf(stderr, "broken invariant: %s\n--- stderr of the run ---\n%s\n--- end of stdout ---\n%s\n",
                     what, r.err.c_str(), out.substr(out.size() > 400 ? out.size() - 400 : 0).c_str());
        std::abort();
    }
    return 0;
}

// The whole dialogue on whatever the console delivers: the fuzzer's bytes are the keyboard, the
// screen, the error stream and the printer are memory, and PAUSE commands are never run.
// Every input must end the program in order: STOP or one of the orderly stops, each with its
// report, its exit status and every open line ended. Built with ORIFICE_FUZZ_ISO2003 defined
// (fuzz_dialogue_iso2003), the dialogue runs as under --iso2003.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "dialogue/dialogue.hpp"
#include "textio/io.hpp"

namespace {

class Keys : public textio::ByteSource {
public:
    Keys(const std::uint8_t* data, std::size_t size) : data_(data), left_(size) {}
    std::size_t read(char* buf, std::size_t n) override {
        n = std::min(n, left_);
        std::memcpy(buf, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
};

class Memory : public textio::ByteSink {
public:
    explicit Memory(std::string& bytes) : bytes_(bytes) {}
    bool write(const char* p, std::size_t n, std::string&) override {
        bytes_.append(p, n);
        return true;
    }

private:
    std::string& bytes_;
};

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

[[noreturn]] void fail(const char* what, const std::string& out, const std::string& err) {
    std::fprintf(stderr, "broken invariant: %s\n--- stderr of the run ---\n%s\n--- end of stdout ---\n%s\n",
                 what, err.c_str(), out.substr(out.size() > 400 ? out.size() - 400 : 0).c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string out, err, prn;
    Keys keyboard(data, size);
    Memory screen(out), errors(err);
    textio::Devices devices;
    devices.keyboard = &keyboard;
    devices.screen = &screen;
    devices.errors = &errors;
    devices.open_printer = [&prn](std::string&) -> std::unique_ptr<textio::ByteSink> {
        return std::make_unique<Memory>(prn);
    };
    devices.run_command = [](const std::string&) { return std::string(); };

#ifdef ORIFICE_FUZZ_ISO2003
    const dialogue::Settings settings{true};
#else
    const dialogue::Settings settings{};
#endif
    const int status = textio::run(devices, [&](textio::Io& io) { dialogue::program(io, settings); });

    if (status != 0 && status != 1 && status != 129 && status != 131 && status != 132)
        fail("exit status", out, err);
    if (status == 0) {
        if (!err.empty()) fail("a report after STOP", out, err);
        if (!ends_with(out, "Stop - Program terminated.\r\n")) fail("the stop message", out, err);
    } else {
        // "\r\nrun-time error XNNNN: ...\r\n- ...\r\n": two lines after the first CR LF.
        if (err.rfind("\r\nrun-time error ", 0) != 0 || !ends_with(err, "\r\n"))
            fail("the form of the report", out, err);
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = err.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        if (lines != 3 || err.find("\r\n- ") == std::string::npos) fail("two report lines", out, err);
        if ((status == 1) == (err.find(": MATH\r\n- floating-point error: ") != std::string::npos))
            fail("the status of the report", out, err);
    }
    // At every end the open lines are ended. A failed read leaves the screen's line open, so the
    // screen ends with CR LF after it (after a successful read the line was closed by the Enter
    // key, and a calculation that fails then adds nothing); a record leaves the printer's open.
    if (err.find(": READ(CON)\r\n") != std::string::npos && !ends_with(out, "\r\n"))
        fail("the screen's last line", out, err);
    if (!prn.empty() && !ends_with(prn, "\r\n")) fail("the printer's last line", out, err);
    return 0;
}

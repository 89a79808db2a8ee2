#pragma once
// What the fuzz targets share, and the tests that replay their inputs: a keyboard and screens in
// memory, the whole dialogue run on them, and the invariant that every run ends in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.hpp"
#include "textio/io.hpp"

namespace fuzz {

// The bytes of an input as the keyboard; `piece`, when set, caps the size of each read.
class Keys : public textio::ByteSource {
public:
    Keys(const std::uint8_t* data, std::size_t size, std::function<std::size_t()> piece = {})
        : data_(data), left_(size), piece_(std::move(piece)) {}
    std::size_t read(char* buf, std::size_t n) override {
        if (piece_) n = std::min(n, piece_());
        n = std::min(n, left_);
        std::memcpy(buf, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    const std::uint8_t* data_;
    std::size_t left_;
    std::function<std::size_t()> piece_;
};

// A screen, error stream or printer that keeps every byte written.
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

// What one run of the dialogue left: the screen, standard error, PRN, the PAUSE commands asked
// for (never run) and the exit status.
struct Run {
    std::string out, err, prn;
    std::vector<std::string> commands;
    int status = -1;
};

inline Run run_dialogue(textio::ByteSource& keyboard, const dialogue::Settings& settings = {}) {
    Run r;
    Memory screen(r.out), errors(r.err);
    textio::Devices devices;
    devices.keyboard = &keyboard;
    devices.screen = &screen;
    devices.errors = &errors;
    devices.open_printer = [&r](std::string&) -> std::unique_ptr<textio::ByteSink> {
        return std::make_unique<Memory>(r.prn);
    };
    devices.run_command = [&r](const std::string& command) {
        r.commands.push_back(command);
        return std::string();
    };
    r.status = textio::run(devices, [&settings](textio::Io& io) { dialogue::program(io, settings); });
    return r;
}

inline bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The orderly end: STOP with its message and nothing on standard error, or one of the orderly
// stops with its two-line report and its status; at every end the open lines are ended. A failed
// read leaves the screen's line open, so the screen ends with CR LF after it (after a successful
// read the line was closed by the Enter key, and a calculation that fails then adds nothing); a
// record leaves the printer's open. Returns what is broken, or nullptr.
inline const char* broken_end(const Run& r) {
    if (r.status != 0 && r.status != 1 && r.status != 129 && r.status != 131 && r.status != 132)
        return "exit status";
    if (r.status == 0) {
        if (!r.err.empty()) return "a report after STOP";
        if (!ends_with(r.out, "Stop - Program terminated.\r\n")) return "the stop message";
    } else {
        // "\r\nrun-time error XNNNN: ...\r\n- ...\r\n": two lines after the first CR LF.
        if (r.err.rfind("\r\nrun-time error ", 0) != 0 || !ends_with(r.err, "\r\n"))
            return "the form of the report";
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = r.err.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
        if (lines != 3 || r.err.find("\r\n- ") == std::string::npos) return "two report lines";
        if ((r.status == 1) == (r.err.find(": MATH\r\n- floating-point error: ") != std::string::npos))
            return "the status of the report";
    }
    if (r.err.find(": READ(CON)\r\n") != std::string::npos && !ends_with(r.out, "\r\n"))
        return "the screen's last line";
    if (!r.prn.empty() && !ends_with(r.prn, "\r\n")) return "the printer's last line";
    return nullptr;
}

}  // namespace fuzz

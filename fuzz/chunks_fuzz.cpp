// The whole dialogue on a keyboard that delivers its bytes in pieces, as a pipe or a terminal
// does: a read may end anywhere, between a CR and its LF, inside a CP932 character or in the
// middle of a long line. The sizes of the pieces follow from the input itself, mostly a few
// bytes, now and then hundreds or thousands.
//
// Checked: the run gives exactly what the same bytes give when read in one piece: the screen,
// the reports on standard error, PRN, the PAUSE commands and the exit status.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue/dialogue.hpp"
#include "textio/io.hpp"

namespace {

// The bytes of the input, handed out up to `piece()` bytes per read.
class Keys : public textio::ByteSource {
public:
    Keys(const std::uint8_t* data, std::size_t size, bool in_pieces)
        : data_(data), left_(size), in_pieces_(in_pieces) {
        // FNV-1a of the input seeds the piece sizes: the same input is cut the same way.
        for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001b3u;
    }
    std::size_t read(char* buf, std::size_t n) override {
        if (in_pieces_) n = std::min(n, piece());
        n = std::min(n, left_);
        std::memcpy(buf, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }

private:
    // splitmix64: 1 to 8 bytes most of the time, up to 300 or to 5000 now and then.
    std::size_t piece() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        z ^= z >> 31;
        const std::uint64_t kind = z % 20;
        const std::uint64_t size = z >> 8;
        return static_cast<std::size_t>(kind < 14 ? 1 + size % 8 : kind < 19 ? 1 + size % 300 : 1 + size % 5000);
    }
    const std::uint8_t* data_;
    std::size_t left_;
    bool in_pieces_;
    std::uint64_t state_ = 0xcbf29ce484222325u;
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

struct Run {
    std::string out, err, prn;
    std::vector<std::string> commands;
    int status = -1;
};

Run run(const std::uint8_t* data, std::size_t size, bool in_pieces) {
    Run r;
    Keys keyboard(data, size, in_pieces);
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
    r.status = textio::run(devices, [](textio::Io& io) { dialogue::program(io, {}); });
    return r;
}

[[noreturn]] void fail(const char* what, const std::string& whole, const std::string& pieces) {
    std::size_t at = 0;
    while (at < whole.size() && at < pieces.size() && whole[at] == pieces[at]) ++at;
    std::fprintf(stderr, "read in pieces, the run differs: %s, from byte %zu (%zu and %zu bytes)\n",
                 what, at, whole.size(), pieces.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Run whole = run(data, size, false);
    const Run pieces = run(data, size, true);
    if (pieces.out != whole.out) fail("the screen", whole.out, pieces.out);
    if (pieces.err != whole.err) fail("standard error", whole.err, pieces.err);
    if (pieces.prn != whole.prn) fail("the printer", whole.prn, pieces.prn);
    if (pieces.commands != whole.commands) fail("the PAUSE commands", "", "");
    if (pieces.status != whole.status) fail("the exit status", "", "");
    return 0;
}

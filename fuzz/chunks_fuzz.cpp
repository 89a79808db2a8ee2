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

#include "fuzz/common.hpp"

namespace {

// The sizes of the reads, seeded by the FNV-1a hash of the input: the same input is cut the same
// way. splitmix64: 1 to 8 bytes most of the time, up to 300 or to 5000 now and then.
class Pieces {
public:
    Pieces(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) state_ = (state_ ^ data[i]) * 0x100000001b3u;
    }
    std::size_t operator()() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        z ^= z >> 31;
        const std::uint64_t kind = z % 20;
        const std::uint64_t size = z >> 8;
        return static_cast<std::size_t>(kind < 14 ? 1 + size % 8 : kind < 19 ? 1 + size % 300 : 1 + size % 5000);
    }

private:
    std::uint64_t state_ = 0xcbf29ce484222325u;
};

fuzz::Run run(const std::uint8_t* data, std::size_t size, bool in_pieces) {
    std::function<std::size_t()> piece;
    if (in_pieces) piece = Pieces(data, size);
    fuzz::Keys keyboard(data, size, piece);
    return fuzz::run_dialogue(keyboard);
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
    const fuzz::Run whole = run(data, size, false);
    const fuzz::Run pieces = run(data, size, true);
    if (pieces.out != whole.out) fail("the screen", whole.out, pieces.out);
    if (pieces.err != whole.err) fail("standard error", whole.err, pieces.err);
    if (pieces.prn != whole.prn) fail("the printer", whole.prn, pieces.prn);
    if (pieces.commands != whole.commands) fail("the PAUSE commands", "", "");
    if (pieces.status != whole.status) fail("the exit status", "", "");
    return 0;
}

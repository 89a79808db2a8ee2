// The applicability-check screen. Its value lines follow the column plan of the report's: label
// at column 7, symbol at 36, decimal point at 49, unit at 58 (after the carriage control).
#include "dialogue/dialogue.hpp"
#include "sizing/sizing.hpp"

namespace dialogue {

using textio::Io;
using textio::kConsole;
using textio::Text;
using textio::X;

namespace {

const Text kCheckHeader[] = {
    "****************************",
    "*                          *",
    "*    適用範囲のチェック    *",
    "*                          *",
    "****************************",
};

// ISO 5167-2:2003 for the same conditions, in the column plan of the value lines: the bores with
// 4 decimals, BETA, C and EPS with 6, the difference of d20 from the legacy bore, with
// `uncertainty` the uncertainty of the flow from C and EPS alone, then why there is no result or
// which limits of use are not met. At most 14 lines: with the clear screen's two and the PAUSE
// the screen never passes 24.
void iso2003_block(Io& io, const State& s, bool uncertainty) {
    using textio::D;
    const sizing::Iso2003Sizing r = sizing::iso2003(s);
    const auto number = [&](int w, sizing::Iso2003Number n) {
        return D{w, sizing::kIso2003Decimals[n], r.numbers[n]};
    };
    io.record(kConsole, ' ', {X{6}, "*** ISO 5167-2:2003 による計算（最大流量時） ***"});
    if (r.found()) {
        io.record(kConsole, ' ', {X{6}, "絞り径（使用状態）", X{11}, "dt", X{6}, number(10, sizing::BORE_T_2003), X{4}, "(mm)"});
        io.record(kConsole, ' ', {X{6}, "絞り径（20 DEG-C）", X{11}, "d20", X{5}, number(10, sizing::BORE_20_2003), X{4}, "(mm)"});
        io.record(kConsole, ' ', {X{6}, "絞り直径比", X{19}, "BETA", X{4}, number(12, sizing::BETA_2003)});
        io.record(kConsole, ' ', {X{6}, "流出係数（Ｃ）", X{15}, "C", X{7}, number(12, sizing::C_2003)});
        io.record(kConsole, ' ', {X{6}, "流体の膨張補正係数", X{11}, "EPS", X{5}, number(12, sizing::EPS_2003)});
        io.record(kConsole, ' ', {X{6}, "旧規格との差（20 DEG-C）", X{5}, "d20", X{5}, number(10, sizing::DELTA_BORE_20_MM), X{4}, "(mm)"});
        io.record(kConsole, ' ', {X{6}, "旧規格との差（比率）", X{9}, "d20", X{5}, number(10, sizing::DELTA_BORE_20_PCT), X{4}, "(%)"});
        if (uncertainty) {
            const sizing::Uncertainty& u = *r.uncertainty;
            if (u.stated)
                io.record(kConsole, ' ', {X{6}, "流量の不確かさ（Ｃ・EPS）", X{4}, "U_QM", X{3},
                                          D{10, sizing::kUncertaintyDecimals, u.U_QM}, X{5}, "(%)", X{2},
                                          "拡張 k=2、約95 %"});
            sizing::uncertainty_messages(u, [&](Text m) { io.record(kConsole, ' ', {X{6}, m}); });
        }
    }
    sizing::iso2003_messages(r, [&](Text m) { io.record(kConsole, ' ', {X{6}, m}); });
    io.empty_line();
}

}  // namespace

void check_screen(Io& io, const State& s, const Settings& settings) {
    io.clear_screen();
    io.box(kConsole, '0', 6, kCheckHeader);
    // Each message of the check stands one empty line below whatever precedes it.
    const auto message = [&](Text m) {
        io.empty_line();
        io.text_line(m);
    };
    sizing::check(s, message);
    io.empty_line();
    sizing::bore_lines(io, kConsole, s);
    sizing::beta_line(io, kConsole, s);
    sizing::reynolds_lines(io, kConsole, s);
    io.empty_line();
    io.pause();
    // The 2003 block on a screen of its own, so that neither screen scrolls off 80x25.
    if (settings.iso2003) {
        io.clear_screen();
        iso2003_block(io, s, settings.uncertainty);
        io.pause();
    }
}

}  // namespace dialogue

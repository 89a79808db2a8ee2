// Condition entry: the sixteen questions of a new calculation.
#include "dialogue/dialogue.hpp"
#include "materials/materials.hpp"
#include "sizing/sizing.hpp"

namespace dialogue {

using textio::Io;
using textio::kConsole;
using textio::Text;

namespace {

const Text kTapBox[] = {
    " ****************************",
    " *  1 ･･･ コ－ナ－タップ    *",
    " *  2 ･･･ Ｄ・Ｄ／２タップ  *",
    " *  3 ･･･ フランジタップ    *",
    " *  4 ･･･ 縮　流　タップ    *",
    " ****************************",
};

bool try_read(Io& io, std::int32_t& v) { return io.try_read_i2(v); }
bool try_read(Io& io, float& v) { return io.try_read_f10(v); }

// One question, asked until its answer is accepted: what comes before the prompt (an empty
// line unless the question says otherwise), the prompt, one line read with error return. A line
// that cannot be converted gets "入力エラーです"; a refused value only the question again.
template <class T, class Accept, class Before>
void ask(Io& io, Text prompt, T& v, Accept accepted, Before before) {
    for (;;) {
        before();
        io.prompt(prompt);
        if (!try_read(io, v)) {
            io.text_line("入力エラーです");
            continue;
        }
        if (accepted(v)) return;
    }
}

template <class T, class Accept>
void ask(Io& io, Text prompt, T& v, Accept accepted) {
    ask(io, prompt, v, accepted, [&] { io.empty_line(); });
}

// The rule of a condition's question.
auto rule(sizing::Field f) {
    return [f](auto v) { return sizing::accepted(f, v); };
}

}  // namespace

void condition_entry(Io& io, State& s) {
    ask(io, " 1...乾燥ガス　2...湿りガス: ", s.IGAS,
        rule(sizing::IGAS),
        [&] {
            io.empty_line();
            io.text_line("流体の条件を選んで下さい。");
        });
    ask(io, " タップの種類を選んで下さい：", s.ITAP,
        rule(sizing::ITAP),
        [&] {
            io.box(kConsole, '0', 0, kTapBox);
            io.empty_line();
        });
    ask(io, " 最大流量 Qmax.(Nm3/h): ", s.QMAX, rule(sizing::QMAX));
    ask(io, " 平均流量 Qave.(Nm3/h): ", s.QAV, rule(sizing::QAV));
    ask(io, " 流体密度(γN)(0 deg 1 atm)(Kg/m3): ", s.GAMMAN, rule(sizing::GAMMAN));
    if (sizing::asked(sizing::PHAI, s)) ask(io, " 流体の相対湿度 φ(%): ", s.PHAI, rule(sizing::PHAI));
    else s.PHAI = 0;
    ask(io, " 流体の温度 T(DEG-C): ", s.T1, rule(sizing::T1));
    sizing::temperature_step(s);
    ask(io, " 圧力単位( 1...Kg/cm2G  2...mmH20 ): ", s.IPUNIT, rule(sizing::IPUNIT));
    ask(io,
        s.IPUNIT == PressureUnit::kg_cm2 ? Text(" 流体の圧力 P(Kg/cm2): ")
                                         : Text(" 流体の圧力 P(mmH2O): "),
        s.P1, rule(sizing::P1));
    sizing::pressure_step(s);
    ask(io, " 流体の圧縮係数(K): ", s.K, rule(sizing::K));
    ask(io, " 流体の粘度ν(cP): ", s.IITA, rule(sizing::IITA));
    ask(io, " 比熱比κ(KAPPA): ", s.KAPPA, rule(sizing::KAPPA));
    io.clear_screen();
    materials::MATLST(io, kConsole);
    ask(io, " 配管の材質を選択： ", s.IMATP, rule(sizing::IMATP));
    ask(io, " 管内径 D(mm): ", s.D20, rule(sizing::D20));
    io.clear_screen();
    materials::MATLST(io, kConsole);
    ask(io, " オリフィスの材質を選択： ", s.IMATO, rule(sizing::IMATO));
    ask(io, " 差圧(Delta-P) DP(mmH2O): ", s.DP, rule(sizing::DP));
}

}  // namespace dialogue

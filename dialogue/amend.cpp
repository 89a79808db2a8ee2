// The amendment menu: one group of conditions changed before a recalculation. Its reads have
// no error return, and a refused answer repeats only the prompt.
#include "dialogue/dialogue.hpp"
#include "materials/materials.hpp"
#include "sizing/sizing.hpp"

namespace dialogue {

using textio::Io;
using textio::kConsole;
using textio::Text;

namespace {

const Text kMenu[] = {
    "****************************",
    "*                          *",
    "*  1 ･･ 最大流量･平均流量  *",
    "*  2 ･･ 最大差圧           *",
    "*  3 ･･ 管内径　　　　     *",
    "*  4 ･･ 流体の圧力単位     *",
    "*  5 ･･ 配管の材質　       *",
    "*  6 ･･ オリフィス材質     *",
    "*                          *",
    "****************************",
};

const Text kUnitBox[] = {
    "*********************",
    "*  1 ･･･ Kg/cm2 G   *",
    "*  2 ･･･ mmH2O      *",
    "*********************",
};

// The items of the menu.
namespace Item {
constexpr std::int32_t flows = 1, differential_pressure = 2, pipe_bore = 3, pressure_unit = 4,
                       pipe_material = 5, plate_material = 6;
}

// Serves the menu number and the coded conditions alike: the caller passes its own test, and only
// a value that passes it is returned, so the result can be stored or switched on without another
// check.
template <class Accept>
std::int32_t read_code(Io& io, Text prompt, Accept accepted) {
    for (;;) {
        io.prompt(prompt);
        const std::int32_t v = io.read_i2();
        if (accepted(v)) return v;
    }
}

// The rule of a condition's question.
auto rule(sizing::Field f) {
    // The generic lambda lets one rule judge integer codes and float values, and it keeps its own
    // copy of f, so it outlives this call.
    return [f](auto v) { return sizing::accepted(f, v); };
}

float read_real(Io& io, sizing::Field f, Text prompt) {
    io.empty_line();
    for (;;) {
        io.prompt(prompt);
        const float v = io.read_f10();
        if (sizing::accepted(f, v)) return v;
    }
}

std::int32_t read_material(Io& io, sizing::Field f, Text prompt) {
    io.clear_screen();
    materials::MATLST(io, kConsole);
    return read_code(io, prompt, rule(f));
}

}  // namespace

void AMEND(Io& io, std::int32_t& IMATP, std::int32_t& IMATO, std::int32_t& IPUNIT, float& P,
           float& P1, float& QMAX, float& QAV, float& DP, float& D20) {
    io.clear_screen();
    io.box(kConsole, '0', 0, kMenu);
    io.empty_line();
    // Because 0 or 7 is asked again here, the switch needs no default.
    const auto an_item = [](std::int32_t v) { return v >= Item::flows && v <= Item::plate_material; };
    switch (read_code(io, " 番号を選んで下さい。(1 ･･･ 6): ", an_item)) {
        case Item::flows:
            QMAX = read_real(io, sizing::QMAX, " 最大流量 Qmax.(m3/h): ");
            // QMAX already holds its new value while this second question waits for an answer.
            QAV = read_real(io, sizing::QAV, " 平均流量 Qav. (m3/h): ");
            break;
        case Item::differential_pressure:
            DP = read_real(io, sizing::DP, " 差圧(Delta-P) DP(mmH2O): ");
            break;
        case Item::pipe_bore:
            D20 = read_real(io, sizing::D20, " 管内径 D(mm): ");
            break;
        case Item::pressure_unit:
            io.empty_line();
            io.box(kConsole, ' ', 1, kUnitBox);
            io.empty_line();
            // The unit comes first because both the pressure prompt and the conversion depend on
            // it. The pressure is then asked again, since the earlier number was typed in the unit
            // chosen at that time.
            IPUNIT = read_code(io, " 圧力単位( 1 ･･ 2)を選択： ", rule(sizing::IPUNIT));
            io.empty_line();
            io.prompt(IPUNIT == PressureUnit::kg_cm2 ? Text(" 流体の圧力 P(Kg/cm2 G): ")
                                                     : Text(" 流体の圧力 P(mmH2O): "));
            P = io.read_f10();
            // P holds the typed number only briefly: P1 keeps it in the user's unit, then P
            // becomes the working gauge pressure in mmH2O. In the reverse order the conversion
            // would use the old P1.
            P1 = P;
            P = working_pressure(IPUNIT, P1);
            break;
        case Item::pipe_material:
            IMATP = read_material(io, sizing::IMATP, " 配管の材質を選んで下さい：");
            break;
        case Item::plate_material:
            IMATO = read_material(io, sizing::IMATO, " オリフィスの材質を選んで下さい：");
            break;
    }
}

}  // namespace dialogue

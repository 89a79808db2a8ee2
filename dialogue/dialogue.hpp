#pragma once
// The dialogue: the program's main routine and everything the user sees. The driver runs the
// stages below in a fixed order over one program state until the user ends the program.

#include <cstdint>

#include "state/state.hpp"
#include "textio/io.hpp"

namespace dialogue {

struct Settings {
    bool iso2003 = false;  // the ISO 5167-2:2003 bore on a screen after the check screen
    bool uncertainty = false;  // with iso2003: the uncertainty of its flow from C and eps
};

// The dialogue driver: banner, print question, identification, condition entry, calculation,
// check screen, menus, report and amendment, until STOP.
void program(textio::Io& io, const Settings& settings);

// The sixteen condition questions, from the gas condition to the differential pressure.
void condition_entry(textio::Io& io, State& s);
// The applicability-check screen: header box, the range-of-application messages, the bore,
// diameter-ratio and Reynolds-number lines, PAUSE; with the settings then the ISO 5167-2:2003
// block on a screen of its own (cleared), with its own PAUSE.
void check_screen(textio::Io& io, const State& s, const Settings& settings);
// The amendment menu: changes one group of conditions.
void AMEND(textio::Io& io, std::int32_t& IMATP, std::int32_t& IMATO, std::int32_t& IPUNIT,
           float& P, float& P1, float& QMAX, float& QAV, float& DP, float& D20);

}  // namespace dialogue

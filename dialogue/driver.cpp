// The dialogue driver: the state machine from the banner to STOP.
#include "dialogue/dialogue.hpp"
#include "sizing/sizing.hpp"

namespace dialogue {

using textio::Io;
using textio::kConsole;
using textio::kPrinter;
using textio::Text;

namespace {

const Text kBanner[] = {
    "*************************************",
    "*                                   *",
    "*   ｢オリフィスの絞り径」の計算     *",
    "*   （乾燥・湿りガス）(Ver. 4.61)   *",
    "*   Orifice bore for gas flow       *",
    "*   ISO 5167-1 and vena contracta   *",
    "*                                   *",
    "*************************************",
};

// This box and kFinalMenu must keep exactly seven rows, because menu() takes a reference to an
// array of that size.
const Text kNextMenu[] = {
    "******************************",
    "*    つぎの処理のメニュー    *",
    "* ************************** *",
    "*    1･･･処理を継続する。    *",
    "*    2･･･つぎの計算をする。  *",
    "*    3･･･再計算をする。      *",
    "******************************",
};

const Text kFinalMenu[] = {
    "*******************************",
    "*                             *",
    "*  1･･･再計算( デ―タ入力 )   *",
    "*  2･･･つぎの計算をする       *",
    "*  3･･･終　　了               *",
    "*                             *",
    "*******************************",
};

// The items of the two menus.
namespace Next {
// The same digit means different things in the two menus: 1 continues to the report here but asks
// for a recalculation in the final menu, so each answer must be compared with its own set.
constexpr std::int32_t continue_to_report = 1, next_calculation = 2, recalculation = 3;
}
namespace Final {
constexpr std::int32_t recalculation = 1, next_calculation = 2, end = 3;
}

// The first pass follows this order except for amending, which is entered only from a menu and
// leads back to calc.
enum class Step { start, print_question, identification, entry, calc, check, next_menu, amending,
                  setup, report, final_menu };

// Writes a menu box and reads its answer until it is 1..3; only the prompt is repeated.
std::int32_t menu(Io& io, const Text (&box)[7], Text question) {
    io.clear_screen();
    io.box(kConsole, '0', 0, box);
    io.empty_line();
    for (;;) {
        io.prompt(question);
        const std::int32_t answer = io.read_i2();
        // With 1 to 3 guaranteed, the switches on the result need no default; 0 or 4 brings the
        // prompt back under the same box.
        if (answer >= 1 && answer <= 3) return answer;
    }
}

void print_question(Io& io, State& s) {
    for (;;) {
        io.empty_line();
        io.text_line("計算結果は、プリンターに印字しますか？");
        io.prompt(" 1...印字する　　2...印字しない。: ");
        // The answer goes straight into s.IPRINT, so a refused value can stand there between
        // rounds, but the function returns only once it is valid. Unlike in menu(), the whole
        // question is repeated, not just the prompt.
        if (!io.try_read_i2(s.IPRINT)) {
            io.text_line("入力エラーです");
            continue;
        }
        // A printer that cannot take the report is found now, while the user can still choose 2.
        if (Print::valid(s.IPRINT) && (s.IPRINT != Print::printer || io.printer_ready())) return;
    }
}

void identification(Io& io, State& s) {
    io.empty_line();
    io.prompt(" TAG No.(半角20字まで): ");
    // The three texts are taken as read, with no rule and no second question.
    s.TAGNO = io.read_a20();
    io.empty_line();
    io.prompt(" 製　番 (半角20字まで): ");
    s.SEIBAN = io.read_a20();
    io.empty_line();
    io.prompt(" 流体名 (半角20字まで): ");
    s.FLUID = io.read_a20();
}

// Report set-up: the printer choice of the latest print question decides the unit.
void setup(Io& io, State& s) {
    // Runs before each report, also after a recalculation, which does not repeat the print
    // question; the request for paper therefore comes back for every printed report.
    if (s.IPRINT == Print::printer) {
        s.IOUT = kPrinter;
        io.connect_printer();
        io.empty_line();
        io.prompt(" 用紙をセットしてください: ");
        io.pause();
    } else {
        // Needed because the state outlives a calculation: if the last report was printed and the
        // user now chooses the console, IOUT would otherwise still name the printer.
        s.IOUT = kConsole;
    }
}

void report_step(Io& io, State& s) {
    io.clear_screen();
    sizing::report(io, s);
    // The final menu clears the screen next, so a report on the console must wait for the user; a
    // printed one goes straight on.
    if (s.IPRINT == Print::console) {
        io.empty_line();
        io.pause();
    }
}

}  // namespace

void program(Io& io, const Settings& settings) {
    // One state serves the whole run and lives outside the loop, so a recalculation keeps every
    // condition that was not amended, along with the printer choice and the identification texts.
    State s;
    Step step = Step::start;
    for (;;) {
        switch (step) {
            case Step::start:
                io.clear_screen();
                io.box(kConsole, '0', 0, kBanner);
                step = Step::print_question;
                break;
            case Step::print_question:
                print_question(io, s);
                step = Step::identification;
                break;
            case Step::identification:
                identification(io, s);
                step = Step::entry;
                break;
            case Step::entry:
                condition_entry(io, s);
                step = Step::calc;
                break;
            case Step::calc:
                // Setup and report are reached only through the check screen and its menu, and the
                // check only from here, so a report always follows a calculation with the current
                // conditions.
                sizing::calculate(s);
                step = Step::check;
                break;
            case Step::check:
                check_screen(io, s, settings);
                step = Step::next_menu;
                break;
            case Step::next_menu:
                s.INEXT = menu(io, kNextMenu, " 番号(1 ･･･ 3)を選んで下さい。: ");
                switch (s.INEXT) {
                    case Next::continue_to_report: step = Step::setup; break;
                    // Back to the banner, so the print question, the identification and the
                    // conditions are all asked again.
                    case Next::next_calculation: step = Step::start; break;
                    case Next::recalculation: step = Step::amending; break;
                }
                break;
            case Step::amending:
                AMEND(io, s.IMATP, s.IMATO, s.IPUNIT, s.P, s.P1, s.QMAX, s.QAV, s.DP, s.D20);
                // Goes to calc rather than entry: the amended group is already in s, and a new
                // entry would ask for everything again. To change two groups, the user passes
                // through the check screen and the menu twice.
                step = Step::calc;
                break;
            case Step::setup:
                setup(io, s);
                step = Step::report;
                break;
            case Step::report:
                report_step(io, s);
                step = Step::final_menu;
                break;
            case Step::final_menu:
                s.IFIN = menu(io, kFinalMenu, " 番号( 1 ･･･ 3 )を選んで下さい。: ");
                switch (s.IFIN) {
                    case Final::recalculation: step = Step::amending; break;
                    case Final::next_calculation: step = Step::start; break;
                    // Sets no next step because stop() ends the run; it is the only way out of the
                    // loop that a menu offers.
                    case Final::end: io.stop();
                }
                break;
        }
    }
}

}  // namespace dialogue

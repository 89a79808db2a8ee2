#pragma once
// Test support: the program run in-process on memory devices, or the real built program run on
// a scripted console in a fresh directory; CP932 conversions for readable expectations.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "textio/io.hpp"

namespace test {

// What a run left behind.
struct Outcome {
    std::string out;   // standard output
    std::string err;   // standard error
    std::string prn;   // the printer file
    bool prn_exists = false;
    int status = -1;   // exit status; 1000 + the signal number when a signal ended the program
    int signal = 0;    // the signal that ended the program (WTERMSIG), 0 after an exit
    bool timed_out = false;  // the guard ended a program that ran for 20 s
    // The spawned program only: its peak resident memory and the processor time it used.
    long peak_rss_kb = 0;
    double cpu_seconds = 0;
};

// The bytes of a file; empty when it cannot be read, and then *exists is false.
std::string read_file(const std::string& path, bool* exists = nullptr);

// What a shell command writes to its standard output; *status, when given, is its wait status
// (-1 when it could not be started).
std::string output_of(const std::string& command, int* status = nullptr);

// The answers of a scripted console: each line followed by a line feed.
std::string joined(const std::vector<std::string>& lines);

// CP932 bytes of a UTF-8 text, and back.
std::string sjis(std::string_view utf8);
std::string utf8(std::string_view cp932);

// Compares bytes written by the program with a text given in UTF-8, showing both as UTF-8.
::testing::AssertionResult SameBytes(const std::string& actual, std::string_view expected_utf8);

// Runs `program` on a keyboard holding `input`, with the printer and PAUSE commands in memory.
struct InProcess {
    std::string prn;            // the printer file as it was before the run
    bool prn_fails = false;     // the printer refuses to open
    bool prn_full = false;      // the printer refuses every write: "No space left on device"
    std::vector<std::string> commands;  // PAUSE commands run
    std::string command_fails;  // when set, why no PAUSE command can be started
};
Outcome run_in_process(std::string_view input,
                       const std::function<void(textio::Io&)>& program, InProcess* options = nullptr);

// Runs the built program with `input` as standard input in a new directory.
struct Spawn {
    std::function<void(const std::string& dir)> prepare;  // called with the directory first
    bool stdout_to_dev_full = false;
    std::vector<std::string> env;  // NAME=value entries, replacing any inherited NAME
    std::vector<std::string> args;  // the program's command-line arguments
    // When set, standard input is this file of the directory (written by `prepare`, for inputs
    // too large to hold in memory) instead of `input`.
    std::string stdin_file;

    // The fault cases. When any of the four below is set, the program runs without the probe
    // (nothing is measured), with pipes as standard output and error that the test reads while
    // it runs, and a guard that kills it after 20 s.
    std::function<void()> in_child;  // runs in the child just before the program starts
    bool stdin_pipe = false;  // standard input is a pipe fed with `input` a few bytes at a time
    int signal = 0;           // a signal sent to the program once standard output holds...
    std::string signal_after; // ...these bytes; the input pipe stays open until then
    std::function<void(const std::string& dir)> inspect;  // looks at the directory at the end
};
Outcome run_program(std::string_view input, const Spawn& options = {});

// The numbers of a report page (CP932 bytes) by the column name of the batch output: the symbol in
// column 36 and the field after it.
std::map<std::string, std::string> report_numbers(const std::string& page);
// A batch input of `rows` rows drawn from `seed`, the same for the same two: sized and rated rows
// (BORE_INSTALLED given with DP or QMAX empty), dry and wet gas, every tap type, both pressure
// units, refused and short rows, quoted cells and a formula among the texts, and from a third of
// the way on CP932 texts, which decide the file's encoding there (the messages of the rows
// before it are UTF-8, those after it CP932).
std::string random_conditions(int rows, unsigned seed);

// The records of a CSV file as the batch form reads them.
std::vector<std::vector<std::string>> read_csv(const std::string& bytes);

// The material catalogue as a material question shows it after its clear screen, in UTF-8.
inline const std::string kCatalogue =
    "\x1b[2J"
    "\r\n ********************************************"
    "\r\n *                                          *"
    "\r\n *  配管・オリフィス・ノズル・ベンチュリ管  *"
    "\r\n *  ----------  一  覧  表  --------------  *"
    "\r\n *                                          *"
    "\r\n *  1･･SS41P (SS41,SGP,STPG etc.)           *"
    "\r\n *  2･･SCPH2 (SCPH2,SCPH21,MCB etc.)        *"
    "\r\n *  3･･FC20  (FC20,FCBM,SC49,etc.)          *"
    "\r\n *  4･･SUS410(SUS410,SUS430,630,440A etc.)  *"
    "\r\n *  5･･SUS310(SUS310S,NAR-A,NAR-B etc.)     *"
    "\r\n *  6･･SUS304(SUS304,SUS309 etc.)           *"
    "\r\n *  7･･SUS316(SUS316,317,SUS347 etc.)       *"
    "\r\n *  8･･HC    (H-C etc.)                     *"
    "\r\n *  9･･TITAN (Titan etc.)                   *"
    "\r\n *                               May.26,92  *"
    "\r\n ********************************************"
    "\r\n";

}  // namespace test

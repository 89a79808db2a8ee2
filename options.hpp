#pragma once
// The command line of the program, read by getopt_long with the GNU conventions: --opt=value and
// --opt value, "--" ends the options; the program takes no operand, except FILE after --pdf and
// STANDARD after --pipes.

#include <string>

#include "batch/batch.hpp"
#include "sizing/pipes.hpp"
#include "textio/devices.hpp"

struct Options {
    textio::ConsoleChoice encoding = textio::ConsoleChoice::automatic;  // of the dialogue
    bool iso2003 = false;  // the ISO 5167-2:2003 bore beside the legacy one
    bool uncertainty = false;  // with iso2003: the uncertainty of the 2003 flow
    bool batch = false;    // --batch FILE: the batch form instead of the dialogue
    batch::Options batch_options;
    bool pdf = false;               // --pdf OUT [FILE]: the PDF of a printer file, a mode of its own
    std::string pdf_output;         // OUT
    std::string pdf_input = "PRN";  // FILE
    // --datasheet OUT FILE, --migration OUT / --migration-csv OUT FILE: the reports over a batch
    // file, each a mode of its own; FILE is batch_options.input.
    std::string datasheet, migration, migration_csv;
    double threshold = 0.5;  // --threshold PERCENT, of the migration report
    bool reports() const { return !datasheet.empty() || !migration.empty() || !migration_csv.empty(); }
    bool pipes = false;             // --pipes [STANDARD]: the pipe tables listed, a mode of its own
    const sizing::pipes::Standard* pipes_standard = nullptr;  // STANDARD; none: every table
};

// What the command line asks for: run the program, or show the help or the version (standard
// output, exit status 0), or a usage error (standard error, exit status 2).
enum class Command { run, help, version, usage_error };

// Reads argv into `options`; on a usage error `error` says what is wrong. argv is permuted as
// getopt_long does, and the parser may be called again for another command line.
Command parse_options(int argc, char** argv, Options& options, std::string& error);

// The text of --help.
std::string usage();

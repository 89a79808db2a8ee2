#pragma once
// The batch form: a CSV file of conditions, one flow tag a row, each row sized from a fresh
// program state by the dialogue's own fields, calculation and check, and written out as the same
// row followed by its results; on request each row's report page goes to PRN.

#include <string>

#include "batch/csv.hpp"
#include "state/state.hpp"
#include "textio/io.hpp"

namespace batch {

struct Options {
    std::string input;                            // the file of conditions, "-" standard input
    std::string output;                           // the file of results, empty: standard output
    Encoding input_encoding = Encoding::unknown;  // forced, or decided by the file
    char separator = 0;                           // , ; or TAB; 0: found from the header
    char decimal = 0;  // the results' decimal mark, '.' or ','; 0: a comma in a semicolon or tab
                       // file that has a number cell read with a decimal comma: in every row of a
                       // regular file, from that row on in one read once
    bool formula_guard = true;                    // text cells that would be formulas get a '
    bool report = false;                          // each ok row's report page appended to PRN
    bool iso2003 = false;                         // the ISO 5167-2:2003 columns after CHECK
    bool uncertainty = false;                     // with iso2003: the 2003 uncertainty columns
    bool si_results = false;                      // --result-units=si: the results in SI, last
    enum class Format { by_name, csv, xlsx };
    Format output_format = Format::by_name;       // by_name: a workbook when output ends in .xlsx
    std::string sheet;                            // of a workbook input; empty: the first
    unsigned jobs = 1;                            // threads that size the rows; 0: one a core
};

// The most threads that --jobs takes.
constexpr unsigned kMostJobs = 1024;

// The report page of one calculation, as the dialogue writes it to unit s.IOUT.
using ReportPage = void (*)(textio::Io& io, State& s);

// Runs the batch and returns its exit status: 0 when every row is ok; 1 when a row has an error
// or failed (the output is complete all the same); 2 when a file cannot be read or written, the
// header is not usable, PRN fails, or a termination signal (recorded by textio's SystemDevices,
// which the caller holds) stopped the batch after a row. Messages and the closing summary go to
// standard error.
int run(const Options& options, ReportPage report);

}  // namespace batch

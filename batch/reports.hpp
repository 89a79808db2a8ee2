#pragma once
// The reports over a batch file: a datasheet page per row, and the migration report of an index
// of installed plates (its CSV, its PDF or both). The rows are sized and rated through sizing/
// as the batch form does; each PDF page is described in textio/sheet.hpp's lines, which go to
// the PDF helper that the caller starts.

#include <functional>
#include <string>
#include <string_view>

#include "batch/batch.hpp"

namespace batch {

// Where the description of the pages goes: open() once, before the first line (false, with the
// reason, when the helper cannot be started); write() the lines (false once the helper has
// gone); close() ends the description and gives the helper's exit status.
struct PageSink {
    std::function<bool(std::string& why)> open;
    std::function<bool(std::string_view lines)> write;
    std::function<int()> close;
};

// What the pages print of the program: its name and version.
struct ReportOptions {
    Options batch;                 // input, encoding, separator, iso2003, uncertainty
    std::string program;           // "orifice 1.2.0"
    std::string pdf, csv;          // the migration's outputs, either may be empty
    double threshold = 0.5;        // %: the migration's list of large flow errors
};

// orifice --datasheet OUT FILE: one page per row of FILE, the batch's results in full. The exit
// status: the batch's (0, or 1 when a row has an error or failed), 2 when the batch or the PDF
// could not be made.
int datasheets(const ReportOptions& options, PageSink& pages);

// orifice --migration OUT --migration-csv OUT FILE: the 2003 rating of each installed plate at
// its design DP and QMAX. The exit status as datasheets() gives it.
int migration(const ReportOptions& options, PageSink* pages);

}  // namespace batch

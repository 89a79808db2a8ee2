#pragma once
// The pages that the program describes (textio/sheet.hpp), drawn by the helper: the datasheets
// and the migration report.

#include <string>
#include <sys/types.h>

namespace pdf {

// The program's side: kHelper started as "orifice-pdf --sheets OUT", its standard input a pipe
// that takes the description.
class SheetsHelper {
public:
    // False, with the reason, when it cannot be started (or the build has no PDF output).
    bool start(const std::string& out, std::string& why);
    // Writes the description's lines; false once the helper has gone.
    bool write(const char* p, std::size_t n);
    // Ends the description and waits for the helper: its exit status (2 when it died).
    int finish();

private:
    int fd_ = -1;
    pid_t pid_ = -1;
};

// What kHelper does with --sheets: draws the pages described on descriptor `in` into OUT, which
// is replaced whole (a temporary file beside it, renamed) once the description has begun. Returns
// the exit status: 0, or 2 after one line on standard error.
int run_sheets(const std::string& out, int in);

}  // namespace pdf

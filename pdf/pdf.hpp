#pragma once
// The printed report as a PDF: the report pages of a printer file (PRN, as the dialogue and the
// batch form write it) read back into their records, and each page set on an A4 page in a
// fixed-pitch Japanese font, as a line printer shows it, with every character as text.

#include <string>
#include <string_view>
#include <vector>

#include "textio/devices.hpp"

namespace pdf {

// One report page of a printer file: the texts of its records, CP932 bytes without the line
// ends. A page begins with the text that follows a new-page advance (or the file's start) and
// ends at the next new-page advance; its records are the texts between the line ends.
struct Page {
    std::vector<std::string> records;
};

// The longest record that a printer file holds: the program's longest is 65 bytes.
inline constexpr std::size_t kLongestRecord = 200;

// Reads a printer file page by page, holding no more of it than one page and a buffer. A page
// ends only at the new-page advance CR LF FF BS SP CR; a record ends at CR LF. What follows the
// last new-page advance is no page when it holds nothing but line ends, and a torn page (a file
// cut while a report was written) when it holds more. The file is refused, with the reason, when
// its bytes are not a printer file: a record longer than kLongestRecord bytes, or bytes that are
// not CP932 characters spread wider than the 20 bytes of a typed text within one record.
class PageReader {
public:
    enum class Next { page, end, refused, torn, failed };
    explicit PageReader(textio::ByteSource& source) : source_(source) {}
    // The next page into `page`: Next::page, or why there is none (the end of the file; refused
    // or torn, with why(); failed: the read failed, why() says why).
    Next next(Page& page);
    const std::string& why() const { return why_; }

private:
    bool more();
    textio::ByteSource& source_;
    std::string held_;    // bytes read and not yet taken, from at_
    std::size_t at_ = 0;  // the start of the next record
    bool ended_ = false;  // the source is at its end
    bool done_ = false;   // next() has returned what ends the file
    std::size_t pages_ = 0;
    std::string why_;
};

// A whole printer file split into its report pages, as PageReader reads it; false, with the
// reason, when it is refused or torn.
bool read_pages(std::string_view file, std::vector<Page>& pages, std::string& why);

// One character of a record as drawn: its text in UTF-8, the column where it starts (its byte
// offset in the record) and the columns it takes (its CP932 bytes: two for a double-byte
// character, one for ASCII and half-width katakana). A control byte, and a byte that does not
// make a CP932 character, is the mark U+FFFD in one column.
struct Cell {
    std::string utf8;
    int column;
    int width;
    bool mark;
};
std::vector<Cell> cells(std::string_view record);

// The tag number of a report page (the text after "ＴＡＧ Ｎｏ："), in UTF-8 without its
// surrounding blanks; empty when the page has none.
std::string tag_number(const Page& page);

// orifice --pdf OUT [FILE]: starts the program kHelper from the program's own directory with OUT
// and FILE, in place of this process. Returns only when that fails, or in a program built without
// PDF output, with exit status 2 after one line on standard error.
inline constexpr const char* kHelper = "orifice-pdf";
int start(const std::string& out, const std::string& file);
// The helper's path: kHelper in the directory of the running program.
std::string helper_path();

// What kHelper does: writes one A4 page of OUT for each report page of FILE, read twice as a
// stream (once for the layout and the title, once to draw) under a shared lock, so that no page
// that the program's writers (which lock PRN exclusively) are writing is read. Returns the exit
// status: 0, or 2 after one line on standard error (FILE missing, empty, torn or not a printer
// file, OUT not writable, the font not installed). OUT is replaced whole (textio::ReplacedFile:
// a link's target by a rename beside it); only a device, a FIFO or a standard stream is written in
// place. A termination signal removes the temporary file, and a file-size limit fails the write.
int run(const std::string& out, const std::string& file);

}  // namespace pdf

#pragma once
// The printed report as a PDF: the report pages of a printer file (PRN, as the dialogue and the
// batch form write it) read back into their records, and each page set on an A4 page in a
// fixed-pitch Japanese font, as a line printer shows it, with every character as text.

#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// One report page of a printer file: the texts of its records, CP932 bytes without the line
// ends. A page begins with the text that follows a new-page advance (or the file's start) and
// ends at the next new-page advance; its records are the texts between the line ends.
struct Page {
    std::vector<std::string> records;
};

// The longest record that a printer file holds: the program's longest is 65 bytes.
inline constexpr std::size_t kLongestRecord = 200;

// Splits a printer file into its report pages. A page ends only at the new-page advance
// CR LF FF BS SP CR; a record ends at CR LF; the last page is left out when it holds nothing but
// line ends. False, with the reason, when the bytes are not a printer file: a record longer than
// kLongestRecord bytes, or bytes that are not CP932 characters spread wider than the 20 bytes of
// a typed text within one record.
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

// What kHelper does: writes one A4 page of OUT for each report page of FILE. Returns the exit
// status: 0, or 2 after one line on standard error (FILE missing, empty or not a printer file,
// OUT not writable, the font not installed). A regular or missing OUT is written to a temporary
// file beside it and renamed; any other OUT (a FIFO, /dev/stdout) is written in place.
int run(const std::string& out, const std::string& file);

}  // namespace pdf

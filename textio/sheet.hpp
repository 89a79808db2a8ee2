#pragma once
// A page of a report described for the PDF helper, which draws it: the program writes the lines,
// orifice-pdf reads them from a pipe. Each line is a kind letter and its fields, separated by TAB,
// in UTF-8; a field never holds a TAB or a line end (add() makes every control byte a blank).
//
//   M name value        the document's metadata: title, subject, date (YYYY-MM-DDTHH:MM:SSZ)
//   P                   a new A4 page
//   T title right       the page's title line, in bold, and a text at its right end
//   G label value ...   a row of the header grid: each cell a small label above its value
//   H text              a section heading, in bold
//   C column ...        the columns of the tables that follow: l or r (the alignment) and the
//                       width in percent of the line, "l30"
//   B cell ...          a table's heading row, in bold
//   R cell ...          a table row
//   X heading           a framed box: its heading in bold, then its L lines
//   L text              a line of the box, wrapped at its width
//   F left right        the page's footer line
//   E                   the end: a description without it was cut short, and draws nothing

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace textio::sheet {

// One line of the given kind appended to `out`, its fields made single-line.
void add(std::string& out, char kind, std::initializer_list<std::string_view> fields = {});
void add(std::string& out, char kind, const std::vector<std::string>& fields);

// One line without its line end split into its kind and fields (views into `line`); false for
// an empty line.
bool split(std::string_view line, char& kind, std::vector<std::string_view>& fields);

}  // namespace textio::sheet

// The lines of a page's description, written and split.
#include "textio/sheet.hpp"

namespace textio::sheet {

namespace {

// The TAB goes before the text, so an empty field still counts and split() finds it again.
void field(std::string& out, std::string_view text) {
    out += '\t';
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // become blanks.
    for (const char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
}

}  // namespace

void add(std::string& out, char kind, std::initializer_list<std::string_view> fields) {
    out += kind;
    for (std::string_view f : fields) field(out, f);
    out += '\n';
}

void add(std::string& out, char kind, const std::vector<std::string>& fields) {
    out += kind;
    for (const std::string& f : fields) field(out, f);
    out += '\n';
}

bool split(std::string_view line, char& kind, std::vector<std::string_view>& fields) {
    fields.clear();
    if (line.empty()) return false;
    kind = line[0];
    // In a line from add(), `at` stands on the TAB before a field, so a final TAB yields an empty
    // field: "R\ta\t" gives "a" from 1, then "" from 3.
    for (std::size_t at = 1; at < line.size();) {
        const std::size_t from = at + 1, end = line.find('\t', from);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        fields.push_back(line.substr(from, stop - from));
        at = stop;
    }
    return true;
}

}  // namespace textio::sheet

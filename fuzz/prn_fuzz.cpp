// The page reader of --pdf on any file: the fuzzer's bytes are the printer file.
//
// Checked: reading ends; a refused or torn file has its reason; read in pieces of sizes taken
// from its first bytes (as a pipe or a file in reads of any size gives it), the file gives the
// same pages and the same refusal; the pages of a file read are its bytes
// again when their records are joined by CR LF and the pages by CR LF FF BS SP CR, less a last
// page of line ends only; no record is longer than the longest a printer file holds; every
// record's characters cover its bytes column by column, one or two columns each, a mark in one,
// in valid UTF-8; a tag number is valid UTF-8 without surrounding blanks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "batch/csv.hpp"
#include "fuzz/csv_records.hpp"
#include "pdf/pdf.hpp"

namespace {

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "broken invariant: %s\n%s\n", what, detail.c_str());
    std::abort();
}

// A source of bytes from a batch::Source.
class PieceSource : public textio::ByteSource {
public:
    explicit PieceSource(batch::Source source) : source_(std::move(source)) {}
    std::size_t read(char* buf, std::size_t n) override { return source_(buf, n); }

private:
    batch::Source source_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    std::vector<pdf::Page> pages;
    std::string why;
    const bool read = pdf::read_pages(file, pages, why);
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 4); ++i) sizes.push_back(1 + data[i] % 97);
    if (sizes.empty()) sizes.push_back(1);
    PieceSource source(fuzz::pieces_of(file, sizes));
    pdf::PageReader reader(source);
    std::vector<pdf::Page> in_pieces;
    pdf::PageReader::Next next;
    for (pdf::Page page; (next = reader.next(page)) == pdf::PageReader::Next::page;) in_pieces.push_back(page);
    if ((next == pdf::PageReader::Next::end) != read || (!read && reader.why() != why))
        fail("read in pieces, the file gives another end", why + " / " + reader.why());
    if (read && in_pieces.size() != pages.size()) fail("read in pieces, other pages");
    for (std::size_t p = 0; read && p < pages.size(); ++p)
        if (in_pieces[p].records != pages[p].records) fail("read in pieces, another page", std::to_string(p + 1));
    if (!read) {
        if (why.empty()) fail("a refused file without its reason");
        return 0;
    }
    std::string joined;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) joined += "\r\n\f\b \r";
        const pdf::Page& page = pages[p];
        for (std::size_t r = 0; r < page.records.size(); ++r) {
            const std::string& record = page.records[r];
            if (r > 0) joined += "\r\n";
            joined += record;
            if (record.size() > pdf::kLongestRecord) fail("a record longer than a printer file holds");
            int column = 0;
            for (const pdf::Cell& cell : pdf::cells(record)) {
                if (cell.column != column) fail("a character not at the column after the one before", record);
                if (cell.width != 1 && cell.width != 2) fail("a character neither one nor two columns wide", record);
                if (cell.mark && (cell.width != 1 || cell.utf8 != "\xEF\xBF\xBD")) fail("a mark not U+FFFD in one column");
                if (cell.utf8.empty() || !batch::valid_utf8(cell.utf8)) fail("a character that is no UTF-8 text", record);
                column += cell.width;
            }
            if (column != static_cast<int>(record.size())) fail("characters that do not cover the record", record);
        }
        const std::string tag = pdf::tag_number(page);
        if (!batch::valid_utf8(tag) || (!tag.empty() && (tag.front() == ' ' || tag.back() == ' ')))
            fail("a tag number that is no trimmed UTF-8 text", tag);
    }
    // What is left after the pages: nothing, or a last page of line ends alone.
    if (file.substr(0, joined.size()) != joined) fail("pages that are not the file's bytes");
    std::string_view rest = file.substr(joined.size());
    if (!rest.empty()) {
        if (!pages.empty()) {
            if (rest.substr(0, 6) != "\r\n\f\b \r") fail("bytes after the last page that are no new page");
            rest.remove_prefix(6);
        }
        for (; rest.size() >= 2 && rest.substr(0, 2) == "\r\n";) rest.remove_prefix(2);
        if (!rest.empty()) fail("a last page left out that holds more than line ends");
    }
    return 0;
}

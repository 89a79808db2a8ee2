// The printer file read back into its report pages, records and characters.
#include <algorithm>

#include "pdf/pdf.hpp"
#include "textio/console.hpp"
#include "textio/cp932.hpp"
#include "textio/records.hpp"

namespace pdf {

namespace {

// The advances that textio writes before a record: a new page, and a new line.
constexpr std::string_view kNewPage = "\r\n\f\b \r";
constexpr std::string_view kLineEnd = "\r\n";

// A typed text (TAGNO, SEIBAN, FLUID) is the one part of a record that may hold bytes that are
// not CP932 characters; it is 20 bytes long.
constexpr int kTypedText = 20;

constexpr std::string_view kMark = "\xEF\xBF\xBD";  // U+FFFD

bool control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::vector<Cell> cells(std::string_view record) {
    std::vector<Cell> out;
    out.reserve(record.size());
    for (std::size_t i = 0; i < record.size();) {
        const auto c = static_cast<unsigned char>(record[i]);
        const int column = static_cast<int>(i);
        const bool pair = textio::cp932::lead_byte(c) && i + 1 < record.size() &&
                          textio::cp932::trail_byte(static_cast<unsigned char>(record[i + 1]));
        const std::size_t n = pair ? 2 : 1;
        std::string utf8;
        if (control(c) || !textio::cp932_to_utf8(record.substr(i, n), utf8) || utf8.empty()) {
            // Each byte of what does not convert is one mark, so that the columns stay.
            for (std::size_t k = 0; k < n; ++k) out.push_back({std::string(kMark), column + static_cast<int>(k), 1, true});
        } else {
            out.push_back({std::move(utf8), column, static_cast<int>(n), false});
        }
        i += n;
    }
    return out;
}

bool read_pages(std::string_view file, std::vector<Page>& pages, std::string& why) {
    pages.clear();
    for (std::size_t at = 0; at <= file.size();) {
        const std::size_t end = file.find(kNewPage, at);
        const std::string_view body = file.substr(at, end == std::string_view::npos ? file.size() - at : end - at);
        Page page;
        for (std::size_t from = 0; from <= body.size();) {
            const std::size_t stop = std::min(body.find(kLineEnd, from), body.size());
            const std::string_view record = body.substr(from, stop - from);
            const std::string where = "record " + std::to_string(page.records.size() + 1) + " of page " +
                                      std::to_string(pages.size() + 1);
            if (record.size() > kLongestRecord) {
                why = where + " is longer than " + std::to_string(kLongestRecord) + " bytes";
                return false;
            }
            int first = -1, last = -1;  // the marks of the record
            for (const Cell& cell : cells(record)) {
                if (!cell.mark) continue;
                if (first < 0) first = cell.column;
                last = cell.column;
            }
            if (first >= 0 && last - first >= kTypedText) {
                why = where + " holds bytes that are not CP932 text";
                return false;
            }
            page.records.emplace_back(record);
            from = stop + kLineEnd.size();
        }
        const bool final_page = end == std::string_view::npos;
        const bool blank = std::all_of(page.records.begin(), page.records.end(),
                                       [](const std::string& r) { return r.empty(); });
        if (!(final_page && blank)) pages.push_back(std::move(page));
        if (final_page) break;
        at = end + kNewPage.size();
    }
    return true;
}

std::string tag_number(const Page& page) {
    // ' ' 6X "ＴＡＧ Ｎｏ：" 16X TAGNO (A20), as the report writes it.
    static constexpr textio::Text kLabel("ＴＡＧ Ｎｏ：");
    constexpr std::size_t kGap = 16;
    for (const std::string& record : page.records) {
        const std::size_t at = record.find(kLabel.bytes());
        if (at == std::string::npos) continue;
        const std::size_t from = at + kLabel.bytes().size() + kGap;
        std::string tag;
        if (from < record.size())
            for (const Cell& cell : cells(std::string_view(record).substr(from, kTypedText))) tag += cell.utf8;
        const std::size_t first = tag.find_first_not_of(' ');
        return first == std::string::npos ? std::string() : tag.substr(first, tag.find_last_not_of(' ') - first + 1);
    }
    return {};
}

}  // namespace pdf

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

namespace {

// The new-page advance after the line end that ends a page's last record.
constexpr std::string_view kPageStart = kNewPage.substr(kLineEnd.size());
// What one read asks of the source.
constexpr std::size_t kChunk = 64 * 1024;

// Empty, or why the record `number` of page `page` is no record of a printer file.
std::string refused(std::string_view record, std::size_t number, std::size_t page) {
    const std::string where = "record " + std::to_string(number) + " of page " + std::to_string(page);
    if (record.size() > kLongestRecord) return where + " is longer than " + std::to_string(kLongestRecord) + " bytes";
    int first = -1, last = -1;  // the marks of the record
    for (const Cell& cell : cells(record)) {
        if (!cell.mark) continue;
        if (first < 0) first = cell.column;
        last = cell.column;
    }
    if (first >= 0 && last - first >= kTypedText) return where + " holds bytes that are not CP932 text";
    return {};
}

// Bytes from memory, as a source.
class MemorySource : public textio::ByteSource {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(char* buf, std::size_t n) override {
        n = std::min(n, bytes_.size());
        bytes_.copy(buf, n);
        bytes_.remove_prefix(n);
        return n;
    }

private:
    std::string_view bytes_;
};

}  // namespace

// Reads once more, the bytes taken dropped first; false when the read failed.
bool PageReader::more() {
    held_.erase(0, at_);
    at_ = 0;
    const std::size_t had = held_.size();
    held_.resize(had + kChunk);
    const std::size_t n = source_.read(held_.data() + had, kChunk);
    held_.resize(had + n);
    if (n > 0) return true;
    why_ = source_.failure();
    ended_ = true;
    return why_.empty();
}

PageReader::Next PageReader::next(Page& page) {
    page.records.clear();
    if (done_) return Next::end;
    for (;;) {
        // A record: up to its line end, the end of the file, or as far as shows it is too long.
        std::size_t stop;
        while ((stop = held_.find(kLineEnd, at_)) == std::string::npos && !ended_ &&
               held_.size() - at_ <= kLongestRecord + 1)
            if (!more()) return done_ = true, Next::failed;
        const std::size_t end = stop == std::string::npos ? held_.size() : stop;
        const std::string_view record(held_.data() + at_, end - at_);
        why_ = refused(record, page.records.size() + 1, pages_ + 1);
        if (!why_.empty()) return done_ = true, Next::refused;
        page.records.emplace_back(record);
        if (stop == std::string::npos) {
            // The end of the file: what follows the last page.
            done_ = true;
            if (std::all_of(page.records.begin(), page.records.end(), [](const std::string& r) { return r.empty(); }))
                return Next::end;
            why_ = "ends inside page " + std::to_string(pages_ + 1) + " (a torn page)";
            return Next::torn;
        }
        at_ = stop + kLineEnd.size();
        while (held_.size() - at_ < kPageStart.size() && !ended_)
            if (!more()) return done_ = true, Next::failed;
        if (std::string_view(held_).substr(at_, kPageStart.size()) == kPageStart) {
            at_ += kPageStart.size();
            ++pages_;
            return Next::page;
        }
    }
}

bool read_pages(std::string_view file, std::vector<Page>& pages, std::string& why) {
    pages.clear();
    MemorySource source(file);
    PageReader reader(source);
    for (Page page;;) {
        switch (reader.next(page)) {
            case PageReader::Next::page: pages.push_back(std::move(page)); continue;
            case PageReader::Next::end: return true;
            default: why = reader.why(); return false;
        }
    }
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

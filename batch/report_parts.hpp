#pragma once
// What the datasheets and the migration report share: the date they print, the pages' sink held
// open, the texts of a CSV cell in UTF-8.

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "batch/csv.hpp"
#include "batch/reports.hpp"
#include "sizing/sizing.hpp"
#include "textio/sheet.hpp"

namespace batch::parts {

// The report's date: SOURCE_DATE_EPOCH when set (reproducible output), otherwise the input's
// modification time (standard input's for "-"); "2027-01-02" and the metadata's
// "2027-01-02T18:53:48Z", UTC.
struct Date {
    std::string day, stamp;
};
Date report_date(const std::string& input);

// The columns of FILE's header that the reading of a row takes, as the batch finds them: the
// conditions, the installed bore, the pipe (PIPE_STANDARD, PIPE_SIZE, PIPE_SCHEDULE).
struct Columns {
    std::array<std::optional<std::size_t>, sizing::kFields> at;
    std::optional<std::size_t> bore;
    std::array<std::optional<std::size_t>, 3> pipe;
    std::size_t fields = 0;

    explicit Columns(const Row& header);
    // "the header has no column D20", or empty: PHAI may be left out, and D20 where the pipe is named.
    std::string missing() const;
    // The cells of a row for sizing::read_row, its installed bore left out unless `with_bore`.
    sizing::RowCells cells(const Row& row, bool with_bore) const;
};

// How FILE is read, as the batch reads it: the encoding and separator given, or found by the
// header's known names; blank rows skipped.
Dialect dialect(const Options& o);
// How a row's cells are read: its texts' encoding and the file's separator.
sizing::CellForm cell_form(const Reader& reader);

// A cell of a file in `encoding` as UTF-8 (CP932 converted; what does not convert kept as read).
std::string utf8(std::string_view cell, Encoding encoding);

// The pages' description, written out a page at a time; the first failure kept.
class Pages {
public:
    explicit Pages(PageSink& sink) : sink_(sink) {}
    bool open(std::string& why) { return opened_ = sink_.open(why); }
    std::string& lines() { return lines_; }
    // The lines held so far written out.
    void flush() {
        if (ok_ && !lines_.empty()) ok_ = sink_.write(lines_);
        lines_.clear();
    }
    // The helper's exit status once the description is complete.
    int close() {
        textio::sheet::add(lines_, 'E');
        flush();
        return opened_ ? sink_.close() : 2;
    }

private:
    PageSink& sink_;
    std::string lines_;
    bool opened_ = false, ok_ = true;
};

}  // namespace batch::parts

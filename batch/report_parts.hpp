#pragma once
// What the datasheets and the migration report share: the date they print, the pages' sink held
// open, the texts of a CSV cell in UTF-8.

#include <ctime>
#include <string>
#include <string_view>

#include "batch/reports.hpp"
#include "textio/sheet.hpp"

namespace batch::parts {

// The report's date: SOURCE_DATE_EPOCH when set (reproducible output), otherwise the input's
// modification time (standard input's for "-"); "2027-01-02" and the metadata's
// "2027-01-02T18:53:48Z", UTC.
struct Date {
    std::string day, stamp;
};
Date report_date(const std::string& input);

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

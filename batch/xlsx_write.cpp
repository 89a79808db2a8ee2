// The results as a workbook, by libxlsxwriter in its constant-memory mode (each row written out
// as it ends): numbers as numbers shown with their printed decimals, texts as texts.
#include <sys/stat.h>
#include <xlsxwriter.h>

#include <charconv>
#include <ctime>
#include <cstdlib>
#include <algorithm>
#include <cerrno>
#include <map>

#include "batch/workbook.hpp"
#include "textio/console.hpp"

namespace batch {

namespace {

// A decimal as the results print it: its value and the number format that shows the same
// digits ("0.000", or "0.00E+00" for a field with an exponent); nothing for any other text.
bool printed_number(std::string_view f, double& value, std::string& format) {
    // A single leading sign is stepped over, and an empty field starts at 0, so the scans below
    // read nothing and it is refused for having no digits.
    std::size_t i = f.empty() || (f[0] != '-' && f[0] != '+') ? 0 : 1;
    const std::size_t integer_begin = i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    std::size_t digits = i - integer_begin, decimals = 0;
    if (i < f.size() && f[i] == '.') {
        const std::size_t begin = ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
        decimals = i - begin;
        digits += decimals;
    }
    // A lone sign or point, such as "-" or ".", stays text. At least one digit also means that f
    // is not empty, which the reading of f[0] below relies on.
    if (digits == 0) return false;
    bool exponent = false;
    if (i < f.size() && (f[i] == 'E' || f[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < f.size() && (f[j] == '+' || f[j] == '-')) ++j;
        const std::size_t begin = j;
        while (j < f.size() && f[j] >= '0' && f[j] <= '9') ++j;
        // An exponent mark needs digits after it: "1E" and "1E+" are texts.
        if (j == begin) return false;
        exponent = true;
        i = j;
    }
    if (i != f.size()) return false;
    // std::from_chars takes a leading minus but no plus, so "+1.50" is handed over as "1.50".
    const std::string copy(f[0] == '+' ? f.substr(1) : f);
    const auto [end, error] = std::from_chars(copy.data(), copy.data() + copy.size(), value);
    // A value out of a double's range, such as "1E999", is refused here and keeps its printed
    // text.
    if (error != std::errc() || end != copy.data() + copy.size()) return false;
    // "-12.50" has two decimals and gives "0.00"; "1.234E+05" gives "0.000E+00"; "5." has none and
    // gives "0".
    format = decimals ? "0." + std::string(decimals, '0') : "0";
    if (exponent) format += "E+00";
    return true;
}

// What the sheet summary holds besides the counts.
struct WorkbookFacts {
    std::string input;                                         // the input file's name
    std::vector<std::pair<std::string, std::string>> options;  // the options given, and their values
    std::time_t date = 0;                                      // of the workbook's properties
};

// The options of the batch, as the summary lists them.
std::vector<std::pair<std::string, std::string>> in_words(const Options& o) {
    std::vector<std::pair<std::string, std::string>> words;
    if (!o.sheet.empty()) words.emplace_back("--sheet", o.sheet);
    if (o.input_encoding != Encoding::unknown)
        words.emplace_back("--input-encoding", o.input_encoding == Encoding::utf8 ? "utf-8" : "cp932");
    if (o.separator) words.emplace_back("--separator", o.separator == '\t' ? "tab" : std::string(1, o.separator));
    if (!o.formula_guard) words.emplace_back("--no-formula-guard", "");
    if (o.report) words.emplace_back("--report", "");
    if (o.iso2003) words.emplace_back("--iso2003", "");
    if (o.uncertainty) words.emplace_back("--uncertainty", "");
    return words;
}

// A set SOURCE_DATE_EPOCH goes before the file's modification time. Either way the date does not
// come from the clock, so a repeated run on the same file gives the same one; it is 0 if fstat
// fails.
std::time_t date_of(int fd) {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) return std::strtoll(epoch, nullptr, 10);
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_mtime : 0;
}

// Cells go in at a cursor, row_ and column_, which only moves forward: each field, text or number
// takes one column and end_record starts the next row. Row 0 is the header, and it settles the
// status column and the width of the filter. close comes last, since it frees the workbook that
// sheet_ and the formats belong to.
class Workbook final : public WorkbookRecords {
public:
    Workbook(const std::string& path, const WorkbookFacts& facts, std::function<bool()> cp932)
        : facts_(facts), cp932_(std::move(cp932)) {
        lxw_workbook_options options = {};
        options.constant_memory = LXW_TRUE;
        book_ = workbook_new_opt(path.c_str(), &options);
        // The remaining pointers stay null here, so opened() has to be asked before anything is
        // written.
        if (!book_) return;
        sheet_ = workbook_add_worksheet(book_, "results");
        not_ok_ = workbook_add_format(book_);
        format_set_font_color(not_ok_, LXW_COLOR_RED);
        format_set_bold(not_ok_);
        header_ = workbook_add_format(book_);
        format_set_bold(header_);
        lxw_doc_properties properties = {};
        properties.created = facts.date;
        // The property is a plain char*, but the library only copies the text, so the literal is
        // not written to.
        properties.title = const_cast<char*>("orifice results");
        workbook_set_properties(book_, &properties);
    }
    ~Workbook() override {
        if (book_) lxw_workbook_free(book_);  // not closed: the file is not wanted
    }
    bool opened() const { return book_ && sheet_; }

    void field(std::string_view bytes) override {
        double v = 0;
        std::string format;
        // Names in the header row stay texts even where they look like numbers.
        if (row_ > 0 && printed_number(bytes, v, format)) put_number(v, number_format(format));
        else text(bytes);
    }
    void text(std::string_view bytes) override {
        // An empty text writes no cell but still takes its column, so later fields stay under
        // their headers.
        if (!bytes.empty()) {
            if (cp932_()) {
                textio::cp932_to_utf8(std::string(bytes), utf8_);
            } else {
                utf8_.assign(bytes);
            }
            // The status is compared as the raw bytes, before any conversion; a cell other than
            // "ok" under the status header is red and bold.
            lxw_format* format = row_ == 0 ? header_ : column_ == status_column_ && bytes != "ok" ? not_ok_ : nullptr;
            check(worksheet_write_string(sheet_, row_, column_, utf8_.c_str(), format));
            if (row_ == 0) {
                // The first header named STATUS wins; a later duplicate is an ordinary column.
                if (bytes == "STATUS" && status_column_ == kNone) status_column_ = column_;
                // The width counts UTF-8 bytes plus 2, with 8.43 as the least: an 11-letter name
                // gets 13, a 3-letter one 8.43.
                worksheet_set_column(sheet_, column_, column_, std::max<double>(8.43, utf8_.size() + 2.0), nullptr);
            }
        }
        ++column_;
    }
    // Unlike field, this sets no number format, so the decimals as printed are not kept. Bytes
    // that do not parse to their end go in as text.
    void number(std::string_view bytes) override {
        double v = 0;
        const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), v);
        if (error == std::errc() && end == bytes.data() + bytes.size()) put_number(v, nullptr);
        else text(bytes);
    }
    void end_record() override {
        if (row_ == 0) {
            worksheet_freeze_panes(sheet_, 1, 0);
            // The header's column count is kept for the filter; longer or shorter records do not
            // change it.
            columns_ = column_;
        }
        ++row_;
        column_ = 0;
    }
    // Nothing is written out here; the result only tells whether a cell has failed so far.
    bool flush() override { return error_ == 0; }
    int error() const override { return error_; }

    bool close(const std::vector<std::pair<std::string, std::uint64_t>>& counts) override {
        // row_ is one past the last record: a header and three records leave it at 4, and the
        // filter covers rows 0 to 3. The test keeps both subtractions from going below zero.
        if (row_ > 0 && columns_ > 0) worksheet_autofilter(sheet_, 0, 0, row_ - 1, static_cast<lxw_col_t>(columns_ - 1));
        lxw_worksheet* summary = workbook_add_worksheet(book_, "summary");
        worksheet_set_column(summary, 0, 0, 16, nullptr);
        worksheet_set_column(summary, 1, 1, 40, nullptr);
        lxw_row_t r = 0;
        const auto line = [&](const std::string& name, const std::string& value) {
            worksheet_write_string(summary, r, 0, name.c_str(), header_);
            if (!value.empty()) worksheet_write_string(summary, r, 1, value.c_str(), nullptr);
            ++r;
        };
        for (const auto& [name, count] : counts) {
            worksheet_write_string(summary, r, 0, name.c_str(), header_);
            worksheet_write_number(summary, r++, 1, static_cast<double>(count), nullptr);
        }
        line("version", "orifice " ORIFICE_VERSION);
        line("input", facts_.input);
        for (const auto& [name, value] : facts_.options) line(name, value);
        const lxw_error e = workbook_close(book_);
        // workbook_close frees the workbook even when it fails, so the pointer is cleared to keep
        // the destructor from freeing it again.
        book_ = nullptr;
        // An error from an earlier cell is kept over that of closing.
        if (e != LXW_NO_ERROR && error_ == 0) error_ = e == LXW_ERROR_CREATING_TMPFILE ? ENOSPC : EIO;
        return error_ == 0;
    }

private:
    static constexpr std::size_t kNone = ~std::size_t(0);

    // Formats are shared by code, so "1.25" and "-3.50" use one "0.00" and the workbook does not
    // gain a format for every cell. The workbook owns them; the map only points to them.
    lxw_format* number_format(const std::string& code) {
        auto it = formats_.find(code);
        if (it == formats_.end()) {
            lxw_format* f = workbook_add_format(book_);
            format_set_num_format(f, code.c_str());
            it = formats_.emplace(code, f).first;
        }
        return it->second;
    }
    void put_number(double v, lxw_format* format) {
        check(worksheet_write_number(sheet_, row_, column_, v, format));
        ++column_;
    }
    void check(lxw_error e) {
        // A row beyond the sheet's rows, a column beyond its columns, a text beyond a cell's
        // characters: a CSV input may hold them, a sheet cannot.
        const bool beyond = e == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE || e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED;
        // Only the first error is kept, as an errno value, and writing goes on after it.
        if (e != LXW_NO_ERROR && error_ == 0) error_ = beyond ? EOVERFLOW : EIO;
    }

    WorkbookFacts facts_;
    std::function<bool()> cp932_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format *not_ok_ = nullptr, *header_ = nullptr;
    std::map<std::string, lxw_format*> formats_;
    lxw_row_t row_ = 0;
    std::size_t column_ = 0, columns_ = 0, status_column_ = kNone;
    // Kept between cells so that its storage is reused.
    std::string utf8_;
    int error_ = 0;
};

}  // namespace

// fd serves only for the date. On failure the result is null and error is set; otherwise error is
// left as it was.
std::unique_ptr<WorkbookRecords> open_workbook(const std::string& path, const Options& options,
                                               const std::string& input, int fd, std::function<bool()> cp932,
                                               std::string& error) {
    const WorkbookFacts facts{input, in_words(options), date_of(fd)};
    auto book = std::make_unique<Workbook>(path, facts, std::move(cp932));
    if (!book->opened()) {
        error = "cannot start the workbook " + path;
        return nullptr;
    }
    return book;
}

}  // namespace batch

// The rows of a workbook's sheet: the ZIP read by libzip, its XML parts by expat. The shared
// strings and the cell styles are held (bounded by kEntryBytes); the sheet is parsed as it
// inflates, one row at a time, so that memory stays bounded whatever its length.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <strings.h>
#include <cstdlib>

#include "batch/workbook.hpp"

namespace batch {

// A const at namespace scope is local to its file by default. The extern declaration in the header
// gives this one external linkage, so the header has to be included here.
const bool kWorkbooks = true;
const char* const kWorkbooksMissing = "";

namespace {

// An element's or attribute's name without its namespace (the parser joins them with '|').
std::string_view local(const XML_Char* name) {
    // The name "ns|row" gives "row", and a name without a bar is returned whole. The last bar is
    // the one that counts, as the local name comes after the namespace. Elements of different
    // namespaces with the same local name are therefore treated alike.
    const std::string_view n(name);
    const std::size_t bar = n.rfind('|');
    return bar == std::string_view::npos ? n : n.substr(bar + 1);
}

// Expat passes names and values alternately, ended by a null pointer. Since the prefix is dropped,
// "id" also finds the r:id of a sheet element. The returned text lives only as long as the
// handler's call, so callers copy what they keep.
const char* attribute(const XML_Char** attributes, std::string_view name) {
    for (const XML_Char** a = attributes; *a; a += 2)
        if (local(a[0]) == name) return a[1];
    return nullptr;
}

// Every byte that is not a UTF-8 continuation byte (binary 10xxxxxx) starts a character. The two
// bytes C3 A9 of "é" count as one.
std::size_t characters(std::string_view utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string too_long_cell() { return "a cell of more than " + std::to_string(kCellCharacters) + " characters"; }

// One XML part, parsed as its bytes come. A document type declaration, which no part of a
// workbook has, is refused: no entity is ever defined, let alone expanded.
class Xml {
public:
    using Start = std::function<void(std::string_view name, const XML_Char** attributes)>;
    using End = std::function<void(std::string_view name)>;
    using Text = std::function<void(std::string_view text)>;

    Xml(Start start, End end, Text text) : start_(std::move(start)), end_(std::move(end)), text_(std::move(text)) {
        // The bar given here as the separator is the one that local() looks for.
        parser_ = XML_ParserCreateNS(nullptr, '|');
        // The parser keeps this address for its callbacks. The object must stay where it was
        // built, which is why copying is deleted below.
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, on_start, on_end);
        XML_SetCharacterDataHandler(parser_, on_text);
        XML_SetStartDoctypeDeclHandler(parser_, on_doctype);
    }
    ~Xml() { XML_ParserFree(parser_); }
    Xml(const Xml&) = delete;
    Xml& operator=(const Xml&) = delete;

    // Stops the parse for good with the reason.
    void fail(std::string why) {
        // The first reason is kept. Expat may still call some handlers after a stop, and a later
        // complaint must not hide the cause.
        if (failure_.empty()) failure_ = std::move(why);
        XML_StopParser(parser_, XML_FALSE);
    }
    // Stops the parse after the element at hand, to be resumed.
    void pause() { XML_StopParser(parser_, XML_TRUE); }

    // XML_STATUS_OK, _SUSPENDED or _ERROR (failure() then says why).
    XML_Status parse(const char* bytes, std::size_t n, bool last) {
        // The length becomes an int, so pieces have to stay below 2 GiB; the callers pass at most
        // kChunk bytes. A call with no bytes and last set closes the document and reports one that
        // was cut short.
        return check(XML_Parse(parser_, bytes, static_cast<int>(n), last));
    }
    XML_Status resume() { return check(XML_ResumeParser(parser_)); }
    const std::string& failure() const { return failure_; }

private:
    XML_Status check(XML_Status status) {
        // After fail() Expat only reports that the parse was aborted, so its own message is used
        // only when no reason was recorded.
        if (status == XML_STATUS_ERROR && failure_.empty())
            failure_ = std::string("XML: ") + XML_ErrorString(XML_GetErrorCode(parser_)) + " on line " +
                       std::to_string(XML_GetCurrentLineNumber(parser_));
        return status;
    }
    static void on_start(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<Xml*>(self)->start_(local(name), attributes);
    }
    static void on_end(void* self, const XML_Char* name) { static_cast<Xml*>(self)->end_(local(name)); }
    static void on_text(void* self, const XML_Char* s, int n) {
        static_cast<Xml*>(self)->text_(std::string_view(s, static_cast<std::size_t>(n)));
    }
    static void on_doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        static_cast<Xml*>(self)->fail("a document type declaration, which a workbook never has");
    }

    XML_Parser parser_;
    Start start_;
    End end_;
    Text text_;
    std::string failure_;
};

// An entry of the ZIP, inflated piece by piece; refused once it passes `limit` bytes.
class Entry {
public:
    Entry(zip_t* zip, const std::string& name, std::uint64_t limit) : name_(name), limit_(limit) {
        // A failed open leaves file_ null and the reason in failure_. Callers check open() before
        // they read, because read() uses the handle without a test.
        file_ = zip_fopen(zip, name.c_str(), 0);
        if (!file_) failure_ = "the workbook has no " + name + " (" + zip_error_strerror(zip_get_error(zip)) + ")";
    }
    ~Entry() {
        if (file_) zip_fclose(file_);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    bool open() const { return file_ != nullptr; }
    // Bytes read into buf, 0 at the end, -1 on failure.
    zip_int64_t read(char* buf, std::size_t n) {
        const zip_int64_t got = zip_fread(file_, buf, n);
        if (got < 0) {
            failure_ = name_ + ": " + zip_error_strerror(zip_file_get_error(file_));
            return -1;
        }
        // The inflated bytes are counted as they come, whatever size the archive states. The limit
        // can be passed by one piece at most before the read is refused.
        read_ += static_cast<std::uint64_t>(got);
        if (read_ > limit_) {
            failure_ = name_ + " inflates beyond " + std::to_string(limit_) + " bytes";
            return -1;
        }
        return got;
    }
    const std::string& failure() const { return failure_; }

private:
    zip_file_t* file_ = nullptr;
    std::string name_;
    std::uint64_t limit_;
    std::uint64_t read_ = 0;
    std::string failure_;
};

constexpr std::size_t kChunk = 64 * 1024;

// A whole part parsed; empty, or why it could not be.
std::string parse_entry(zip_t* zip, const std::string& name, Xml& xml, bool optional = false) {
    // This limit is 256 MiB, against the 4 GiB allowed for the sheet itself, which is not held in
    // memory.
    Entry entry(zip, name, kEntryBytes);
    // An optional part that does not open counts as parsed, and the caller's lists stay empty. The
    // shared strings and the styles are read this way.
    if (!entry.open()) return optional ? std::string() : entry.failure();
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (;;) {
        const zip_int64_t n = entry.read(buf.get(), kChunk);
        if (n < 0) return entry.failure();
        // The empty read at the end is passed on as the last piece, so that unfinished XML is
        // found. A suspended parse would count as a failure here, so handlers used with this
        // function must not call pause().
        if (xml.parse(buf.get(), static_cast<std::size_t>(n), n == 0) != XML_STATUS_OK) return name + ": " + xml.failure();
        if (n == 0) return {};
    }
}

// The built-in number formats that show a date or a time (ECMA-376 18.8.30, with the East
// Asian ones), and whether a format code of the file's own does: a y, m, d, h or s outside
// quotes, escapes and brackets.
bool date_format(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58); }
// The code yyyy-mm-dd is a date at its first letter. In [Red]0 the d stands in brackets and is
// skipped, and in [h]:mm the m after the brackets decides.
bool date_code(std::string_view code) {
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // When the closing quote or bracket is missing, the index moves to the end of the code and
        // the loop stops. The characters \, _ and * each take the next character with them.
        if (c == '"') i = std::min(code.find('"', i + 1), code.size());
        else if (c == '\\' || c == '_' || c == '*') ++i;
        else if (c == '[') i = std::min(code.find(']', i + 1), code.size());
        else if (std::strchr("ymdhsYMDHS", c)) return true;
    }
    return false;
}

struct SheetCell {
    // Columns count from 1, so A is 1.
    std::uint32_t column;
    CellKind kind;
    std::string text;
};

// Rows are pulled through: next() calls feed() until a row is ready, the handlers start(), text()
// and end() gather cells and pause the parser after a row, and build() turns the gathered cells
// into a Row. open() has to succeed before the first next().
class Sheet final : public SheetRows {
public:
    // Empty, or why the workbook cannot be read.
    std::string open(zip_t* zip, const std::string& wanted) {
        // The archive belongs to this object from here on, so the destructor discards it even when
        // a later step of open() fails.
        zip_ = zip;
        std::string target;
        if (std::string e = find_sheet(wanted, target); !e.empty()) return e;
        // The strings and styles are read before the sheet, because its cells refer to both by
        // index.
        if (std::string e = read_strings(); !e.empty()) return e;
        if (std::string e = read_styles(); !e.empty()) return e;
        entry_.emplace(zip_, target, kSheetBytes);
        if (!entry_->open()) return entry_->failure();
        buf_.reset(new char[kChunk]);
        // The handlers hold this object's address, so it must not move once opened. It is kept
        // behind a unique_ptr.
        xml_.emplace([this](std::string_view n, const XML_Char** a) { start(n, a); },
                     [this](std::string_view n) { end(n); }, [this](std::string_view t) { text(t); });
        return {};
    }
    // The bytes have to be in their final place before the archive is opened on them, as libzip
    // reads them there without a copy.
    const std::string& keep(std::string bytes) { return bytes_ = std::move(bytes); }
    ~Sheet() override {
        // The entry is closed before its archive is discarded. Both happen in the destructor's
        // body, while bytes_ still exists.
        entry_.reset();
        if (zip_) zip_discard(zip_);
    }

    bool next(Row& row) override {
        while (ready_.empty() && failure_.empty() && !done_) feed();
        // A row already complete is handed out before a failure is reported. After false,
        // failure() tells an error from the end of the sheet.
        if (ready_.empty()) return false;
        build(ready_.front(), row);
        ready_.pop_front();
        return true;
    }
    const std::string& failure() const override { return failure_; }

private:
    // The sheet that `wanted` names, or the first: its entry, through the workbook's relations.
    std::string find_sheet(const std::string& wanted, std::string& target) {
        std::vector<std::pair<std::string, std::string>> sheets;  // name, relation
        Xml book([&](std::string_view n, const XML_Char** a) {
            const char *name = attribute(a, "name"), *id = attribute(a, "id");
            if (n == "sheet" && name && id) sheets.emplace_back(name, id);
        }, [](std::string_view) {}, [](std::string_view) {});
        if (std::string e = parse_entry(zip_, "xl/workbook.xml", book); !e.empty()) return e;
        std::map<std::string, std::string> targets;
        Xml relations([&](std::string_view n, const XML_Char** a) {
            const char *id = attribute(a, "Id"), *to = attribute(a, "Target");
            if (n == "Relationship" && id && to) targets[id] = to;
        }, [](std::string_view) {}, [](std::string_view) {});
        if (std::string e = parse_entry(zip_, "xl/_rels/workbook.xml.rels", relations); !e.empty()) return e;
        if (sheets.empty()) return "the workbook has no sheet";
        auto it = sheets.begin();
        if (!wanted.empty()) {
            // The name must match exactly, including the case of its letters. An empty name keeps
            // the first sheet in the workbook's order.
            it = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.first == wanted; });
            if (it == sheets.end()) {
                std::string names;
                for (const auto& s : sheets) (names += names.empty() ? "" : ", ") += s.first;
                return "the workbook has no sheet " + wanted + " (its sheets: " + names + ")";
            }
        }
        const auto to = targets.find(it->second);
        if (to == targets.end()) return "the sheet " + it->first + " has no part in the workbook";
        // A target is relative to the folder xl unless it starts with a slash. Both
        // "worksheets/sheet1.xml" and "/xl/worksheets/sheet1.xml" give xl/worksheets/sheet1.xml.
        target = to->second.starts_with('/') ? to->second.substr(1) : "xl/" + to->second;
        return {};
    }

    // The shared strings, each the text of its runs (rich text as plain text), without the
    // phonetic readings.
    std::string read_strings() {
        // While this is above zero the text belongs to a phonetic reading (rPh), whose t elements
        // look just like those of the string itself.
        int phonetic = 0;
        bool in_text = false;
        std::string why;
        // The handlers need the parser to stop it, but are built before it exists. This pointer is
        // set before the first byte is parsed.
        Xml* self = nullptr;
        Xml xml([&](std::string_view n, const XML_Char**) {
            if (n == "rPh") ++phonetic;
            else if (n == "t") in_text = phonetic == 0;
        }, [&](std::string_view n) {
            if (n == "rPh") --phonetic;
            else if (n == "t") in_text = false;
            else if (n == "si") {
                // The string that just ended starts where the one before it stopped, or at 0 for
                // the first.
                if (characters(std::string_view(strings_).substr(string_ends_.empty() ? 0 : string_ends_.back())) > kCellCharacters)
                    self->fail(too_long_cell());
                // All texts lie end to end in strings_ and only their ends are kept: "Tag" and
                // "Bore" give the ends 3 and 7, so string 1 is bytes 3 to 6. An empty string
                // repeats the previous end, which keeps the later indexes right.
                string_ends_.push_back(static_cast<std::uint32_t>(strings_.size()));
                if (strings_.size() + 4 * string_ends_.size() > kStringsBytes)
                    self->fail("the shared strings take more than " + std::to_string(kStringsBytes) + " bytes");
            }
        }, [&](std::string_view t) {
            if (!in_text) return;
            // Expat may deliver one text in several pieces, so they are appended. The size is
            // checked at each piece as well, to stop a single huge string before its element ends.
            strings_ += t;
            if (strings_.size() + 4 * string_ends_.size() > kStringsBytes)
                self->fail("the shared strings take more than " + std::to_string(kStringsBytes) + " bytes");
        });
        self = &xml;
        return parse_entry(zip_, "xl/sharedStrings.xml", xml, true);
    }

    // Which cell styles show a date.
    std::string read_styles() {
        std::map<int, bool> codes;  // the file's own formats: shows a date
        bool in_xfs = false;
        Xml xml([&](std::string_view n, const XML_Char** a) {
            if (n == "numFmt") {
                const char *id = attribute(a, "numFmtId"), *code = attribute(a, "formatCode");
                if (id && code) codes[std::atoi(id)] = date_code(code);
            } else if (n == "cellXfs") {
                // Elements named xf also occur outside cellXfs, in the list of named styles. A
                // cell's style number counts only those inside cellXfs, so the others must not be
                // added.
                in_xfs = true;
            } else if (n == "xf" && in_xfs) {
                const char* id = attribute(a, "numFmtId");
                const int format = id ? std::atoi(id) : 0;
                const auto own = codes.find(format);
                // One entry is added per xf, so its position is the style number. A format code
                // given in the file wins over the built-in meaning of the same id; without one, id
                // 14 counts as a date.
                date_styles_.push_back(own != codes.end() ? own->second : date_format(format));
            }
        }, [&](std::string_view n) {
            if (n == "cellXfs") in_xfs = false;
        }, [](std::string_view) {});
        return parse_entry(zip_, "xl/styles.xml", xml, true);
    }

    // The reason goes into this object as well as the parser, since next() stops on the former and
    // the latter ends the parse.
    void fail(std::string why) {
        if (failure_.empty()) failure_ = std::move(why);
        xml_->fail(failure_);
    }

    void feed() {
        XML_Status status;
        // A paused parser still holds the rest of the last piece, so it is resumed before more
        // bytes are read.
        if (suspended_) {
            status = xml_->resume();
        } else {
            const zip_int64_t n = entry_->read(buf_.get(), kChunk);
            if (n < 0) {
                failure_ = entry_->failure();
                return;
            }
            last_ = n == 0;
            status = xml_->parse(buf_.get(), static_cast<std::size_t>(n), last_);
        }
        suspended_ = status == XML_STATUS_SUSPENDED;
        if (status == XML_STATUS_ERROR && failure_.empty()) failure_ = xml_->failure();
        // The end is reached only when the last piece has been parsed without a pause. If it
        // paused, last_ stays set and a later resume comes here.
        if (status == XML_STATUS_OK && last_) done_ = true;
    }

    void start(std::string_view n, const XML_Char** a) {
        if (n == "row") {
            const char* r = attribute(a, "r");
            // A row without a number follows the one before it. The number and the count of rows
            // are both limited, so rows that repeat a number are still counted.
            row_at_ = r ? std::strtoull(r, nullptr, 10) : row_at_ + 1;
            if (row_at_ > kSheetRows || ++rows_ > kSheetRows)
                return fail("the sheet has more than " + std::to_string(kSheetRows) + " rows");
            cells_.clear();
            column_ = 0;
        } else if (n == "c") {
            std::uint64_t column = 0;
            if (const char* r = attribute(a, "r")) {
                // The letters are read as a number in base 26 with A as 1: "AB12" gives 1, then 1
                // * 26 + 2 = 28, and stops at the digit. The loop also stops past the last allowed
                // column, so a long run of letters cannot overflow.
                for (; *r >= 'A' && *r <= 'Z' && column <= kSheetColumns; ++r) column = column * 26 + (*r - 'A' + 1);
            } else {
                column = column_ + 1;
            }
            if (column > kSheetColumns)
                return fail("the sheet has more than " + std::to_string(kSheetColumns) + " columns");
            // A reference that starts with no capital letter leaves 0 and is taken as the next
            // column.
            column_ = static_cast<std::uint32_t>(column == 0 ? column_ + 1 : column);
            const char* t = attribute(a, "t");
            type_ = t ? t : "n";
            const char* s = attribute(a, "s");
            const std::size_t style = s ? std::strtoul(s, nullptr, 10) : 0;
            // A cell without a style uses style 0, and a number beyond the list counts as no date.
            date_style_ = style < date_styles_.size() && date_styles_[style];
            formula_ = has_value_ = false;
            value_.clear();
        } else if (n == "f") {
            formula_ = true;
        } else if (n == "v") {
            has_value_ = collecting_ = true;
        } else if (n == "is") {
            // An inline string counts as a value even when it holds no text. Its characters are
            // collected from the t elements inside it.
            has_value_ = true;
        } else if (n == "rPh") {
            ++phonetic_;
        } else if (n == "t" && phonetic_ == 0 && type_ == "inlineStr") {
            collecting_ = true;
        }
    }

    void text(std::string_view t) {
        // Formula texts and the white space between elements arrive here too and are dropped.
        if (!collecting_) return;
        value_ += t;
        // A UTF-8 character takes at most four bytes, so the characters are counted only beyond 4
        // * 32767 = 131068 bytes. This bounds the buffer while a cell grows; cell() makes the
        // exact check at its end.
        if (value_.size() > 4 * kCellCharacters && characters(value_) > kCellCharacters) fail(too_long_cell());
    }

    void end(std::string_view n) {
        if (n == "v" || n == "t") {
            collecting_ = false;
        } else if (n == "rPh") {
            --phonetic_;
        } else if (n == "c") {
            cell();
        } else if (n == "row") {
            // A row with nothing but blank texts is skipped. A number, a date, a boolean or a
            // formula without a value keeps it.
            const bool empty = std::all_of(cells_.begin(), cells_.end(), [](const SheetCell& c) {
                return c.kind == CellKind::text && c.text.find_first_not_of(" \t") == std::string::npos;
            });
            if (empty) return;
            // The cells move to the queue together with the row's number, and the pause then
            // returns control to feed(). This keeps the queue short however many rows one piece
            // contains.
            ready_.push_back({row_at_, std::move(cells_)});
            cells_.clear();
            xml_->pause();
        }
    }

    // The cell just ended: its kind and its field.
    void cell() {
        if (characters(value_) > kCellCharacters) return fail(too_long_cell());
        CellKind kind = CellKind::text;
        std::string field;
        // A formula's value is what was cached when it was last computed; an empty one of a
        // formula that gives no text is none.
        if (formula_ && (!has_value_ || (value_.empty() && type_ != "str"))) {
            kind = CellKind::formula_without_value;
        } else if (!has_value_) {
            return;  // a styled cell without a value is empty
        } else if (type_ == "s") {
            const std::size_t i = std::strtoul(value_.c_str(), nullptr, 10);
            // The text is an index into the shared strings, counted from 0. It is also refused
            // when the workbook has no shared strings at all.
            if (i >= string_ends_.size()) return fail("a cell names shared string " + value_ + ", which is not there");
            const std::size_t begin = i == 0 ? 0 : string_ends_[i - 1];
            field = strings_.substr(begin, string_ends_[i] - begin);
        } else if (type_ == "b") {
            kind = CellKind::boolean;
            field = value_ == "1" ? "TRUE" : "FALSE";
        } else if (type_ == "d") {
            kind = CellKind::date;
            field = value_;
        } else if (type_ == "n") {
            double v = 0;
            const char* b = value_.data();
            while (b < value_.data() + value_.size() && *b == ' ') ++b;
            // The whole text has to be a number, otherwise it is kept as text. The conversion does
            // not depend on the locale and skips no blanks itself, hence the loop before it.
            const auto [end, error] = std::from_chars(b, value_.data() + value_.size(), v);
            if (error == std::errc() && end == value_.data() + value_.size()) {
                char decimal[32];
                // The shortest decimal that reads back as the same double is used:
                // 0.10000000000000001 becomes 0.1. It takes at most 24 characters, so the buffer
                // is large enough.
                field.assign(decimal, std::to_chars(decimal, decimal + sizeof decimal, v).ptr);
                kind = date_style_ ? CellKind::date : CellKind::number;
            } else {
                field = value_;
            }
        } else {
            field = value_;  // str, inlineStr, e: texts
        }
        // Empty texts are not stored, so they do not widen the row.
        if (kind == CellKind::text && field.empty()) return;
        cells_.push_back({column_, kind, std::move(field)});
    }

    // A row as the batch reads it: as wide as the header, or as its last cell; a row of more
    // bytes than a CSV record may have is too long, as such a record is.
    void build(std::pair<std::uint64_t, std::vector<SheetCell>>& pending, Row& row) {
        auto& [at, cells] = pending;
        std::uint32_t width = cells.empty() ? 0 : cells.back().column;
        // The first row that is not blank sets the width for all later ones. With a header of 5
        // columns, a row ending in column 3 gets two empty cells more, and one ending in column 7
        // keeps its 7.
        if (header_width_ == 0) header_width_ = width;
        width = std::max(width, header_width_);
        row.begin_cells();
        std::size_t bytes = 0;
        // One byte per cell is added for the separator that it would have in a CSV record.
        for (const SheetCell& c : cells) bytes += c.text.size() + 1;
        row.too_long = bytes > Row::longest;
        auto c = cells.begin();
        for (std::uint32_t column = 1; column <= width; ++column) {
            while (c != cells.end() && c->column < column) ++c;  // a column given twice: the first
            // Columns without a cell are filled with empty texts, so that positions match the
            // header's. A row that is too long gets only empty cells, but keeps its width.
            if (c != cells.end() && c->column == column && !row.too_long) row.add_cell(c->text, c->kind);
            else row.add_cell({}, CellKind::text);
        }
        row.end_cells();
        row.line = at;
        row.number = ++records_;
    }

    std::string bytes_;  // of a workbook read from memory
    zip_t* zip_ = nullptr;
    std::string strings_;
    std::vector<std::uint32_t> string_ends_;  // of each in strings_, which kStringsBytes bounds
    std::vector<bool> date_styles_;
    std::optional<Entry> entry_;
    std::optional<Xml> xml_;
    std::unique_ptr<char[]> buf_;
    bool suspended_ = false, last_ = false, done_ = false;
    std::string failure_;
    // The row at hand.
    std::uint64_t row_at_ = 0, rows_ = 0, records_ = 0;
    std::uint32_t column_ = 0, header_width_ = 0;
    std::vector<SheetCell> cells_;
    std::string type_, value_;
    bool date_style_ = false, formula_ = false, has_value_ = false, collecting_ = false;
    int phonetic_ = 0;
    std::deque<std::pair<std::uint64_t, std::vector<SheetCell>>> ready_;
};

std::unique_ptr<SheetRows> opened(std::unique_ptr<Sheet> rows, zip_t* zip, zip_error_t& error, const std::string& sheet,
                                  std::string& why) {
    if (!zip) {
        why = std::string("not a workbook: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return nullptr;
    }
    why = rows->open(zip, sheet);
    // Returning null destroys rows, and its destructor discards the archive that open() took over.
    if (!why.empty()) return nullptr;
    return rows;
}

}  // namespace

std::unique_ptr<SheetRows> open_sheet(const std::string& file, const std::string& sheet, std::string& error) {
    int code = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &code);
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    return opened(std::make_unique<Sheet>(), zip, e, sheet, error);
}

std::unique_ptr<SheetRows> open_sheet_bytes(std::string bytes, const std::string& sheet, std::string& error) {
    zip_error_t e;
    zip_error_init(&e);
    // The archive reads the bytes where the sheet keeps them.
    auto rows = std::make_unique<Sheet>();
    // The bytes are moved before the source is created, because the source keeps a pointer to
    // them. The 0 below leaves them to their owner instead of having libzip free them.
    const std::string& kept = rows->keep(std::move(bytes));
    zip_source_t* source = zip_source_buffer_create(kept.data(), kept.size(), 0, &e);
    zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &e) : nullptr;
    // The archive takes over the source only when it opens. After a failure the source still has
    // to be freed here.
    if (source && !zip) zip_source_free(source);
    return opened(std::move(rows), zip, e, sheet, error);
}

}  // namespace batch

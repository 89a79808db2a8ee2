#pragma once
// CSV files of the batch mode: a streaming reader of separated records (RFC 4180) that decides
// the separator, the line ends and the text encoding of the file, as a spreadsheet saves it, and
// a buffered writer that keeps a spreadsheet from running a text cell as a formula.
//
// The reader holds one 64 KiB input buffer and the bytes of one record, whatever the size of the
// file; a row passed back to next() keeps its storage, so that reading allocates nothing once the
// longest record has been seen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "textio/console.hpp"

namespace batch {

enum class Encoding { unknown, utf8, cp932 };

// The byte rules of the two encodings are textio's.
using textio::valid_cp932;
using textio::valid_utf8;

// What a workbook's cell held; every CSV field is a text.
enum class CellKind : std::uint8_t { text, number, date, boolean, formula_without_value };

// One record as read: its fields with the enclosing quotes removed and doubled quotes made single.
// The views point into the row's own storage and stay valid until the row is read into again.
class Row {
public:
    Row() = default;
    // A copy holds the fields' bytes alone, however much room the row read into had.
    Row(const Row& other) { *this = other; }
    Row& operator=(const Row& other);

    std::size_t size() const { return fields_.size(); }
    std::string_view operator[](std::size_t i) const { return fields_[i]; }
    const std::vector<std::string_view>& fields() const { return fields_; }
    // The field began with a double quote.
    bool quoted(std::size_t i) const { return marks_[i].quoted; }
    // The kind of a workbook's cell; a number's field is its shortest round-trip decimal.
    CellKind kind(std::size_t i) const { return i < kinds_.size() ? kinds_[i] : CellKind::text; }

    // A row made by another reader (a workbook's sheet): begun, its cells added, ended.
    void begin_cells();
    void add_cell(std::string_view bytes, CellKind kind);
    void end_cells();

    std::uint64_t number = 0;  // 1-based count of the records, the header included; blank lines
                               // are not records
    std::uint64_t line = 0;    // 1-based physical line (line feeds before it, plus one) where the
                               // record begins; a quoted line feed inside a record counts
    bool unterminated_quote = false;  // the file ended inside a quoted field: that field holds
                                      // everything after its opening quote
    std::uint64_t quote_line = 0;   // of an unterminated quote: the line where it opened
    std::uint64_t quote_lines = 0;  // and the lines its field holds
    bool stray_quote = false;  // a quote inside an unquoted field, or bytes between a closing quote
                               // and the next separator; they are kept as data
    static constexpr std::size_t longest = 1 << 20;  // bytes of a record kept
    bool too_long = false;  // the record was longer: its fields are not all there
    static constexpr std::uint64_t none = ~std::uint64_t{0};
    std::uint64_t long_field = none;  // of a record too long: the first field (0-based) longer
                                      // than `longest` by itself, if one is

private:
    friend class Reader;
    struct Mark {
        std::size_t end;  // of the field in bytes_
        bool quoted;
    };
    std::string bytes_;  // the fields one after another; its size is the room made, not the use
    std::vector<Mark> marks_;
    std::vector<std::string_view> fields_;
    std::vector<CellKind> kinds_;  // empty: all texts
};

// Reads up to n bytes into buf; returns how many, 0 at the end of input (it is not called again).
using Source = std::function<std::size_t(char* buf, std::size_t n)>;

// Reads a file descriptor, retrying interrupted reads. A read error ends the input and leaves
// its errno in `error` (which must outlive the source); `error` stays 0 at a true end of file.
Source fd_source(int fd, int& error);

// A record's fields split by each candidate separator in turn, scored: the higher, the likelier.
using Score = std::function<int(const Row& first)>;

// How a file is to be read.
struct Dialect {
    Encoding encoding = Encoding::unknown;  // forced, or decided by the file
    char separator = ',';  // 0: whichever of comma, semicolon and tab gives the first record the
                           // best score (the first of them on a tie), `score` needed
    Score score;
    bool skip_empty = false;  // records whose fields are all empty or blanks are skipped too
};

// Separators between the fields; fields in double quotes may hold separators, CR, LF and doubled
// quotes. A record ends with CR LF or LF, or with the end of the file; a CR not followed by LF
// outside quotes is data. A file whose first line end outside quotes is a CR not followed by LF
// has CR line ends: there CR, LF and CR LF end a record alike. Lines with no bytes at all
// between their line ends are skipped.
//
// Encoding: a UTF-16 byte order mark (FF FE little endian, FE FF big endian) means UTF-16, read
// as UTF-8 from then on, whatever encoding is forced; the file then counts as UTF-8 with a byte
// order mark. A UTF-8 byte order mark (EF BB BF) at the start means UTF-8; it is removed before
// the first field and remembered in bom(), and when the file is read as UTF-8 the marks repeated
// after it are removed too. Without one, the first record holding a byte above 0x7F decides:
// UTF-8 if the whole record is valid UTF-8, CP932 otherwise. An encoding given to the
// constructor is taken as it is (a byte order mark is still removed).
class Reader {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    explicit Reader(Source source, Encoding forced = Encoding::unknown);
    Reader(Source source, Dialect dialect);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next record into `row`; false at the end of input, `row` then empty.
    bool next(Row& row);

    // The encoding forced, or decided by the records read so far (unknown while all were ASCII).
    Encoding encoding() const { return encoding_; }
    bool bom() const { return bom_; }
    // The separator given, or found once the first record is read.
    char separator() const { return separator_; }
    // The line byte counted inside quotes: LF, or CR in a file of CR line ends.
    char line_byte() const { return eol_; }

private:
    bool refill();
    bool fill(std::size_t n);
    void start();
    std::size_t line_end(std::size_t from);
    void choose_separator(std::string_view first_line);
    void set_stops();
    bool read(Row& row);
    struct Scan;

    Source source_;
    std::unique_ptr<char[]> buf_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool started_ = false;
    bool eof_ = false;
    bool bom_ = false;
    Encoding encoding_;
    char separator_;
    Score score_;
    bool skip_empty_;
    char eol_ = '\n';
    std::array<bool, 256> unquoted_stops_{}, quoted_stops_{};  // the bytes that end a run of data
    std::uint64_t lines_ = 0;    // line ends consumed
    std::uint64_t records_ = 0;  // records returned
};

// Writes all n bytes; returns 0, or the errno of the failure.
using Sink = std::function<int(const char* p, std::size_t n)>;

// Writes a file descriptor, retrying interrupted and partial writes.
Sink fd_sink(int fd);

// A text cell that a spreadsheet opening the results would run as a formula (OWASP's CSV
// injection): its first byte is = + - @ TAB or CR, after any NUL or other control bytes that a
// spreadsheet drops, and it is not a plain number as F10.0 reads one (-12.5, +3, -1E3, -1.5D3: a
// spreadsheet computes nothing from those).
bool formula_like(std::string_view cell);
// A cell with the guard's ' removed: a ' followed by what starts a formula (= + - @ TAB or CR,
// after any control bytes); any other cell as it is.
std::string_view unguarded(std::string_view cell);

// Records with LF line ends (whatever the line ends of the file read), through a 64 KiB buffer.
// A field is quoted only when it holds the separator, a double quote, CR or LF, its quotes
// doubled; and so that every record reads back as written, a record of one empty field is
// written "" (a bare line end would be a blank line), and a first field that begins with the
// bytes of a UTF-8 or UTF-16 byte order mark is quoted (the reader would take them for a mark). A record of no
// fields is a bare line end, which reads back as nothing.
//
// The first write failure is kept: later output is dropped and flush() reports it.
// Where the batch's records go: CSV, or a workbook's sheet.
class Records {
public:
    virtual ~Records() = default;
    // A field of the current record as the results form it: empty, a number or a word.
    virtual void field(std::string_view bytes) = 0;
    // A text cell of the current record.
    virtual void text(std::string_view bytes) = 0;
    // A number cell read from a workbook, its shortest round-trip decimal.
    virtual void number(std::string_view bytes) { field(bytes); }
    // A number of the results, as printf or the report's field writes it; and the decimal mark
    // that a CSV file writes it with from now on (a workbook's numbers have none).
    virtual void figure(std::string_view bytes) { field(bytes); }
    virtual void decimal_mark(char) {}
    virtual void end_record() = 0;
    // Writes out what is held; false when this or an earlier write failed, its errno in error().
    virtual bool flush() = 0;
    virtual int error() const = 0;
};

class Writer final : public Records {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    // `bom`: begin the output with the UTF-8 byte order mark. `formula_guard`: text() writes a
    // formula_like() cell with a leading '.
    explicit Writer(Sink sink, bool bom = false, char separator = ',', bool formula_guard = false);
    ~Writer();  // flushes; a failure then is lost: call flush() to know
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A field of the current record; end_record() ends it.
    void field(std::string_view bytes) override;
    // A text cell of the current record, guarded against formulas when the writer guards.
    void text(std::string_view bytes) override;
    // A result number, its point written as the decimal mark set (a point at first).
    void figure(std::string_view bytes) override;
    void decimal_mark(char mark) override { decimal_ = mark; }
    void end_record() override;
    // The records follow others written elsewhere: no field of this writer opens the output.
    void follows_output() { first_field_of_output_ = false; }
    // A whole record.
    void record(std::span<const std::string_view> fields);
    void record(std::initializer_list<std::string_view> fields);
    void record(const Row& row) { record(row.fields()); }

    // Writes out the buffer; false when this or an earlier write failed, its errno in error().
    bool flush() override;
    int error() const override { return error_; }

private:
    void put(const char* p, std::size_t n);
    void put(char c) {
        if (used_ == buffer_size) drain();
        buf_[used_++] = c;
    }
    void drain();
    void field_in_pieces(std::string_view bytes, bool first_of_output);

    Sink sink_;
    std::unique_ptr<char[]> buf_;
    char separator_;
    bool formula_guard_;
    std::array<bool, 256> quote_needed_{};
    std::string guarded_;
    char decimal_ = '.';
    std::string marked_;
    std::size_t used_ = 0;
    int error_ = 0;
    std::size_t fields_in_record_ = 0;
    bool last_field_empty_ = false;
    bool first_field_of_output_;  // the next field opens the output, after the mark if any
};

}  // namespace batch

#pragma once
// CSV files of the batch mode: a streaming reader of comma-separated records (RFC 4180) that
// decides the text encoding of the file as it goes, and a buffered writer.
//
// The reader holds one 64 KiB input buffer and the bytes of one record, whatever the size of the
// file; a row passed back to next() keeps its storage, so that reading allocates nothing once the
// longest record has been seen.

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

// One record as read: its fields with the enclosing quotes removed and doubled quotes made single.
// The views point into the row's own storage and stay valid until the row is read into again.
class Row {
public:
    std::size_t size() const { return fields_.size(); }
    std::string_view operator[](std::size_t i) const { return fields_[i]; }
    const std::vector<std::string_view>& fields() const { return fields_; }
    // The field began with a double quote.
    bool quoted(std::size_t i) const { return marks_[i].quoted; }

    std::uint64_t number = 0;  // 1-based count of the records, the header included; blank lines
                               // are not records
    std::uint64_t line = 0;    // 1-based physical line (line feeds before it, plus one) where the
                               // record begins; a quoted line feed inside a record counts
    bool unterminated_quote = false;  // the file ended inside a quoted field: that field holds
                                      // everything after its opening quote
    bool stray_quote = false;  // a quote inside an unquoted field, or bytes between a closing quote
                               // and the next separator; they are kept as data
    static constexpr std::size_t longest = 1 << 20;  // bytes of a record kept
    bool too_long = false;  // the record was longer: its fields are not all there

private:
    friend class Reader;
    struct Mark {
        std::size_t end;  // of the field in bytes_
        bool quoted;
    };
    std::string bytes_;  // the fields one after another; its size is the room made, not the use
    std::vector<Mark> marks_;
    std::vector<std::string_view> fields_;
};

// Reads up to n bytes into buf; returns how many, 0 at the end of input (it is not called again).
using Source = std::function<std::size_t(char* buf, std::size_t n)>;

// Reads a file descriptor, retrying interrupted reads. A read error ends the input and leaves
// its errno in `error` (which must outlive the source); `error` stays 0 at a true end of file.
Source fd_source(int fd, int& error);

// Comma separators; fields in double quotes may hold commas, CR, LF and doubled quotes. A record
// ends with CR LF or LF, or with the end of the file; a CR not followed by LF outside quotes is
// data. Lines with no bytes at all between their line ends are skipped.
//
// Encoding: a UTF-8 byte order mark (EF BB BF) at the start means UTF-8; it is removed before the
// first field and remembered in bom(). Without one, the first record holding a byte above 0x7F
// decides: UTF-8 if the whole record is valid UTF-8, CP932 otherwise. An encoding given to the
// constructor is taken as it is (a byte order mark is still removed).
class Reader {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    explicit Reader(Source source, Encoding forced = Encoding::unknown);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next record into `row`; false at the end of input, `row` then empty.
    bool next(Row& row);

    // The encoding forced, or decided by the records read so far (unknown while all were ASCII).
    Encoding encoding() const { return encoding_; }
    bool bom() const { return bom_; }

private:
    bool refill();
    void start();

    Source source_;
    std::unique_ptr<char[]> buf_;
    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool started_ = false;
    bool eof_ = false;
    bool bom_ = false;
    Encoding encoding_;
    std::uint64_t lines_ = 0;    // line feeds consumed
    std::uint64_t records_ = 0;  // records returned
};

// Writes all n bytes; returns 0, or the errno of the failure.
using Sink = std::function<int(const char* p, std::size_t n)>;

// Writes a file descriptor, retrying interrupted and partial writes.
Sink fd_sink(int fd);

// Records with LF line ends (whatever the line ends of the file read), through a 64 KiB buffer.
// A field is quoted only when it holds a comma, a double quote, CR or LF, its quotes doubled; and
// so that every record reads back as written, a record of one empty field is written "" (a bare
// line end would be a blank line), and a first field that begins with the bytes of a byte order
// mark is quoted when no mark was written. A record of no fields is a bare line end, which reads
// back as nothing.
//
// The first write failure is kept: later output is dropped and flush() reports it.
class Writer {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    // `bom`: begin the output with the UTF-8 byte order mark.
    explicit Writer(Sink sink, bool bom = false);
    ~Writer();  // flushes; a failure then is lost: call flush() to know
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // A field of the current record; end_record() ends it.
    void field(std::string_view bytes);
    void end_record();
    // A whole record.
    void record(std::span<const std::string_view> fields);
    void record(std::initializer_list<std::string_view> fields);
    void record(const Row& row) { record(row.fields()); }

    // Writes out the buffer; false when this or an earlier write failed, its errno in error().
    bool flush();
    int error() const { return error_; }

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
    std::size_t used_ = 0;
    int error_ = 0;
    std::size_t fields_in_record_ = 0;
    bool last_field_empty_ = false;
    bool first_field_of_output_;  // the next field opens the output, with no mark before it
};

}  // namespace batch

#include "batch/csv.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "textio/console.hpp"
#include "textio/fields.hpp"

namespace batch {

namespace {

using Stops = std::array<bool, 256>;

constexpr Stops stops(std::string_view bytes) {
    Stops t{};
    for (char c : bytes) t[static_cast<unsigned char>(c)] = true;
    return t;
}

constexpr std::string_view bom_bytes = "\xEF\xBB\xBF";
constexpr char separators[] = {',', ';', '\t'};

inline unsigned char byte(char c) { return static_cast<unsigned char>(c); }

// Eight bytes at a time: the top bit of each byte of w that equals c. Exact up to and including
// the lowest such byte, which is all that is used (a borrow can only mark bytes above it).
constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t tops = 0x8080808080808080;
inline std::uint64_t equal_bytes(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (ones * byte(c));
    return (x - ones) & ~x & tops;
}

// The bytes that end a run of plain data: in an unquoted field the separator, the line ends and
// the quote; inside quotes the quote and the line byte (only to count lines).
struct UnquotedStops {
    std::uint64_t operator()(std::uint64_t w) const {
        return equal_bytes(w, separator) | equal_bytes(w, '\n') | equal_bytes(w, '\r') |
               equal_bytes(w, '"');
    }
    char separator;
    const Stops& bytes;
};
struct QuotedStops {
    std::uint64_t operator()(std::uint64_t w) const {
        return equal_bytes(w, '"') | equal_bytes(w, line_byte);
    }
    char line_byte;
    const Stops& bytes;
};

// Copies the data bytes from p up to the first stop or e to o, or-ing them into `high`; returns
// where it stopped. Whole words while eight bytes are left, on little-endian machines: the word
// is stored whole, and the bytes past the stop are overwritten later (the caller leaves room).
template <class StopSet>
inline const char* copy_run(const StopSet& stop, const char* p, const char* e, char*& o,
                            std::uint64_t& high) {
    if constexpr (std::endian::native == std::endian::little) {
        while (e - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            std::memcpy(o, &w, 8);
            if (const std::uint64_t m = stop(w)) {
                const int n = std::countr_zero(m) / 8;
                high |= w & ((std::uint64_t{1} << (8 * n)) - 1);
                o += n;
                return p + n;
            }
            high |= w;
            p += 8;
            o += 8;
        }
    }
    while (p != e && !stop.bytes[byte(*p)]) {
        high |= byte(*p);
        *o++ = *p++;
    }
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

Source fd_source(int fd, int& error) {
    return [fd, &error](char* buf, std::size_t n) -> std::size_t {
        for (;;) {
            const ssize_t r = ::read(fd, buf, n);
            if (r >= 0) return static_cast<std::size_t>(r);
            if (errno == EINTR) continue;
            error = errno;
            return 0;
        }
    };
}

// The UTF-16 bytes of `raw` as UTF-8, `pending` those already read after the byte order mark;
// `ended`: raw has already given its end of input.
Source utf16_source(Source raw, bool big_endian, std::string pending, bool ended) {
    struct State {
        Source raw;
        bool big_endian;
        std::string in, out;
        bool ended;
        std::size_t out_at = 0;
        bool done = false;  // all of the input converted
    };
    auto st = std::make_shared<State>(State{std::move(raw), big_endian, std::move(pending), {}, ended});
    return [st](char* buf, std::size_t n) -> std::size_t {
        while (st->out_at == st->out.size()) {
            if (st->done) return 0;
            st->out.clear();
            st->out_at = 0;
            if (!st->ended) {
                const std::size_t had = st->in.size();
                st->in.resize(had + Reader::buffer_size);
                const std::size_t k = std::min(st->raw(st->in.data() + had, Reader::buffer_size),
                                               Reader::buffer_size);
                st->in.resize(had + k);
                st->ended = k == 0;
            }
            st->in.erase(0, textio::utf16_to_utf8(st->in, st->big_endian, st->ended, st->out));
            st->done = st->ended;
        }
        const std::size_t k = std::min(n, st->out.size() - st->out_at);
        std::memcpy(buf, st->out.data() + st->out_at, k);
        st->out_at += k;
        return k;
    };
}

namespace {

Dialect fixed(Encoding encoding, char separator) {
    Dialect d;
    d.encoding = encoding;
    d.separator = separator;
    return d;
}

}  // namespace

Reader::Reader(Source source, Encoding forced) : Reader(std::move(source), fixed(forced, ',')) {}

Reader::Reader(Source source, Dialect dialect)
    : source_(std::move(source)),
      buf_(new char[buffer_size]),
      encoding_(dialect.encoding),
      separator_(dialect.separator),
      score_(std::move(dialect.score)),
      skip_empty_(dialect.skip_empty) {
    if (separator_ == 0 && !score_) separator_ = ',';
    set_stops();
}

void Reader::set_stops() {
    const char unquoted[] = {separator_, '\n', '\r', '"'};
    const char quoted[] = {'"', eol_};
    unquoted_stops_ = stops(std::string_view(unquoted, sizeof unquoted));
    quoted_stops_ = stops(std::string_view(quoted, sizeof quoted));
}

Reader::~Reader() = default;

bool Reader::refill() {
    if (eof_) return false;
    std::size_t n = source_(buf_.get(), buffer_size);
    if (n == 0) {
        eof_ = true;
        return false;
    }
    n = std::min(n, buffer_size);
    pos_ = buf_.get();
    end_ = pos_ + n;
    return true;
}

// At least n bytes waiting in the buffer, moved to its start, however the source hands them
// out; false when the input ends first or the buffer is full.
bool Reader::fill(std::size_t n) {
    char* const base = buf_.get();
    if (pos_ != base) {
        std::memmove(base, pos_, static_cast<std::size_t>(end_ - pos_));
        end_ = base + (end_ - pos_);
        pos_ = base;
    }
    while (static_cast<std::size_t>(end_ - pos_) < n && !eof_ && end_ != base + buffer_size) {
        const std::size_t room = static_cast<std::size_t>(base + buffer_size - end_);
        const std::size_t k = source_(const_cast<char*>(end_), room);
        if (k == 0) eof_ = true;
        end_ += std::min(k, room);
    }
    return static_cast<std::size_t>(end_ - pos_) >= n;
}

// Where the line that begins `from` bytes after pos_ ends outside quotes; the bytes up to its
// end and the one after it read into the buffer, as far as it holds them.
std::size_t Reader::line_end(std::size_t from) {
    bool quoted = false;
    std::size_t at = from;
    for (;;) {
        for (; at < static_cast<std::size_t>(end_ - pos_); ++at) {
            const char c = pos_[at];
            if (c == '"') quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r')) {
                fill(at + 2);
                return at;
            }
        }
        if (!fill(at + 1)) return at;
    }
}

// The first record split by each candidate separator, scored by the caller.
void Reader::choose_separator(std::string_view first_line) {
    int best = 0;
    separator_ = separators[0];
    for (const char candidate : separators) {
        Reader line(
            [first_line](char* buf, std::size_t n) mutable {
                const std::size_t k = std::min(n, first_line.size());
                first_line.copy(buf, k);
                first_line.remove_prefix(k);
                return k;
            },
            fixed(encoding_, candidate));
        line.started_ = true;  // the bytes are past the marks already
        Row row;
        if (!line.next(row)) return;
        const int score = score_(row);
        if (score > best) {
            best = score;
            separator_ = candidate;
        }
    }
}

// Before the first record: a UTF-16 byte order mark, the UTF-8 marks, the line ends of the file
// and its separator.
void Reader::start() {
    started_ = true;
    pos_ = end_ = buf_.get();
    fill(bom_bytes.size());
    const std::string_view head(pos_, static_cast<std::size_t>(end_ - pos_));
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        source_ = utf16_source(std::move(source_), head[0] == '\xFE', std::string(head.substr(2)), eof_);
        pos_ = end_ = buf_.get();
        eof_ = false;
        bom_ = true;
        encoding_ = Encoding::utf8;
        fill(bom_bytes.size());
    }
    while (std::string_view(pos_, static_cast<std::size_t>(end_ - pos_)).starts_with(bom_bytes)) {
        if (bom_ && encoding_ != Encoding::utf8) break;
        pos_ += bom_bytes.size();
        bom_ = true;
        if (encoding_ == Encoding::unknown) encoding_ = Encoding::utf8;
        fill(bom_bytes.size());
    }
    std::size_t end = line_end(0);
    const std::size_t have = static_cast<std::size_t>(end_ - pos_);
    if (end < have && pos_[end] == '\r' && (end + 1 == have || pos_[end + 1] != '\n')) eol_ = '\r';
    if (separator_ == 0) {
        // The header is the first line with more than separators, blanks and quotes, when such
        // lines are skipped as empty rows.
        std::size_t begin = 0;
        const auto empty = [&] {
            return std::string_view(pos_ + begin, end - begin).find_first_not_of(",;\t \"\r\n") ==
                   std::string_view::npos;
        };
        while (skip_empty_ && empty() && end < static_cast<std::size_t>(end_ - pos_)) {
            begin = end + 1;
            end = line_end(begin);
        }
        choose_separator(std::string_view(pos_ + begin, end - begin));
    }
    set_stops();
}

Row& Row::operator=(const Row& other) {
    if (this == &other) return *this;
    number = other.number;
    line = other.line;
    unterminated_quote = other.unterminated_quote;
    quote_line = other.quote_line;
    quote_lines = other.quote_lines;
    stray_quote = other.stray_quote;
    too_long = other.too_long;
    long_field = other.long_field;
    const std::size_t used = other.marks_.empty() ? 0 : other.marks_.back().end;
    bytes_.assign(other.bytes_.data(), used);
    // The room of a long row read before is not kept for the short ones after it.
    if (bytes_.capacity() > 64 * 1024 && bytes_.capacity() > 2 * used) bytes_.shrink_to_fit();
    marks_ = other.marks_;
    kinds_ = other.kinds_;
    fields_.resize(other.fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i] = std::string_view(bytes_.data() + (other.fields_[i].data() - other.bytes_.data()), other.fields_[i].size());
    return *this;
}

void Row::begin_cells() {
    bytes_.clear();
    marks_.clear();
    kinds_.clear();
    unterminated_quote = stray_quote = too_long = false;
    quote_line = quote_lines = 0;
}

void Row::add_cell(std::string_view bytes, CellKind kind) {
    bytes_.append(bytes);
    marks_.push_back({bytes_.size(), false});
    kinds_.push_back(kind);
}

void Row::end_cells() {
    fields_.clear();
    for (std::size_t i = 0, begin = 0; i < marks_.size(); begin = marks_[i++].end)
        fields_.emplace_back(bytes_.data() + begin, marks_[i].end - begin);
}

bool Reader::next(Row& row) {
    row.kinds_.clear();
    while (read(row)) {
        const bool empty = !row.unterminated_quote && !row.too_long &&
                           std::all_of(row.fields_.begin(), row.fields_.end(), [](std::string_view f) {
                               return f.find_first_not_of(" \t") == std::string_view::npos;
                           });
        if (!skip_empty_ || !empty) {
            row.number = ++records_;
            return true;
        }
    }
    return false;
}

// The scan of one record, across the buffers it spans: its state between them, and one step for
// each state. The fields decoded from a buffer are never longer than it (quotes and line ends only
// drop out), plus the CR left waiting by the buffer before; so the room is made once per buffer
// (with eight bytes over for the word copies) and the steps copy through the bare pointer of a
// Cursor. Every step is inlined in the record's read, so that the scan and the cursor are locals
// that stay in registers, as the bytes copied cannot alias them.
struct Reader::Scan {
    enum class State { field_start, unquoted, quoted, quote_seen, after_quote };

    // Within one buffer: the next byte, the end, the start of the fields' bytes and the next byte
    // of them, and the bytes copied or-ed (a top bit tells non-ASCII).
    struct Cursor {
        const char* p;
        const char* const e;
        char* const base;
        char* o;
        std::uint64_t high;
    };

    Reader& reader;
    Row& row;
    const UnquotedStops unquoted_stops;
    const QuotedStops quoted_stops;
    const bool cr_lines;
    State st = State::field_start;
    std::size_t len = 0;     // bytes of the fields so far
    bool field_quoted = false;
    bool cr = false;         // a CR outside quotes closed the last buffer: a line end if LF follows
    bool any = false;        // the record has bytes besides its line end
    bool ended = false;      // by a line end, rather than by the end of input
    bool stray = false;
    std::uint64_t high = 0;  // the bytes of the fields or-ed: a top bit tells non-ASCII
    std::uint64_t first_line;
    std::uint64_t quote_line = 0;  // line ends before the last opening quote
    std::uint64_t dropped = 0;     // fields of a record too long, dropped whole
    std::size_t carried = 0;       // bytes of the field at hand dropped before its end

    // The fields of a record too long in row.marks_, the first of them `carried` bytes longer:
    // the first one longer than Row::longest by itself is noted. Returns where the last ended.
    std::size_t note_long_fields() {
        std::size_t start = 0;
        for (const Row::Mark& m : row.marks_) {
            if (m.end - start + carried > Row::longest && row.long_field == Row::none) row.long_field = dropped;
            carried = 0;
            start = m.end;
            ++dropped;
        }
        return start;
    }

    Scan(Reader& r, Row& w)
        : reader(r), row(w), unquoted_stops{r.separator_, r.unquoted_stops_},
          quoted_stops{r.eol_, r.quoted_stops_}, cr_lines(r.eol_ == '\r'), first_line(r.lines_) {}

    [[gnu::always_inline]] void end_field(const Cursor& c) {
        row.marks_.push_back({static_cast<std::size_t>(c.o - c.base), field_quoted});
        field_quoted = false;
    }

    // A line end (consumed): the record ends, unless the line was empty.
    [[gnu::always_inline]] void line_end() {
        ++reader.lines_;
        if (any) {
            ended = true;
        } else {
            first_line = reader.lines_;
            st = State::field_start;
        }
    }

    // A CR not followed by LF, outside quotes: data.
    [[gnu::always_inline]] void cr_data(Cursor& c) {
        *c.o++ = '\r';
        any = true;
        if (st == State::field_start) st = State::unquoted;
        if (st == State::after_quote) stray = true;
    }

    [[gnu::always_inline]] void field_start(Cursor& c) {
        if (*c.p == '"') {
            ++c.p;
            st = State::quoted;
            field_quoted = true;
            any = true;
            quote_line = reader.lines_;
            return;
        }
        st = State::unquoted;
        unquoted(c);
    }

    // Unquoted data, and what follows a closing quote (a stray quote's data).
    [[gnu::always_inline]] void unquoted(Cursor& c) {
        const char* const run = c.p;
        c.p = copy_run(unquoted_stops, c.p, c.e, c.o, c.high);
        if (c.p != run) {
            any = true;
            if (st == State::after_quote) stray = true;
        }
        if (c.p == c.e) return;
        const unsigned char b = byte(*c.p++);
        if (b == byte(reader.separator_)) {
            any = true;
            end_field(c);
            st = State::field_start;
        } else if (b == '\n' || (b == '\r' && cr_lines)) {
            line_end();
        } else if (b == '\r') {
            if (c.p == c.e) cr = true;
            else if (*c.p == '\n') {
                ++c.p;
                line_end();
            } else {
                cr_data(c);
            }
        } else {  // '"'
            *c.o++ = '"';
            any = true;
            stray = true;
        }
    }

    [[gnu::always_inline]] void quoted(Cursor& c) {
        c.p = copy_run(quoted_stops, c.p, c.e, c.o, c.high);
        if (c.p == c.e) return;
        const unsigned char b = byte(*c.p++);
        if (b == byte(reader.eol_)) {
            ++reader.lines_;
            *c.o++ = reader.eol_;
        } else {
            st = State::quote_seen;
        }
    }

    // A second quote is a quote of the data; anything else follows the closing quote.
    [[gnu::always_inline]] void quote_seen(Cursor& c) {
        if (*c.p == '"') {
            ++c.p;
            *c.o++ = '"';
            st = State::quoted;
        } else {
            st = State::after_quote;
        }
    }

    // The bytes of the reader's buffer, up to the record's end or the buffer's.
    [[gnu::always_inline]] void buffer() {
        // A record longer than that is not kept: its bytes and fields so far are dropped at each
        // buffer, so that an endless line costs no more memory, and the row says so.
        if (len > Row::longest) {
            row.too_long = true;
            carried += len - note_long_fields();
            len = 0;
            row.marks_.clear();
        }
        const std::size_t need = len + static_cast<std::size_t>(reader.end_ - reader.pos_) + 1 + 8;
        if (row.bytes_.size() < need) row.bytes_.resize(std::max(need, 2 * row.bytes_.size()));
        Cursor c{reader.pos_, reader.end_, row.bytes_.data(), row.bytes_.data() + len, high};
        if (cr) {
            cr = false;
            if (*c.p == '\n') {
                ++c.p;
                line_end();
            } else {
                cr_data(c);
            }
        }
        while (c.p != c.e && !ended) {
            switch (st) {
                case State::field_start: field_start(c); break;
                case State::unquoted:
                case State::after_quote: unquoted(c); break;
                case State::quoted: quoted(c); break;
                case State::quote_seen: quote_seen(c); break;
            }
        }
        reader.pos_ = c.p;
        len = static_cast<std::size_t>(c.o - c.base);
        high = c.high;
    }

    // The record's fields and flags once its bytes are read; false at the end of input before any.
    [[gnu::always_inline]] bool finish() {
        if (!ended) {
            // End of input. A CR left waiting is the last line's end.
            if (!any) {
                row.fields_.clear();
                return false;
            }
            row.unterminated_quote = st == State::quoted;
        }
        if (row.unterminated_quote) {
            // The lines of the quoted field: its line bytes, and the line after the last, if any.
            const std::uint64_t ends = reader.lines_ - quote_line;
            const std::size_t field_start = row.marks_.empty() ? 0 : row.marks_.back().end;
            const bool last_ended = len > field_start && row.bytes_[len - 1] == reader.eol_;
            row.quote_line = quote_line + 1;
            row.quote_lines = ends + (last_ended ? 0 : 1);
        }
        row.marks_.push_back({len, field_quoted});
        row.stray_quote = stray;
        if (row.too_long) note_long_fields();

        const char* const base = row.bytes_.data();
        row.fields_.resize(row.marks_.size());
        std::size_t start = 0;
        for (std::size_t i = 0; i < row.marks_.size(); ++i) {
            row.fields_[i] = std::string_view(base + start, row.marks_[i].end - start);
            start = row.marks_[i].end;
        }
        row.line = first_line + 1;

        if (reader.encoding_ == Encoding::unknown && (high & tops) != 0) {
            // The separators, quotes and line ends are ASCII: the record is valid UTF-8 exactly
            // when each of its fields is.
            const bool utf8 = std::all_of(row.fields_.begin(), row.fields_.end(), valid_utf8);
            reader.encoding_ = utf8 ? Encoding::utf8 : Encoding::cp932;
        }
        return true;
    }
};

// One record as it stands in the file.
bool Reader::read(Row& row) {
    row.marks_.clear();  // fields_ is resized at the end: the same size again costs nothing
    row.number = 0;
    row.line = 0;
    row.unterminated_quote = false;
    row.quote_line = 0;
    row.quote_lines = 0;
    row.stray_quote = false;
    row.too_long = false;
    row.long_field = Row::none;
    if (!started_) start();
    Scan scan(*this, row);
    while (!scan.ended && (pos_ != end_ || refill())) scan.buffer();
    return scan.finish();
}

// ---------------------------------------------------------------------------------------------
// Formula guard

namespace {

bool formula_start(char c) {
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A spreadsheet drops NUL and the other control bytes before a cell's first character (TAB and
// CR aside, which start a formula themselves): the cell starts a formula when the first byte past
// them does. A blank is no control byte: " =1+1" is a text to a spreadsheet.
bool starts_formula(std::string_view cell) {
    const auto dropped = [](char c) { return (byte(c) < 0x20 || c == '\x7F') && c != '\t' && c != '\r'; };
    const auto first = std::find_if_not(cell.begin(), cell.end(), dropped);
    return first != cell.end() && formula_start(*first);
}

}  // namespace

bool formula_like(std::string_view cell) {
    if (!starts_formula(cell)) return false;
    // F10.0 would stop at a comma, and reads the blanks and tabs as nothing: the whole cell must
    // be its number (and no number is longer than 64 bytes).
    float v;
    return cell.size() > 64 || cell.find(',') != std::string_view::npos ||
           textio::parse_real(cell, static_cast<int>(cell.size()), v) != textio::Conv::ok;
}

std::string_view unguarded(std::string_view cell) {
    if (cell.size() >= 2 && cell[0] == '\'' && starts_formula(cell.substr(1))) cell.remove_prefix(1);
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Writer

namespace {

// A first field that the reader would take for a byte order mark, UTF-8 or UTF-16.
bool mark_like(std::string_view f) {
    return f.starts_with(bom_bytes) || f.starts_with("\xFF\xFE") || f.starts_with("\xFE\xFF");
}

}  // namespace

Sink fd_sink(int fd) {
    return [fd](const char* p, std::size_t n) -> int {
        while (n > 0) {
            const ssize_t w = ::write(fd, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (w == 0) return EIO;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return 0;
    };
}

Writer::Writer(Sink sink, bool bom, char separator, bool formula_guard)
    : sink_(std::move(sink)),
      buf_(new char[buffer_size]),
      separator_(separator),
      formula_guard_(formula_guard),
      first_field_of_output_(true) {
    const char needs[] = {separator, '"', '\r', '\n'};
    quote_needed_ = stops(std::string_view(needs, sizeof needs));
    if (bom) put(bom_bytes.data(), bom_bytes.size());
}

Writer::~Writer() { drain(); }

void Writer::drain() {
    if (used_ > 0 && error_ == 0) error_ = sink_(buf_.get(), used_);
    used_ = 0;
}

void Writer::put(const char* p, std::size_t n) {
    while (n > 0) {
        if (used_ == buffer_size) drain();
        const std::size_t k = std::min(n, buffer_size - used_);
        std::memcpy(buf_.get() + used_, p, k);
        used_ += k;
        p += k;
        n -= k;
    }
}

void Writer::field(std::string_view f) {
    const bool first_of_output = first_field_of_output_;
    first_field_of_output_ = false;
    last_field_empty_ = f.empty();
    // At most a separator, two quotes and every byte doubled: with that much room the field is
    // copied with a bare pointer, and copied again quoted if a byte asks for it.
    const std::size_t most = 2 * f.size() + 3;
    if (buffer_size - used_ < most) drain();
    if (buffer_size - used_ < most) {
        field_in_pieces(f, first_of_output);
        return;
    }
    char* const start = buf_.get() + used_;
    char* o = start;
    if (fields_in_record_++ > 0) *o++ = separator_;
    char* const data = o;
    const char* p = f.data();
    const char* const e = p + f.size();
    // The bytes that ask for quotes are those that end an unquoted run in the reader.
    std::uint64_t high = 0;
    p = copy_run(UnquotedStops{separator_, quote_needed_}, p, e, o, high);
    if (p != e || (first_of_output && mark_like(f))) {
        o = data;
        *o++ = '"';
        for (char c : f) {
            if (c == '"') *o++ = '"';
            *o++ = c;
        }
        *o++ = '"';
    }
    used_ += static_cast<std::size_t>(o - start);
}

// A field too long for the buffer: through put(), which writes out the buffer as it fills.
void Writer::field_in_pieces(std::string_view f, bool first_of_output) {
    if (fields_in_record_++ > 0) put(separator_);
    const bool quote = (first_of_output && mark_like(f)) ||
                       std::any_of(f.begin(), f.end(), [this](char c) { return quote_needed_[byte(c)]; });
    if (!quote) {
        put(f.data(), f.size());
        return;
    }
    put('"');
    for (std::size_t q; (q = f.find('"')) != std::string_view::npos; f.remove_prefix(q + 1)) {
        put(f.data(), q + 1);
        put('"');
    }
    put(f.data(), f.size());
    put('"');
}

void Writer::text(std::string_view f) {
    if (!formula_guard_ || !formula_like(f)) {
        field(f);
        return;
    }
    guarded_.assign(1, '\'');
    guarded_ += f;
    field(guarded_);
}

void Writer::figure(std::string_view f) {
    if (decimal_ == '.' || f.find('.') == std::string_view::npos) {
        field(f);
        return;
    }
    marked_.assign(f);
    std::replace(marked_.begin(), marked_.end(), '.', decimal_);
    field(marked_);
}

void Writer::end_record() {
    if (fields_in_record_ == 1 && last_field_empty_) {
        put('"');
        put('"');
    }
    put('\n');
    fields_in_record_ = 0;
}

void Writer::record(std::span<const std::string_view> fields) {
    for (std::string_view f : fields) field(f);
    end_record();
}

void Writer::record(std::initializer_list<std::string_view> fields) {
    record(std::span<const std::string_view>(fields.begin(), fields.size()));
}

bool Writer::flush() {
    drain();
    return error_ == 0;
}

}  // namespace batch

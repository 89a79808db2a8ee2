#include "batch/csv.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <utility>

namespace batch {

namespace {

using Stops = std::array<bool, 256>;

constexpr Stops stops(std::string_view bytes) {
    Stops t{};
    for (char c : bytes) t[static_cast<unsigned char>(c)] = true;
    return t;
}

// The bytes that end a run of plain data: in an unquoted field, and inside quotes (the line feed
// only to count lines).
constexpr Stops unquoted_stops = stops(",\n\r\"");
constexpr Stops quoted_stops = stops("\"\n");
// The bytes that make the writer quote a field.
constexpr Stops quote_needed = stops(",\"\r\n");

constexpr std::string_view bom_bytes = "\xEF\xBB\xBF";

inline unsigned char byte(char c) { return static_cast<unsigned char>(c); }

// Eight bytes at a time: the top bit of each byte of w that equals c. Exact up to and including
// the lowest such byte, which is all that is used (a borrow can only mark bytes above it).
constexpr std::uint64_t ones = 0x0101010101010101;
constexpr std::uint64_t tops = 0x8080808080808080;
inline std::uint64_t equal_bytes(std::uint64_t w, char c) {
    const std::uint64_t x = w ^ (ones * byte(c));
    return (x - ones) & ~x & tops;
}

struct UnquotedStops {
    std::uint64_t operator()(std::uint64_t w) const {
        return equal_bytes(w, ',') | equal_bytes(w, '\n') | equal_bytes(w, '\r') |
               equal_bytes(w, '"');
    }
    const Stops& bytes = unquoted_stops;
};
struct QuotedStops {
    std::uint64_t operator()(std::uint64_t w) const {
        return equal_bytes(w, '"') | equal_bytes(w, '\n');
    }
    const Stops& bytes = quoted_stops;
};

// Copies the data bytes from p up to the first stop or e to o, or-ing them into `high`; returns
// where it stopped. Whole words while eight bytes are left, on little-endian machines: the word
// is stored whole, and the bytes past the stop are overwritten later (the caller leaves room).
template <class StopSet>
inline const char* copy_run(const char* p, const char* e, char*& o, std::uint64_t& high) {
    const StopSet stop;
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

Reader::Reader(Source source, Encoding forced)
    : source_(std::move(source)), buf_(new char[buffer_size]), encoding_(forced) {}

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

// The first three bytes, however the source hands them out, to see whether they are a byte
// order mark.
void Reader::start() {
    started_ = true;
    std::size_t have = 0;
    while (have < bom_bytes.size() && !eof_) {
        const std::size_t n = source_(buf_.get() + have, buffer_size - have);
        if (n == 0) eof_ = true;
        have += std::min(n, buffer_size - have);
    }
    pos_ = buf_.get();
    end_ = pos_ + have;
    if (std::string_view(pos_, have).starts_with(bom_bytes)) {
        pos_ += bom_bytes.size();
        bom_ = true;
        if (encoding_ == Encoding::unknown) encoding_ = Encoding::utf8;
    }
}

bool Reader::next(Row& row) {
    row.marks_.clear();  // fields_ is resized at the end: the same size again costs nothing
    row.number = 0;
    row.line = 0;
    row.unterminated_quote = false;
    row.stray_quote = false;
    row.too_long = false;
    if (!started_) start();

    enum class State { field_start, unquoted, quoted, quote_seen, after_quote };
    State st = State::field_start;
    std::size_t len = 0;     // bytes of the fields so far
    bool field_quoted = false;
    bool cr = false;         // a CR outside quotes closed the last buffer: a line end if LF follows
    bool any = false;        // the record has bytes besides its line end
    bool ended = false;      // by a line end, rather than by the end of input
    bool stray = false;
    std::uint64_t high = 0;  // the bytes of the fields or-ed: a top bit tells non-ASCII
    std::uint64_t first_line = lines_;

    // One buffer at a time. The fields decoded from a buffer are never longer than it (quotes
    // and line ends only drop out), plus the CR left waiting by the buffer before; so the room is
    // made once per buffer (with eight bytes over for the word copies) and the bytes are copied
    // with a bare pointer.
    while (!ended) {
        if (pos_ == end_ && !refill()) break;
        // A record longer than that is not kept: its bytes and fields so far are dropped at each
        // buffer, so that an endless line costs no more memory, and the row says so.
        if (len > Row::longest) {
            row.too_long = true;
            len = 0;
            row.marks_.clear();
        }
        const char* p = pos_;
        const char* const e = end_;
        const std::size_t need = len + static_cast<std::size_t>(e - p) + 1 + 8;
        if (row.bytes_.size() < need) row.bytes_.resize(std::max(need, 2 * row.bytes_.size()));
        char* const base = row.bytes_.data();
        char* o = base + len;
        unsigned char c = 0;

        const auto end_field = [&] {
            row.marks_.push_back({static_cast<std::size_t>(o - base), field_quoted});
            field_quoted = false;
        };
        // A line end (consumed): the record ends, unless the line was empty.
        const auto line_end = [&] {
            ++lines_;
            if (any) {
                ended = true;
            } else {
                first_line = lines_;
                st = State::field_start;
            }
        };
        // A CR not followed by LF, outside quotes: data.
        const auto cr_data = [&] {
            *o++ = '\r';
            any = true;
            if (st == State::field_start) st = State::unquoted;
            if (st == State::after_quote) stray = true;
        };

        if (cr) {
            cr = false;
            if (*p == '\n') {
                ++p;
                line_end();
            } else {
                cr_data();
            }
        }
        while (p != e && !ended) {
            switch (st) {
            case State::field_start:
                if (*p == '"') {
                    ++p;
                    st = State::quoted;
                    field_quoted = true;
                    any = true;
                    break;
                }
                st = State::unquoted;
                [[fallthrough]];
            case State::unquoted:
            case State::after_quote: {
                const char* const run = p;
                p = copy_run<UnquotedStops>(p, e, o, high);
                if (p != run) {
                    any = true;
                    if (st == State::after_quote) stray = true;
                }
                if (p == e) break;
                c = byte(*p++);
                if (c == ',') {
                    any = true;
                    end_field();
                    st = State::field_start;
                } else if (c == '\n') {
                    line_end();
                } else if (c == '\r') {
                    if (p == e) cr = true;
                    else if (*p == '\n') {
                        ++p;
                        line_end();
                    } else {
                        cr_data();
                    }
                } else {  // '"'
                    *o++ = '"';
                    any = true;
                    stray = true;
                }
                break;
            }
            case State::quoted:
                p = copy_run<QuotedStops>(p, e, o, high);
                if (p == e) break;
                c = byte(*p++);
                if (c == '\n') {
                    ++lines_;
                    *o++ = '\n';
                } else {
                    st = State::quote_seen;
                }
                break;
            case State::quote_seen:
                // A second quote is a quote of the data; anything else follows the closing quote.
                if (*p == '"') {
                    ++p;
                    *o++ = '"';
                    st = State::quoted;
                } else {
                    st = State::after_quote;
                }
                break;
            }
        }
        pos_ = p;
        len = static_cast<std::size_t>(o - base);
    }
    if (!ended) {
        // End of input. A CR left waiting is the last line's end.
        if (!any) {
            row.fields_.clear();
            return false;
        }
        row.unterminated_quote = st == State::quoted;
    }
    row.marks_.push_back({len, field_quoted});
    row.stray_quote = stray;

    const char* const base = row.bytes_.data();
    row.fields_.resize(row.marks_.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < row.marks_.size(); ++i) {
        row.fields_[i] = std::string_view(base + start, row.marks_[i].end - start);
        start = row.marks_[i].end;
    }
    row.number = ++records_;
    row.line = first_line + 1;

    if (encoding_ == Encoding::unknown && (high & tops) != 0) {
        // The separators, quotes and line ends are ASCII: the record is valid UTF-8 exactly when
        // each of its fields is.
        const bool utf8 = std::all_of(row.fields_.begin(), row.fields_.end(), valid_utf8);
        encoding_ = utf8 ? Encoding::utf8 : Encoding::cp932;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Writer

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

Writer::Writer(Sink sink, bool bom)
    : sink_(std::move(sink)), buf_(new char[buffer_size]), first_field_of_output_(!bom) {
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
    if (fields_in_record_++ > 0) *o++ = ',';
    char* const data = o;
    const char* p = f.data();
    const char* const e = p + f.size();
    while (p != e && !quote_needed[byte(*p)]) *o++ = *p++;
    if (p != e || (first_of_output && f.starts_with(bom_bytes))) {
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
    if (fields_in_record_++ > 0) put(',');
    const bool quote = (first_of_output && f.starts_with(bom_bytes)) ||
                       std::any_of(f.begin(), f.end(), [](char c) { return quote_needed[byte(c)]; });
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

#include "batch/csv.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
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

}  // namespace

// ---------------------------------------------------------------------------------------------
// Encodings

bool valid_utf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const e = p + s.size();
    while (p != e) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        // The second byte's range is narrowed after E0, ED, F0 and F4: that excludes the overlong
        // three- and four-byte forms, the surrogates and the code points above U+10FFFF.
        std::size_t n;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;  // a continuation byte alone, C0/C1 (overlong), F5-FF
        }
        if (static_cast<std::size_t>(e - p) < n) return false;
        if (p[1] < lo || p[1] > hi) return false;
        for (std::size_t i = 2; i < n; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        p += n;
    }
    return true;
}

bool valid_cp932(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* const e = p + s.size();
    while (p != e) {
        const unsigned char c = *p++;
        if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) continue;
        if (!((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))) return false;
        if (p == e) return false;
        const unsigned char t = *p++;
        if (!((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC))) return false;
    }
    return true;
}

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
    row.bytes_.clear();
    row.ends_.clear();
    row.quoted_.clear();
    row.fields_.clear();
    row.number = 0;
    row.line = 0;
    row.unterminated_quote = false;
    row.stray_quote = false;
    if (!started_) start();

    enum class State { field_start, unquoted, quoted, quote_seen, after_quote };
    State st = State::field_start;
    std::string& b = row.bytes_;
    bool field_quoted = false;
    bool cr = false;        // a CR outside quotes, a line end if LF follows, else data
    bool any = false;       // the record has bytes besides its line end
    bool ended = false;     // by a line end, rather than by the end of input
    unsigned char high = 0; // the bytes of the record or-ed: bit 7 tells non-ASCII
    std::uint64_t first_line = lines_;

    const auto end_field = [&] {
        row.ends_.push_back(b.size());
        row.quoted_.push_back(field_quoted);
        field_quoted = false;
    };
    // A line end: the record ends, unless the line was empty.
    const auto line_end = [&] {
        ++lines_;
        if (any) {
            ended = true;
        } else {
            first_line = lines_;
            st = State::field_start;
        }
    };

    while (!ended) {
        if (pos_ == end_ && !refill()) break;
        const char* p = pos_;
        const char* const e = end_;
        if (cr) {
            cr = false;
            if (*p == '\n') {
                pos_ = p + 1;
                line_end();
                continue;
            }
            any = true;
            if (st == State::field_start) st = State::unquoted;
            if (st == State::after_quote) row.stray_quote = true;
            b.push_back('\r');
        }
        switch (st) {
        case State::field_start:
            if (*p == '"') {
                st = State::quoted;
                field_quoted = true;
                any = true;
                pos_ = p + 1;
                break;
            }
            st = State::unquoted;
            [[fallthrough]];
        case State::unquoted:
        case State::after_quote: {
            const char* s = p;
            while (s != e && !unquoted_stops[byte(*s)]) high |= byte(*s++);
            if (s != p) {
                any = true;
                b.append(p, s);
                if (st == State::after_quote) row.stray_quote = true;
            }
            pos_ = s;
            if (s == e) break;
            pos_ = s + 1;
            switch (*s) {
            case ',':
                any = true;
                end_field();
                st = State::field_start;
                break;
            case '\n':
                line_end();
                break;
            case '\r':
                cr = true;
                break;
            default:  // '"'
                any = true;
                row.stray_quote = true;
                b.push_back('"');
            }
            break;
        }
        case State::quoted: {
            const char* s = p;
            while (s != e && !quoted_stops[byte(*s)]) high |= byte(*s++);
            b.append(p, s);
            pos_ = s;
            if (s == e) break;
            pos_ = s + 1;
            if (*s == '\n') {
                ++lines_;
                b.push_back('\n');
            } else {
                st = State::quote_seen;
            }
            break;
        }
        case State::quote_seen:
            // A second quote is a quote of the data; anything else follows the closing quote.
            if (*p == '"') {
                b.push_back('"');
                st = State::quoted;
                pos_ = p + 1;
            } else {
                st = State::after_quote;
            }
            break;
        }
    }
    if (!ended) {
        // End of input. A CR left waiting is the last line's end.
        if (!any) return false;
        row.unterminated_quote = st == State::quoted;
    }
    end_field();

    row.fields_.resize(row.ends_.size());
    std::size_t start = 0;
    for (std::size_t i = 0; i < row.ends_.size(); ++i) {
        row.fields_[i] = std::string_view(b.data() + start, row.ends_[i] - start);
        start = row.ends_[i];
    }
    row.number = ++records_;
    row.line = first_line + 1;

    if (encoding_ == Encoding::unknown && (high & 0x80) != 0) {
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
    if (fields_in_record_ > 0) put(',');
    ++fields_in_record_;
    bool quote = std::any_of(f.begin(), f.end(), [](char c) { return quote_needed[byte(c)]; });
    if (first_field_of_output_) {
        first_field_of_output_ = false;
        quote = quote || f.starts_with(bom_bytes);
    }
    last_field_empty_ = f.empty();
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

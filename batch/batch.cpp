// The batch driver: header, rows, results, summary.
#include "batch/batch.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <strings.h>
#include <vector>

#include "calc/calc.hpp"
#include "checks/checks.hpp"
#include "materials/materials.hpp"
#include "textio/console.hpp"
#include "textio/devices.hpp"
#include "textio/fields.hpp"

namespace batch {

namespace {

// The conditions, in the order of the dialogue's questions.
enum Column { TAGNO, SEIBAN, FLUID, IGAS, ITAP, QMAX, QAV, GAMMAN, PHAI, T1, IPUNIT, P1, K, IITA,
              KAPPA, IMATP, D20, IMATO, DP, kConditions };
constexpr const char* kConditionNames[kConditions] = {
    "TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV", "GAMMAN", "PHAI", "T1",
    "IPUNIT", "P1", "K", "IITA", "KAPPA", "IMATP", "D20", "IMATO", "DP"};

// The result block, as written after the input's columns; the bores differ from the input's D20
// in more than letter case.
constexpr const char* kResultNames[] = {
    "STATUS", "GAMMA1", "GAMMAD", "PD", "EPS", "EAB2", "AB2", "BETA", "BETA2", "C", "ALPHA",
    "PIPE_T", "BORE_T", "BORE_20", "XU", "XD", "PL", "REDMX", "REDAV", "QCAL", "E1", "E2",
    "CHECK"};
constexpr std::size_t kResults = std::size(kResultNames);
// With --iso2003, after CHECK.
constexpr const char* kIso2003Names[] = {
    "BETA_2003", "BORE_T_2003", "BORE_20_2003", "C_2003", "EPS_2003", "DELTA_BORE_20_MM",
    "DELTA_BORE_20_PCT", "CHECK_2003"};
constexpr std::size_t kIso2003 = std::size(kIso2003Names);

// The numbers of an ok row, in the order of their columns, with their printed fields.
struct Result {
    float State::*value;
    Printed field;
};
constexpr Result kNumbers[] = {
    {&State::GAMMA1, printed::GAMMA1}, {&State::GAMMAD, printed::GAMMAD}, {&State::PD, printed::PD},
    {&State::EPS, printed::EPS},       {&State::EAB2, printed::EAB2},     {&State::AB2, printed::AB2},
    {&State::BETA, printed::BETA},     {&State::BETA2, printed::BETA2},   {&State::C, printed::C},
    {&State::ALPHA, printed::ALPHA},   {&State::Dt, printed::Dt},         {&State::dt, printed::dt},
    {&State::d20, printed::d20},       {&State::XU, printed::XU},         {&State::XD, printed::XD},
    {&State::PL, printed::PL},         {&State::REDMX, printed::REDMX},   {&State::REDAV, printed::REDAV},
    {&State::Qcal, printed::Qcal},     {&State::E1, printed::E1},         {&State::E2, printed::E2},
};
static_assert(std::size(kNumbers) + 2 == kResults, "STATUS, the numbers, CHECK");

// The report prints the vapour of a wet gas only, and the tap positions of D and D/2 and
// vena-contracta taps only; their columns are empty where the report has no line.
bool reported(const State& s, float State::*value) {
    if (value == &State::GAMMAD || value == &State::PD) return s.IGAS == Gas::wet;
    if (value == &State::XU || value == &State::XD)
        return s.ITAP == Tap::d_and_d2 || s.ITAP == Tap::vena_contracta;
    return true;
}

// A field without the blanks and tabs around it.
std::string_view trimmed(std::string_view f) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    return f;
}

bool same_name(std::string_view a, const char* b) {
    return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0;
}

// Where each condition stands in the header, and which columns of an earlier output of this
// program are to be dropped.
struct Header {
    std::array<std::optional<std::size_t>, kConditions> at;
    std::size_t fields = 0;
    std::size_t block_begin = 0, block_end = 0;  // the earlier result block, if any
    bool kept(std::size_t i) const { return i < block_begin || i >= block_end; }
    // The column of one of the 16 number conditions, whose cells are never guarded.
    bool number(std::size_t i) const {
        for (int c = IGAS; c < kConditions; ++c)
            if (at[c] == i) return true;
        return false;
    }
};

// The conditions that a header names, its candidate separator scored by them.
int known_names(const Row& row) {
    int known = 0;
    for (std::string_view name : row.fields())
        for (const char* condition : kConditionNames) known += same_name(trimmed(name), condition);
    return known;
}

// The error of a header, or empty.
std::string read_header(const Row& row, Header& h) {
    h.fields = row.size();
    // This program's own output holds STATUS followed by the whole result block: it is written anew.
    for (std::size_t i = 0; i + kResults <= row.size(); ++i) {
        bool block = true;
        for (std::size_t k = 0; k < kResults && block; ++k) block = row[i + k] == kResultNames[k];
        if (block) {
            h.block_begin = i;
            h.block_end = i + kResults;
            bool iso = h.block_end + kIso2003 <= row.size();
            for (std::size_t k = 0; k < kIso2003 && iso; ++k) iso = row[h.block_end + k] == kIso2003Names[k];
            if (iso) h.block_end += kIso2003;
            break;
        }
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!h.kept(i)) continue;
        for (int c = 0; c < kConditions; ++c) {
            if (!same_name(trimmed(row[i]), kConditionNames[c])) continue;
            if (h.at[c]) return std::string("the column ") + kConditionNames[c] + " is named twice";
            h.at[c] = i;
        }
    }
    std::string missing;
    int count = 0;
    for (int c = 0; c < kConditions; ++c) {
        if (h.at[c] || c == PHAI) continue;
        (missing += count++ ? ", " : "") += kConditionNames[c];
    }
    if (count == 0) return {};
    return (count == 1 ? "the header has no column " : "the header has no columns ") + missing;
}

// A number cell typed with full-width digits or a full-width point (０-９, ．), which F10.0 does not
// read, found in the file's encoding: UTF-8 EF BC 90-99 and EF BC 8E, CP932 82 4F-58 and 81 44.
bool full_width_number(std::string_view f, Encoding encoding) {
    if (encoding == Encoding::utf8) {
        for (std::size_t at = 0; (at = f.find("\xEF\xBC", at)) != std::string_view::npos; at += 2) {
            const unsigned char c = at + 2 < f.size() ? f[at + 2] : 0;
            if ((c >= 0x90 && c <= 0x99) || c == 0x8E) return true;
        }
    } else if (encoding == Encoding::cp932) {
        for (std::size_t i = 0; i < f.size(); ++i) {
            const unsigned char lead = f[i];
            if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) || i + 1 == f.size())
                continue;
            const unsigned char trail = f[++i];
            if ((lead == 0x82 && trail >= 0x4F && trail <= 0x58) || (lead == 0x81 && trail == 0x44))
                return true;
        }
    }
    return false;
}

// A spreadsheet that separates by semicolons (or tabs) writes a decimal comma: there a number
// with one comma and no point is read with the comma as its point, 1,293 as 1.293.
std::string_view decimal_point(std::string_view f, char separator, std::string& copy) {
    if (separator == ',' || std::count(f.begin(), f.end(), ',') != 1 || f.find('.') != std::string_view::npos)
        return f;
    copy = f;
    copy[copy.find(',')] = '.';
    return copy;
}

// One row's conditions, read by the rules of the dialogue's fields. Each reader returns the
// reason of an error, or nullptr.
class Conditions {
public:
    Conditions(const Row& row, const Header& h, Encoding encoding, char separator, bool guarded)
        : row_(row), header_(h), encoding_(encoding), separator_(separator), guarded_(guarded) {}

    std::string error;  // "COLUMN: reason"

    bool text(Column c, textio::Text20& t) {
        const std::string_view f = trimmed(field(c));
        std::string cp932;
        if (encoding_ == Encoding::cp932 || encoding_ == Encoding::unknown) {
            if (!valid_cp932(f)) return fail(c, "not valid CP932");
            cp932 = f;
        } else if (!valid_utf8(f)) {
            return fail(c, "not valid UTF-8");
        } else if (!textio::utf8_to_cp932(f, cp932)) {
            return fail(c, "has a character with no CP932 form");
        }
        if (cp932.size() > t.size()) return fail(c, "longer than 20 bytes");
        t = textio::take_a20(cp932);
        return true;
    }

    template <class Accept>
    bool real(Column c, float& v, Accept accepted, const char* refused) {
        const std::string_view typed = trimmed(field(c));
        if (typed.empty()) return fail(c, "empty");
        if (full_width_number(typed, encoding_)) return fail(c, full_width);
        const std::string_view f = decimal_point(typed, separator_, number_);
        if (f.size() > 10) return fail(c, "longer than 10 characters");
        if (f.find(',') != std::string_view::npos) return fail(c, "a comma ends the number early");
        const textio::Conv conv = textio::parse_real(f, 10, v);
        if (conv == textio::Conv::real_overflow) return fail(c, "beyond the range of a real");
        if (conv != textio::Conv::ok) return fail(c, "not a number");
        if (!accepted(v)) return fail(c, refused);
        return true;
    }

    template <class Accept>
    bool code(Column c, std::int32_t& v, Accept accepted, const char* refused) {
        const std::string_view f = trimmed(field(c));
        if (f.empty()) return fail(c, "empty");
        if (full_width_number(f, encoding_)) return fail(c, full_width);
        if (f.size() > 2) return fail(c, "longer than 2 characters");
        if (textio::parse_integer(f, 2, v) != textio::Conv::ok) return fail(c, "not an integer");
        if (!accepted(v)) return fail(c, refused);
        return true;
    }

    bool present(Column c) const { return header_.at[c].has_value(); }

private:
    static constexpr const char* full_width = "not a number (full-width characters)";

    // The cell, without the ' that the formula guard of an earlier output put before it.
    std::string_view field(Column c) const {
        const std::size_t i = *header_.at[c];
        const std::string_view cell = i < row_.size() ? row_[i] : std::string_view();
        return guarded_ ? unguarded(cell) : cell;
    }
    bool fail(Column c, const char* reason) {
        error = std::string(kConditionNames[c]) + ": " + reason;
        return false;
    }
    const Row& row_;
    const Header& header_;
    Encoding encoding_;
    char separator_;
    bool guarded_;
    std::string number_;
};

bool any(float) { return true; }

// The conditions of a row into a fresh state; false with the reason when one is not accepted.
bool read_conditions(Conditions& in, State& s) {
    if (!in.text(TAGNO, s.TAGNO) || !in.text(SEIBAN, s.SEIBAN) || !in.text(FLUID, s.FLUID)) return false;
    if (!in.code(IGAS, s.IGAS, Gas::valid, "not 1 (dry) or 2 (wet)")) return false;
    if (!in.code(ITAP, s.ITAP, Tap::valid, "not a tap type 1 to 4")) return false;
    if (!in.real(QMAX, s.QMAX, positive, "not greater than 0")) return false;
    if (!in.real(QAV, s.QAV, positive, "not greater than 0")) return false;
    if (!in.real(GAMMAN, s.GAMMAN, positive, "not greater than 0")) return false;
    if (s.IGAS == Gas::wet) {
        if (!in.present(PHAI)) {
            in.error = "PHAI: no such column, and the gas is wet";
            return false;
        }
        if (!in.real(PHAI, s.PHAI, humidity, "negative")) return false;
    }
    if (!in.real(T1, s.T1, any, "")) return false;
    if (!in.code(IPUNIT, s.IPUNIT, PressureUnit::valid, "not 1 (Kg/cm2 G) or 2 (mmH2O)")) return false;
    if (!in.real(P1, s.P1, any, "")) return false;
    if (!in.real(K, s.K, positive, "not greater than 0")) return false;
    if (!in.real(IITA, s.IITA, positive, "not greater than 0")) return false;
    if (!in.real(KAPPA, s.KAPPA, positive, "not greater than 0")) return false;
    if (!in.code(IMATP, s.IMATP, materials::valid, "not a material 1 to 9")) return false;
    if (!in.real(D20, s.D20, positive, "not greater than 0")) return false;
    if (!in.code(IMATO, s.IMATO, materials::valid, "not a material 1 to 9")) return false;
    if (!in.real(DP, s.DP, positive, "not greater than 0")) return false;
    return true;
}

// The messages of a program text, joined by " / ", without the blanks they start with.
void join(std::string& joined, textio::Text m) {
    const std::string_view bytes = m.bytes();
    if (!joined.empty()) joined += " / ";
    joined += bytes.substr(bytes.find_first_not_of(' '));
}

// The calculation of one row as the dialogue makes it: the vapour values once the temperature
// is known, the working pressure, the calculation, the check, and the quantities that the report
// forms. A failure ends the row, not the batch: its orderly-stop report becomes the status.
void compute(State& s, std::string& check) {
    calc::vapour_step(s);
    s.P = working_pressure(s.IPUNIT, s.P1);
    calc::calculate(s);
    const auto message = [&](textio::Text m) { join(check, m); };
    if (s.ITAP == Tap::vena_contracta) checks::RNGVC(s.ITAP, s.D20, s.BETA, s.REDAV, message);
    else checks::RNGCHK(s.ITAP, s.Dt, s.dt, s.BETA, s.REDAV, message);
    calc::report_discharge_coefficient(s);
    calc::check_flow(s);
}

// "failed: " and the two lines of the report, joined by one blank.
std::string failed(const std::string& report) {
    std::string s = "failed:";
    std::size_t start = 0;
    for (std::size_t at; (at = report.find("\r\n", start)) != std::string::npos; start = at + 2)
        if (at > start) (s += ' ') += report.substr(start, at - start);
    return s;
}

// The progress of a long batch, on a terminal's standard error, in place.
class Progress {
public:
    Progress() : shown_(isatty(2) != 0), start_(std::chrono::steady_clock::now()) {}
    void row(std::uint64_t rows) {
        if (!shown_ || rows % 4096 != 0) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        if (seconds < 1) return;
        std::fprintf(stderr, "\r%llu rows, %.0f rows/s", static_cast<unsigned long long>(rows), rows / seconds);
        written_ = true;
    }
    void clear() {
        if (written_) std::fputs("\r\x1b[K", stderr);
    }

private:
    bool shown_;
    bool written_ = false;
    std::chrono::steady_clock::time_point start_;
};

// The ISO 5167-2:2003 columns of a row: the numbers in printf's form, or empty with the reason.
template <class TextField>
void iso2003_fields(Writer& writer, bool ok, const State& s, std::string& check, TextField text_field) {
    check.clear();
    if (!ok) {
        for (std::size_t k = 0; k + 1 < kIso2003; ++k) writer.field("");
        writer.field("not computed");
        return;
    }
    const calc::Iso2003 r = calc::iso2003_beside(s);
    const bool found = r.covered && r.bore.no_bore == calc::iso2003::NoBore::none;
    const double values[] = {r.bore.beta, r.dt, r.d20, r.bore.C, r.bore.eps, r.delta_mm, r.delta_pct};
    const int decimals[] = {6, 4, 4, 6, 6, 4, 4};
    for (std::size_t k = 0; k < std::size(values); ++k)
        writer.field(found ? textio::format_fixed(values[k], decimals[k]) : std::string());
    calc::iso2003_messages(r, [&](textio::Text m) { join(check, m); });
    text_field(check);
}

int fail(const std::string& what) {
    std::fprintf(stderr, "orifice: %s\n", what.c_str());
    return 2;
}

// Whether the file is one that a standard stream has open (/dev/stdout, say).
bool standard_stream(const struct stat& st) {
    struct stat fd_st {};
    for (int fd = 0; fd <= 2; ++fd)
        if (::fstat(fd, &fd_st) == 0 && fd_st.st_dev == st.st_dev && fd_st.st_ino == st.st_ino) return true;
    return false;
}

// Where the results go. A FILE that is a regular file, or does not exist, is replaced whole: the
// results go to a temporary file in its directory (a link's target's), with its mode, renamed over
// it by keep(); any other FILE (a device, a FIFO, one that a standard stream has open) and
// standard output are written in place. The
// records are held and written whole, a buffer of them at a time, so that a stop leaves no half
// record behind; a write that fails part-way into a regular file is cut back.
class Results {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    Results() = default;
    ~Results() {
        discard();
        if (fd_ > 2) ::close(fd_);
    }
    Results(const Results&) = delete;
    Results& operator=(const Results&) = delete;

    // Empty, or the line that says why the results cannot be written.
    std::string open(const std::string& output) {
        if (output.empty()) return {};
        name_ = output;
        struct stat st {}, link {};
        const bool exists = ::stat(output.c_str(), &st) == 0;
        const bool dangling = !exists && ::lstat(output.c_str(), &link) == 0;
        if ((exists && (!S_ISREG(st.st_mode) || standard_stream(st))) || dangling) {
            fd_ = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            return fd_ < 0 ? cannot_write(errno) : std::string();
        }
        // A file that could not be written in place is not replaced either.
        if (exists && ::access(output.c_str(), W_OK) != 0) return cannot_write(errno);
        target_ = output;
        if (exists) {
            char* real = ::realpath(output.c_str(), nullptr);
            if (!real) return cannot_write(errno);
            target_ = real;
            std::free(real);
        }
        const std::size_t slash = target_.rfind('/');
        const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
        temporary_ = target_.substr(0, base) + "." + target_.substr(base) + ".XXXXXX";
        fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
        if (fd_ < 0) {
            temporary_.clear();
            return cannot_write(errno);
        }
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, exists ? st.st_mode & 07777 : 0666 & ~mask);
        if (exists && ::fchown(fd_, st.st_uid, st.st_gid) != 0) {
            // Not permitted: another owner's file becomes the runner's, as an editor's save makes it.
        }
        return {};
    }

    const std::string& name() const { return name_; }
    bool replacing() const { return !temporary_.empty(); }
    int error() const { return error_; }
    std::string reason() const { return std::strerror(error_); }

    // The writer's sink: its bytes are held here.
    Sink sink() {
        return [this](const char* p, std::size_t n) {
            held_.append(p, n);
            return 0;
        };
    }

    // A whole record has been held; it goes out with the others when the buffer is full, or at
    // once when `now` (its report page is to follow). False once a write has failed.
    bool record_done(bool now) {
        ends_.push_back(held_.size());
        return (!now && held_.size() < buffer_size) || write_out();
    }

    // Takes back the last record written, where the file allows it; false where it does not.
    bool take_back_last() {
        return last_at_ >= 0 && ::ftruncate(fd_, last_at_) == 0;
    }

    // The records held, written out; the temporary file then made FILE. False, with error(),
    // when that fails.
    bool keep() {
        if (!write_out()) return false;
        if (temporary_.empty()) return true;
        if (::fsync(fd_) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error_ = errno;
            return false;
        }
        temporary_.clear();
        return true;
    }

    // FILE left as it was.
    void discard() {
        if (!temporary_.empty()) ::unlink(temporary_.c_str());
        temporary_.clear();
    }

private:
    bool write_out() {
        if (error_ != 0) return false;
        if (held_.empty()) return true;
        struct stat st {};
        const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        const off_t at = ::fcntl(fd_, F_GETFL) & O_APPEND ? st.st_size : ::lseek(fd_, 0, SEEK_CUR);
        // A regular file takes the records in one write, cut back below if it fails part-way.
        // A pipe takes a write of up to PIPE_BUF bytes whole or not at all: there the records
        // go in pieces of that size, so that a signal or a reader that stops never cuts one (a
        // record longer than that aside).
        for (std::size_t i = 0, from = 0; error_ == 0 && from < held_.size();) {
            std::size_t to = held_.size();
            if (!regular)
                for (to = ends_[i++]; i < ends_.size() && ends_[i] - from <= PIPE_BUF; ++i) to = ends_[i];
            error_ = textio::write_descriptor(fd_, held_.data() + from, to - from);
            from = to;
        }
        if (error_ < 0) error_ = EIO;
        if (error_ != 0 && regular) {
            while (::ftruncate(fd_, at) != 0 && errno == EINTR) {
            }
        }
        const std::size_t last_begin = ends_.size() >= 2 ? ends_[ends_.size() - 2] : 0;
        last_at_ = regular && at >= 0 ? at + static_cast<off_t>(last_begin) : -1;
        held_.clear();
        ends_.clear();
        return error_ == 0;
    }
    std::string cannot_write(int error) const { return "cannot write " + name_ + ": " + std::strerror(error); }

    int fd_ = 1;
    std::string name_ = "standard output";
    std::string target_;     // the file that the temporary one replaces
    std::string temporary_;  // while it is there
    std::string held_;
    std::vector<std::size_t> ends_;  // of the whole records in held_
    off_t last_at_ = -1;             // in the file, of the last record written; -1 unknown
    int error_ = 0;
};

// The name of a termination signal, as the shell spells it.
std::string signal_name(int sig) {
    const char* abbrev = sigabbrev_np(sig);
    return abbrev ? std::string("SIG") + abbrev : "signal " + std::to_string(sig);
}

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd > 2) ::close(fd);
    }
};

}  // namespace

int run(const Options& options, ReportPage report) {
    // A PRN that cannot take the pages stops the batch before anything is read or written.
    if (options.report) {
        if (const std::string why = textio::check_printer_file(); !why.empty()) {
            std::fputs(textio::stop_report("F6422", "WRITE(PRN)", "cannot open: " + why).c_str(), stderr);
            return 2;
        }
    }
    const bool from_stdin = options.input == "-";
    const Descriptor in{from_stdin ? 0 : ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC)};
    if (in.fd < 0) return fail("cannot read " + options.input + ": " + std::strerror(errno));
    if (!options.output.empty()) {
        struct stat in_st {}, out_st {};
        if (fstat(in.fd, &in_st) == 0 && stat(options.output.c_str(), &out_st) == 0 &&
            in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino)
            return fail("the output " + options.output + " is the input file");
    }
    Results results;
    if (const std::string e = results.open(options.output); !e.empty()) return fail(e);
    const std::string in_name = from_stdin ? "standard input" : options.input;

    // A read cut short by a termination signal is no end of the input.
    const std::unique_ptr<textio::ByteSource> source = textio::descriptor_source(in.fd);
    Dialect dialect;
    dialect.encoding = options.input_encoding;
    dialect.separator = options.separator;
    dialect.score = known_names;
    dialect.skip_empty = true;
    Reader reader([&](char* buf, std::size_t n) { return source->read(buf, n); }, dialect);
    const auto read_whole = [&](Row& r) {
        return reader.next(r) && source->failure().empty() && textio::caught_signal() == 0;
    };
    Row row;
    if (!read_whole(row)) {
        if (textio::caught_signal() != 0) return 2;  // the process then ends by the signal
        if (!source->failure().empty()) return fail("cannot read " + in_name + ": " + source->failure());
        return fail(in_name + " has no header");
    }
    Header header;
    if (const std::string e = read_header(row, header); !e.empty()) return fail(in_name + ": " + e);
    Writer writer(results.sink(), reader.bom(), reader.separator(), options.formula_guard);
    // A cell as read, less the guard of an earlier output when the results are guarded.
    const auto cell = [&](std::string_view c) { return options.formula_guard ? unguarded(c) : c; };
    const auto record_done = [&](bool now) {
        writer.end_record();
        writer.flush();
        return results.record_done(now);
    };

    // The input's columns, less an earlier result block, then the results.
    for (std::size_t i = 0; i < header.fields; ++i)
        if (header.kept(i)) writer.text(cell(row[i]));
    for (const char* name : kResultNames) writer.field(name);
    if (options.iso2003)
        for (const char* name : kIso2003Names) writer.field(name);
    record_done(false);

    // The printer, when the report pages are asked for: one text layer for the whole batch, so
    // that PRN holds what one dialogue session printing these pages would leave.
    textio::Devices printer_only;
    printer_only.open_printer = textio::open_printer_file;
    std::optional<textio::Io> io;
    if (options.report) io.emplace(printer_only);

    std::uint64_t rows = 0, ok = 0, errors = 0, failures = 0;
    std::uint64_t quote_line = 0, quote_lines = 0;  // of an unterminated quote
    std::uint64_t first_page = 0, last_page = 0;  // the rows whose pages went to PRN
    std::string printer_report;                   // of a PRN that failed
    Progress progress;
    std::string status, check, number, text;
    while (results.error() == 0 && printer_report.empty() && read_whole(row)) {
        ++rows;
        State s;
        status.clear();
        check.clear();
        Conditions in(row, header, reader.encoding(), reader.separator(), options.formula_guard);
        if (row.too_long) status = "error: row: longer than 1 MiB";
        else if (row.unterminated_quote) {
            status = "error: row: unterminated quote, opened on line " + std::to_string(row.quote_line);
            quote_line = row.quote_line;
            quote_lines = row.quote_lines;
        }
        else if (row.size() != header.fields)
            status = "error: row: " + std::to_string(row.size()) + " fields, the header has " +
                     std::to_string(header.fields);
        else if (!read_conditions(in, s)) status = "error: " + in.error;
        if (status.empty()) {
            try {
                compute(s, check);
                status = "ok";
            } catch (const textio::ProgramEnd& e) {
                status = failed(e.report);
            }
        }
        const bool is_ok = status == "ok";
        (is_ok ? ok : status[0] == 'e' ? errors : failures) += 1;

        // A short row is padded with empty fields, a long one loses its extra fields; of a row
        // too long to keep only the status is written.
        for (std::size_t i = 0; i < header.fields; ++i) {
            if (!header.kept(i)) continue;
            const std::string_view c = i < row.size() && !row.too_long ? row[i] : std::string_view();
            if (header.number(i)) writer.field(c);
            else writer.text(cell(c));
        }
        writer.text(status);
        // Each number is the report's printed field without its blanks.
        for (const Result& r : kNumbers) {
            if (!is_ok || !reported(s, r.value)) {
                writer.field("");
                continue;
            }
            number = textio::format_f(s.*r.value, r.field.w, r.field.d);
            writer.field(trimmed(number));
        }
        // The texts in the output's encoding: the input's, UTF-8 while no row has decided it.
        const auto text_field = [&](const std::string& cp932) {
            if (reader.encoding() != Encoding::cp932 && !cp932.empty()) {
                textio::cp932_to_utf8(cp932, text);
                writer.text(text);
            } else {
                writer.text(cp932);
            }
        };
        text_field(check);
        if (options.iso2003) iso2003_fields(writer, is_ok, s, check, text_field);

        // A row's page follows its record, written out first: PRN holds no page of a row that
        // the results lack.
        const bool paged = is_ok && io;
        if (!record_done(paged)) break;
        if (paged) {
            try {
                s.IOUT = textio::kPrinter;
                io->connect_printer();
                report(*io, s);
                last_page = rows;
                if (first_page == 0) first_page = rows;
            } catch (const textio::ProgramEnd& e) {
                // The row without its page is not done: its record is taken back where it can be.
                printer_report = e.report;
                results.take_back_last();
                --rows;
                --ok;
            }
        }
        progress.row(rows);
    }
    progress.clear();
    if (io) {
        try {
            io->finish();
        } catch (const textio::ProgramEnd& e) {
            if (printer_report.empty()) printer_report = e.report;
        }
    }
    // A read that the signal cut short is no read error.
    const int stop_signal = textio::caught_signal();
    const bool read_failed = !source->failure().empty() && stop_signal == 0;
    const bool stopped = stop_signal != 0 || !printer_report.empty();
    if (results.error() == 0 && !read_failed && (rows > 0 || !stopped)) results.keep();
    if (results.error() != 0) {
        // The pages went out after their records, which are lost with the temporary file only.
        const bool lost = results.replacing();
        results.discard();
        if (results.error() == EPIPE && options.output.empty()) return 2;  // the reader has gone
        std::string line = "cannot write " + results.name() + ": " + results.reason();
        if (lost && last_page != 0)
            line += "; PRN holds the pages of rows " + std::to_string(first_page) + " to " +
                    std::to_string(last_page) + ", which the results lack";
        return fail(line);
    }
    if (read_failed)
        return fail("cannot read " + in_name + ": " + source->failure());
    std::fputs(printer_report.c_str(), stderr);
    std::fprintf(stderr, "%llu rows: %llu ok, %llu errors, %llu failed",
                 static_cast<unsigned long long>(rows), static_cast<unsigned long long>(ok),
                 static_cast<unsigned long long>(errors), static_cast<unsigned long long>(failures));
    if (stop_signal != 0)
        std::fprintf(stderr, "; stopped by %s after row %llu", signal_name(stop_signal).c_str(),
                     static_cast<unsigned long long>(rows));
    else if (!printer_report.empty())
        std::fprintf(stderr, "; stopped by PRN after row %llu (%s)", static_cast<unsigned long long>(rows),
                     last_page ? ("the last page written: row " + std::to_string(last_page)).c_str()
                               : "no page written");
    // The rows that an unterminated quote swallowed are in its field, not counted.
    if (quote_lines > 1)
        std::fprintf(stderr, "; the quote opened on line %llu held the %llu lines to the end of the file",
                     static_cast<unsigned long long>(quote_line), static_cast<unsigned long long>(quote_lines));
    std::fputc('\n', stderr);
    if (stopped) return 2;
    return errors || failures ? 1 : 0;
}

}  // namespace batch

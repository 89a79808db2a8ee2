// The batch driver: open, header, rows (each read, sized or rated, written, paged), summary.
#include "batch/batch.hpp"
#include "batch/workbook.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "sizing/fluids.hpp"
#include "sizing/pipes.hpp"
#include "sizing/sizing.hpp"
#include "sizing/units.hpp"
#include "sizing/workers.hpp"
#include "textio/console.hpp"
#include "textio/devices.hpp"
#include "textio/replace.hpp"

namespace batch {

namespace {

using sizing::kFieldNames;
using sizing::kFields;

// The result block, as written after the input's columns: STATUS, the numbers, CHECK; the
// bores differ from the input's D20 in more than letter case.
constexpr std::size_t kResults = sizing::kQuantities.size() + 2;
const char* result_name(std::size_t k) {
    return k == 0 ? "STATUS" : k < kResults - 1 ? sizing::kQuantities[k - 1].column : "CHECK";
}
// With --iso2003, after CHECK: the numbers, then their messages.
constexpr std::size_t kIso2003 = sizing::kIso2003Numbers + 1;
const char* iso2003_name(std::size_t k) {
    return k < kIso2003 - 1 ? sizing::kIso2003Names[k] : "CHECK_2003";
}

// The groups of result columns that may follow the block, in their order: in a file with a
// BORE_INSTALLED column the question and the legacy rating, before the 2003 columns; with them
// the 2003 rating; with --uncertainty the 2003 uncertainty and the instruments given; in a file
// with a FLUID_KIND column and with --iso2003, the fluid of a steam, water or liquid row.
enum Group { kRatingGroup, kIso2003Group, kRating2003Group, kUncertaintyGroup, kFluidGroup, kSiGroup, kSiRatedGroup,
             kGroups };
const std::vector<std::string> kGroupNames[kGroups] = {
    {"SOLVED", "DP_RATED", "DP_AV_RATED", "QMAX_RATED"},
    {},  // the 2003 block, by iso2003_name
    {"DP_RATED_2003", "QMAX_RATED_2003"},
    {"U_C_2003", "U_EPS_2003", "U_QM_2003", "U_GIVEN"},
    {std::begin(sizing::fluids::kFluidColumns), std::end(sizing::fluids::kFluidColumns)},
    {},  // the SI columns, by si_columns
    {},
};
// With --result-units=si, last: each result that has a unit, in SI, "BORE_20 [m]"; in a file
// with a BORE_INSTALLED column the rated ones after them.
std::vector<const char*> si_results(bool rated) {
    std::vector<const char*> columns;
    if (rated) {
        for (const char* column : sizing::kRatedNames)
            if (sizing::result_quantity(column)) columns.push_back(column);
    } else {
        for (const sizing::Quantity& q : sizing::kQuantities)
            if (sizing::result_quantity(q.column)) columns.push_back(q.column);
    }
    return columns;
}
std::vector<std::string> group_names(Group g) {
    if (g == kSiGroup || g == kSiRatedGroup) {
        std::vector<std::string> names;
        for (const char* column : si_results(g == kSiRatedGroup)) names.push_back(sizing::si_column(column));
        return names;
    }
    if (g != kIso2003Group) return kGroupNames[g];
    std::vector<std::string> names;
    for (std::size_t k = 0; k < kIso2003; ++k) names.emplace_back(iso2003_name(k));
    return names;
}

using sizing::kBoreColumn;
using sizing::kInstrumentColumns;

// How the cells of a row are written: the texts CP932 bytes until the encoding says UTF-8, and
// the file's separator.
sizing::CellForm cell_form(Encoding e, char separator) {
    return {e == Encoding::utf8 ? sizing::TextForm::utf8 : sizing::TextForm::cp932, separator};
}

// Where each condition stands in the header, and which columns of an earlier output of this
// program are to be dropped.
struct Header {
    std::array<std::optional<std::size_t>, kFields> at;
    sizing::Units units;  // of the conditions whose names carry a unit in brackets
    std::optional<std::size_t> bore;                      // BORE_INSTALLED
    const sizing::units::Unit* bore_unit = nullptr;       // BORE_INSTALLED [in]
    std::array<std::optional<std::size_t>, 4> instruments;  // U_D20, U_BORE, U_DP, U_RHO1
    std::array<std::optional<std::size_t>, 3> pipe;         // PIPE_STANDARD, PIPE_SIZE, PIPE_SCHEDULE
    std::optional<std::size_t> kind, rho1;                  // FLUID_KIND, RHO1
    std::size_t fields = 0;
    std::size_t block_begin = 0, block_end = 0;  // the earlier result block, if any
    bool kept(std::size_t i) const { return i < block_begin || i >= block_end; }
    // The column of one of the 16 number conditions or of the rating's numbers, whose cells are
    // guarded only when they do not read as a number.
    bool number(std::size_t i) const {
        for (int c = sizing::IGAS; c < kFields; ++c)
            if (at[c] == i) return true;
        return bore == i || std::find(instruments.begin(), instruments.end(), i) != instruments.end();
    }
};

// The conditions that a header names, its candidate separator scored by them.
int known_names(const Row& row) {
    int known = 0;
    for (std::string_view name : row.fields()) known += sizing::field_named(sizing::column_name(name).name).has_value();
    return known;
}

// The error of a header, or empty. The instruments' columns are the rating's only with
// --uncertainty.
std::string read_header(const Row& row, Header& h, bool uncertainty) {
    // A header's fields are not all kept past 1 MiB: it is no header to read columns by.
    if (row.too_long)
        return row.long_field == Row::none ? "the header is longer than 1 MiB"
                                           : "the header's column " + std::to_string(row.long_field + 1) +
                                                 " is longer than 1 MiB";
    h.fields = row.size();
    // This program's own output holds STATUS followed by the whole result block: it is written anew.
    for (std::size_t i = 0; i + kResults <= row.size(); ++i) {
        bool block = true;
        for (std::size_t k = 0; k < kResults && block; ++k) block = row[i + k] == result_name(k);
        if (block) {
            h.block_begin = i;
            h.block_end = i + kResults;
            for (int g = 0; g < kGroups; ++g) {
                const std::vector<std::string> names = group_names(Group(g));
                bool follows = h.block_end + names.size() <= row.size();
                for (std::size_t k = 0; k < names.size() && follows; ++k) follows = row[h.block_end + k] == names[k];
                if (follows) h.block_end += names.size();
            }
            break;
        }
    }
    const auto take = [](std::optional<std::size_t>& at, std::size_t i, const char* name) {
        if (at) return std::string("the column ") + name + " is named twice";
        at = i;
        return std::string();
    };
    // A condition's name may carry its unit in brackets, "QMAX [kg/h]", as may BORE_INSTALLED
    // (a length).
    const auto unit = [&](sizing::Field f, const sizing::ColumnName& n, const sizing::units::Unit*& u) {
        if (!n.bracketed) return std::string();
        const std::string why = sizing::column_unit(f, n.unit, u);
        return why.empty() ? why : "the column " + std::string(n.name) + " [" + std::string(n.unit) + "]: " + why;
    };
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!h.kept(i)) continue;
        std::string twice;
        const sizing::ColumnName n = sizing::column_name(row[i]);
        if (const auto c = sizing::field_named(n.name)) {
            if (std::string e = unit(*c, n, h.units.of[*c]); !e.empty()) return e;
            twice = take(h.at[*c], i, kFieldNames[*c]);
        } else if (sizing::is_named(n.name, kBoreColumn)) {
            if (std::string e = unit(sizing::D20, n, h.bore_unit); !e.empty()) return e;
            twice = take(h.bore, i, kBoreColumn);
        }
        for (std::size_t k = 0; k < h.instruments.size() && uncertainty; ++k)
            if (sizing::is_named(row[i], kInstrumentColumns[k])) twice = take(h.instruments[k], i, kInstrumentColumns[k]);
        for (std::size_t k = 0; k < h.pipe.size(); ++k)
            if (sizing::is_named(row[i], sizing::pipes::kColumns[k])) twice = take(h.pipe[k], i, sizing::pipes::kColumns[k]);
        if (sizing::is_named(row[i], sizing::fluids::kKindColumn)) twice = take(h.kind, i, sizing::fluids::kKindColumn);
        if (sizing::is_named(row[i], sizing::fluids::kDensityColumn))
            twice = take(h.rho1, i, sizing::fluids::kDensityColumn);
        if (!twice.empty()) return twice;
    }
    std::string missing;
    int count = 0;
    // A file that names its pipes may do without D20: a row without a pipe then lacks it.
    const bool pipes = h.pipe[0] && h.pipe[1];
    // A file of fluid kinds may do without the gas's conditions: a gas row then lacks them.
    const unsigned gas_only = h.kind ? sizing::fluids::not_read(sizing::fluids::Kind::steam) | sizing::bit(sizing::QAV) : 0;
    for (int c = 0; c < kFields; ++c) {
        // A unit of P1 decides IPUNIT.
        if (h.at[c] || c == sizing::PHAI || (c == sizing::D20 && pipes) || (c == sizing::IPUNIT && h.units.of[sizing::P1]) ||
            (gas_only & sizing::bit(sizing::Field(c))))
            continue;
        (missing += count++ ? ", " : "") += kFieldNames[c];
    }
    if (count == 0) return {};
    return (count == 1 ? "the header has no column " : "the header has no columns ") + missing;
}

// The messages of a program text, joined by " / ".
void join(std::string& joined, textio::Text m) {
    if (!joined.empty()) joined += " / ";
    joined += sizing::message_text(m);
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

// The outcome of a row, which the summary counts, and the status column that says it: "ok"; a
// sizing without a physical plate ("no bore: ..."); an error of the row, of a condition or of the
// rating ("error: ..."); or the failure of an orderly stop ("failed: ...").
struct Status {
    enum Kind { ok, no_bore, error, failed } kind;
    std::string text;
};

// The question of a row and what its result columns are formed from.
struct Answer : sizing::Question {
    sizing::LegacyRating rating;
    // A steam, water or liquid row's line and its 2003 sizing or rating.
    sizing::fluids::Line line;
    std::optional<sizing::fluids::Result> fluid;
};

// The conditions of a row into s, with D20 from its pipe when it names one, and for a rated row
// its bore and question; the instruments' uncertainties that the header has. The error of the
// row, or empty.
std::string read_row(const Row& row, const Header& h, const sizing::CellForm& form, State& s, Answer& a, bool guarded) {
    const auto cell = [&](std::optional<std::size_t> at) -> std::optional<std::string_view> {
        if (!at) return std::nullopt;
        const std::string_view v = *at < row.size() ? row[*at] : std::string_view();
        return guarded ? unguarded(v) : v;
    };
    // A workbook's cells that the batch's field rules do not read, and its numbers, read as numbers.
    const auto kind = [&](std::optional<std::size_t> at) { return at && *at < row.size() ? row.kind(*at) : CellKind::text; };
    sizing::RowCells c;
    for (int f = 0; f < kFields; ++f) {
        c.conditions[f] = cell(h.at[f]);
        c.unread[f] = kind_refused(kind(h.at[f]));
        if (kind(h.at[f]) == CellKind::number) c.numbers |= sizing::bit(sizing::Field(f));
    }
    c.bore = cell(h.bore);
    c.bore_unread = kind_refused(kind(h.bore));
    c.bore_number = kind(h.bore) == CellKind::number;
    for (std::size_t k = 0; k < h.instruments.size(); ++k) c.instruments[k] = cell(h.instruments[k]);
    for (std::size_t k = 0; k < h.pipe.size(); ++k) {
        c.pipe[k] = cell(h.pipe[k]);
        c.pipe_unread[k] = kind_refused(kind(h.pipe[k]));
    }
    c.kind = cell(h.kind);
    c.rho1 = cell(h.rho1);
    const auto refused = sizing::read_row(c, form, s, a, h.units, h.bore_unit);
    return refused ? refused->status() : std::string();
}

// The ISO 5167-2:2003 columns of a row: the numbers in printf's form, or empty with the reason;
// the 2003 uncertainty when there is a 2003 result.
template <class TextField>
std::optional<sizing::Uncertainty> iso2003_fields(Records& writer, bool ok, const State& s, const Answer& a,
                                                  std::string& check, TextField text_field) {
    check.clear();
    if (!ok) {
        for (std::size_t k = 0; k + 1 < kIso2003; ++k) writer.field("");
        writer.field("not computed");
        return std::nullopt;
    }
    const auto message = [&](textio::Text m) { join(check, m); };
    if (a.fluid) {
        // A steam, water or liquid row: its bore or its rated point, no bore to differ from.
        const sizing::fluids::Result& r = *a.fluid;
        const std::optional<double> numbers[sizing::kIso2003Numbers] = {r.beta, r.bore_t, r.bore_20, r.C, r.eps};
        for (int k = 0; k < sizing::kIso2003Numbers; ++k)
            writer.field(r.ok() && numbers[k] ? textio::format_fixed(*numbers[k], sizing::kIso2003Decimals[k]) : std::string());
        sizing::fluids::messages(r, message);
        text_field(check);
        if (a.rated)
            for (sizing::SolvedFor solved : {sizing::SolvedFor::dp, sizing::SolvedFor::qmax})
                writer.field(r.ok() && r.solved == solved ? textio::format_fixed(r.value, sizing::kRatedField.d) : std::string());
        return r.uncertainty;
    }
    if (a.rated) {
        const sizing::Rating2003 r = sizing::rate_2003(s, a.bore, a.solved, a.instruments);
        // The bore is the given one; beta, C and eps at the rated point; no bore differs.
        const std::optional<double> numbers[sizing::kIso2003Numbers] = {r.beta, r.bore_t, double(a.bore), r.C, r.eps};
        for (int k = 0; k < sizing::kIso2003Numbers; ++k)
            writer.figure(r.rated() && numbers[k] ? textio::format_fixed(*numbers[k], sizing::kIso2003Decimals[k])
                                                 : std::string());
        sizing::rating_2003_messages(r, message);
        text_field(check);
        for (sizing::SolvedFor solved : {sizing::SolvedFor::dp, sizing::SolvedFor::qmax})
            writer.figure(r.rated() && r.solved == solved ? textio::format_fixed(r.value, sizing::kRatedField.d)
                                                         : std::string());
        return r.uncertainty;
    }
    const sizing::Iso2003Sizing r = sizing::iso2003(s, a.instruments);
    for (int k = 0; k < sizing::kIso2003Numbers; ++k)
        writer.figure(r.found() ? textio::format_fixed(r.numbers[k], sizing::kIso2003Decimals[k]) : std::string());
    sizing::iso2003_messages(r, message);
    text_field(check);
    return r.uncertainty;
}

// The uncertainty columns: the three figures where the standard states them, and the
// instruments given where there is a 2003 result.
void uncertainty_fields(Records& writer, const std::optional<sizing::Uncertainty>& u) {
    const bool stated = u && u->stated;
    for (double figure : {u ? u->U_C : 0, u ? u->U_EPS : 0, u ? u->U_QM : 0})
        writer.figure(stated ? textio::format_fixed(figure, sizing::kUncertaintyDecimals) : std::string());
    writer.field(u ? sizing::given_names(u->given) : std::string());
}

int fail(const std::string& what) {
    std::fprintf(stderr, "orifice: %s\n", what.c_str());
    return 2;
}

// Where the results go. A FILE that is a regular file, or does not exist, is replaced whole by
// keep() (textio::ReplacedFile); any other FILE (a device, a FIFO, one that a standard stream has
// open) and standard output are written in place. The records are held and written whole, a
// buffer of them at a time, so that a stop leaves no half record behind; a write that fails
// part-way into a regular file is cut back to its last whole record.
class ResultsFile {
public:
    static constexpr std::size_t buffer_size = 64 * 1024;

    ResultsFile() = default;
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Empty, or the line that says why the results cannot be written.
    std::string open(const std::string& output) {
        if (output.empty()) return {};
        name_ = output;
        if (const int error = file_.open(output)) return cannot_write(error);
        fd_ = file_.fd();
        return {};
    }

    const std::string& name() const { return name_; }
    // The file that is written: the temporary one while there is one.
    const std::string& path() const { return file_.replacing() ? file_.temporary() : name_; }
    // A write that failed elsewhere (a workbook's).
    void failed(int error) {
        if (error_ == 0) error_ = error;
    }
    bool replacing() const { return file_.replacing(); }
    int error() const { return error_; }
    std::string reason() const { return std::strerror(error_); }

    // The writer's sink: its bytes are held here.
    Sink sink() {
        return [this](const char* p, std::size_t n) {
            held_.append(p, n);
            return 0;
        };
    }

    // A whole record has been held; the batch writes the records held out (write_out) when
    // they reach buffer_size, or sooner.
    void record_done() { ends_.push_back(held_.size()); }
    std::size_t held_records() const { return ends_.size(); }
    std::size_t held_bytes() const { return held_.size(); }

    // The last record held, not written after all.
    void drop_last() {
        if (ends_.empty()) return;
        ends_.pop_back();
        held_.resize(ends_.empty() ? 0 : ends_.back());
    }

    // Of the records of the last write_out, the first `kept` left in the file and the others
    // taken back, where the file allows it; false where it does not.
    bool take_back_after(std::size_t kept) {
        if (written_at_ < 0 || kept > written_ends_.size()) return false;
        const off_t end = written_at_ + static_cast<off_t>(kept == 0 ? 0 : written_ends_[kept - 1]);
        if (::ftruncate(fd_, end) != 0) return false;
        next_at_ = -1;
        return true;
    }

    // The records held, written out: how many of them went out whole, all of them unless a
    // write failed (then error()). A write that fails part-way into a regular file is cut back
    // to the end of the last whole record.
    std::size_t write_out() {
        const std::size_t records = ends_.size();
        if (error_ != 0) return 0;
        if (held_.empty()) {  // a workbook's records: it holds them itself
            ends_.clear();
            return records;
        }
        // What the descriptor is does not change while it is open: it is asked once. Where the
        // records begin is asked of a file that others may write too; in the temporary file,
        // which is ours alone, it is where the last write ended.
        if (regular_ < 0) {
            struct stat st {};
            regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        }
        const bool regular = regular_ == 1;
        off_t at = -1;
        if (regular && replacing() && next_at_ >= 0) {
            at = next_at_;
        } else if (regular) {
            struct stat st {};
            at = ::fcntl(fd_, F_GETFL) & O_APPEND ? (::fstat(fd_, &st) == 0 ? st.st_size : -1) : ::lseek(fd_, 0, SEEK_CUR);
        }
        // A regular file takes the records in one write. A pipe takes a write of up to PIPE_BUF
        // bytes whole or not at all: there the records go in pieces of that size, so that a
        // signal or a reader that stops never cuts one (a record longer than that aside).
        std::size_t done = 0;  // bytes written
        for (std::size_t i = 0; error_ == 0 && done < held_.size();) {
            std::size_t to = held_.size();
            if (!regular)
                for (to = ends_[i++]; i < ends_.size() && ends_[i] - done <= PIPE_BUF; ++i) to = ends_[i];
            std::size_t written = 0;
            error_ = textio::write_descriptor(fd_, held_.data() + done, to - done, &written);
            done += written;
        }
        if (error_ < 0) error_ = EIO;
        const std::size_t whole = static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), done) - ends_.begin());
        const std::size_t whole_end = whole == 0 ? 0 : ends_[whole - 1];
        if (error_ != 0 && regular && at >= 0) {
            while (::ftruncate(fd_, at + static_cast<off_t>(whole_end)) != 0 && errno == EINTR) {
            }
        }
        written_at_ = regular ? at : -1;
        written_ends_.assign(ends_.begin(), ends_.begin() + static_cast<std::ptrdiff_t>(whole));
        next_at_ = regular && at >= 0 ? at + static_cast<off_t>(error_ == 0 ? held_.size() : whole_end) : -1;
        held_.clear();
        ends_.clear();
        return error_ == 0 ? records : whole;
    }

    // The records held, written out; the temporary file then made FILE. False, with error(),
    // when that fails.
    bool keep() {
        write_out();
        if (error_ != 0) return false;
        error_ = file_.keep();
        return error_ == 0;
    }

    // FILE left as it was.
    void discard() { file_.discard(); }

private:
    std::string cannot_write(int error) const { return "cannot write " + name_ + ": " + std::strerror(error); }

    textio::ReplacedFile file_;
    int fd_ = 1;  // file_'s, or standard output's
    std::string name_ = "standard output";
    std::string held_;
    std::vector<std::size_t> ends_;  // of the whole records in held_
    off_t written_at_ = -1;          // in the file, where the last write_out began; -1 unknown
    std::vector<std::size_t> written_ends_;  // of its whole records, from there
    off_t next_at_ = -1;             // in the file, where the records written end; -1 unknown
    int regular_ = -1;               // whether the descriptor is a regular file; -1 not yet asked
    int error_ = 0;
};

// The report pages of the rows whose records are held, held too, so that both go out a buffer at
// a time, the pages after their records. The text layer writes each page whole, in one write, to
// the printer that PRN names when the page begins (a PRN renamed mid-batch gives a new one); the
// pages are kept with their printer, in order. A regular PRN takes the pages of a buffer in one
// write, and only if that fails (which the printer takes back) one page a write, so that the
// first page that fails is known; a FIFO or a device takes them one a write, as they come.
class Pages {
public:
    // The printer's device for the text layer: what it writes is held here.
    std::unique_ptr<textio::ByteSink> open(std::string& why) {
        std::unique_ptr<textio::ByteSink> real = textio::open_printer_file(why);
        if (!real) return nullptr;
        struct stat st {};
        const bool regular = ::stat("PRN", &st) == 0 && S_ISREG(st.st_mode);
        return std::make_unique<Held>(*this, std::shared_ptr<textio::ByteSink>(std::move(real)), regular);
    }

    std::size_t count() const { return pages_.size(); }

    // The first n pages written; how many went out whole (n unless a write failed, then why).
    std::size_t write_out(std::size_t n, std::string& why) {
        std::size_t done = 0;
        while (done < n) {
            // The pages of one printer in a row.
            const Page& first = pages_[done];
            std::size_t end = done + 1;
            while (end < n && pages_[end].printer == first.printer) ++end;
            const std::size_t from = done == 0 ? 0 : pages_[done - 1].end;
            if (!first.regular || end - done == 1 ||
                !first.printer->write(bytes_.data() + from, pages_[end - 1].end - from, why)) {
                for (; done < end; ++done) {
                    const std::size_t at = done == 0 ? 0 : pages_[done - 1].end;
                    if (!first.printer->write(bytes_.data() + at, pages_[done].end - at, why)) return done;
                }
            }
            done = end;
        }
        return done;
    }

    // Forgets every page held.
    void clear() {
        pages_.clear();
        bytes_.clear();
    }

private:
    struct Page {
        std::shared_ptr<textio::ByteSink> printer;
        bool regular;
        std::size_t end;  // in bytes_
    };

    class Held : public textio::ByteSink {
    public:
        Held(Pages& pages, std::shared_ptr<textio::ByteSink> printer, bool regular)
            : pages_(pages), printer_(std::move(printer)), regular_(regular) {}
        bool write(const char* p, std::size_t n, std::string&) override {
            pages_.bytes_.append(p, n);
            pages_.pages_.push_back({printer_, regular_, pages_.bytes_.size()});
            return true;
        }
        bool still_named() const override { return printer_->still_named(); }

    private:
        Pages& pages_;
        std::shared_ptr<textio::ByteSink> printer_;
        bool regular_;
    };

    std::vector<Page> pages_;
    std::string bytes_;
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

// The rows that a chunk holds at most, and the bytes of their fields: the rows are read a chunk
// at a time, and only the rows of the chunks in flight are held.
constexpr std::size_t kChunkRows = 256;
constexpr std::size_t kChunkBytes = 64 * 1024;

// The records of a chunk's rows, formed on the thread that sizes them and written out in order
// on the batch's own: for CSV results the bytes of the records, as the results' writer writes
// them; for a workbook the calls that put their cells, made there.
class Formed final : public Records {
public:
    Formed(bool csv, char separator, bool formula_guard) {
        if (!csv) return;
        csv_ = std::make_unique<Writer>(
            [this](const char* p, std::size_t n) {
                bytes_.append(p, n);
                return 0;
            },
            false, separator, formula_guard);
        csv_->follows_output();
    }
    bool csv() const { return csv_ != nullptr; }

    void field(std::string_view b) override { csv_ ? csv_->field(b) : call(kField, b); }
    void text(std::string_view b) override { csv_ ? csv_->text(b) : call(kText, b); }
    void number(std::string_view b) override { csv_ ? csv_->number(b) : call(kNumber, b); }
    void figure(std::string_view b) override { csv_ ? csv_->figure(b) : call(kFigure, b); }
    void decimal_mark(char mark) override { csv_ ? csv_->decimal_mark(mark) : call(kDecimal, std::string_view(&mark, 1)); }
    void end_record() override {
        if (csv_) {
            csv_->end_record();
            csv_->flush();
        }
        ends_.push_back(bytes_.size());
    }
    bool flush() override { return true; }
    int error() const override { return 0; }

    // Record k of those formed: its bytes to sink, or its cells to out.
    void put(std::size_t k, const Sink& sink) const { sink(bytes_.data() + begin(k), ends_[k] - begin(k)); }
    void put(std::size_t k, Records& out) const {
        for (std::size_t at = begin(k); at < ends_[k];) {
            const char kind = bytes_[at];
            std::uint32_t n;
            std::memcpy(&n, bytes_.data() + at + 1, sizeof n);
            const std::string_view b(bytes_.data() + at + 1 + sizeof n, n);
            at += 1 + sizeof n + n;
            if (kind == kField) out.field(b);
            else if (kind == kText) out.text(b);
            else if (kind == kNumber) out.number(b);
            else if (kind == kFigure) out.figure(b);
            else out.decimal_mark(b[0]);
        }
    }

    // Forgets the records; the room of a chunk of long rows is given back.
    void clear() {
        bytes_.clear();
        ends_.clear();
        if (bytes_.capacity() > 4 * kChunkBytes) bytes_.shrink_to_fit();
    }

private:
    enum : char { kField, kText, kNumber, kFigure, kDecimal };
    std::size_t begin(std::size_t k) const { return k == 0 ? 0 : ends_[k - 1]; }
    // A cell: its kind, its length (a cell is at most a row's 1 MiB) and its bytes.
    void call(char kind, std::string_view b) {
        const auto n = static_cast<std::uint32_t>(b.size());
        bytes_ += kind;
        bytes_.append(reinterpret_cast<const char*>(&n), sizeof n);
        bytes_.append(b);
    }

    std::unique_ptr<Writer> csv_;
    std::string bytes_;
    std::vector<std::size_t> ends_;  // of the records in bytes_
};

// What the sizing of a row leaves for the writing of its record and page.
struct Sized {
    Encoding encoding = Encoding::unknown;  // of the input, once the row was read
    char decimal = '.';                     // of the results, once the row was read
    Status status;
    State state;  // for its page
    bool rated = false;
    bool fluid = false;  // a steam, water or liquid row, which has no page
};

// The last text of a column (CHECK, CHECK_2003) converted to UTF-8; utf8 when it converted.
struct Converted {
    std::string cp932, text;
    bool utf8 = false;
};

// Rows read one after another, sized together on one thread, then written in order; the check
// messages, texts and printed fields of the row being sized are the chunk's own.
struct Chunk {
    Chunk(bool csv, char separator, bool formula_guard) : records(csv, separator, formula_guard) {}
    std::vector<Row> rows = std::vector<Row>(kChunkRows);
    std::vector<Sized> sized = std::vector<Sized>(kChunkRows);
    std::size_t first = 0, end = 0;  // the rows read and not yet written
    bool handed = false;             // to the workers, rows first to end
    std::uint64_t job = 0;
    Formed records;                  // of the rows handed, from first
    std::string check, text;
    Converted converted[2];
    sizing::FieldBytes field;
};

// One batch in its steps: the files opened, the header read and written, the rows, the summary.
// A step that ends the batch early gives its exit status.
class Batch {
public:
    Batch(const Options& options, ReportPage report) : options_(options), report_(report) {}

    int run() {
        if (const std::optional<int> status = open()) return *status;
        if (const std::optional<int> status = header()) return *status;
        decide_decimal_mark();
        rows();
        return summary();
    }

private:
    // A PRN that cannot take the pages stops the batch before anything is read or written; then
    // the input, and the results, which are never the input.
    std::optional<int> open() {
        if (options_.report) {
            if (const std::string why = textio::check_printer_file(); !why.empty()) {
                std::fputs(textio::stop_report("F6422", "WRITE(PRN)", "cannot open: " + why).c_str(), stderr);
                return 2;
            }
        }
        const bool from_stdin = options_.input == "-";
        in_.fd = from_stdin ? 0 : ::open(options_.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (in_.fd < 0) return fail("cannot read " + options_.input + ": " + std::strerror(errno));
        const bool workbook_out = options_.output_format == Options::Format::xlsx ||
                                  (options_.output_format == Options::Format::by_name && workbook_name(options_.output));
        if ((workbook_out || (!from_stdin && workbook_name(options_.input))) && !kWorkbooks) return fail(kWorkbooksMissing);
        if (!options_.output.empty()) {
            struct stat in_st {}, out_st {};
            if (fstat(in_.fd, &in_st) == 0 && stat(options_.output.c_str(), &out_st) == 0 &&
                in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino)
                return fail("the output " + options_.output + " is the input file");
        }
        if (workbook_out) {
            struct stat out_st {};
            if (::stat(options_.output.c_str(), &out_st) == 0 && !S_ISREG(out_st.st_mode))
                return fail("a workbook is written to a regular file, and " + options_.output + " is none");
        }
        if (const std::string e = results_.open(options_.output); !e.empty()) return fail(e);
        in_name_ = from_stdin ? "standard input" : options_.input;
        if (workbook_out) {
            std::string e;
            auto book = open_workbook(results_.path(), options_, in_name_, in_.fd,
                                      [this] { return writing_ == Encoding::cp932; }, e);
            if (!book) return fail(e);
            workbook_ = book.get();
            writer_ = std::move(book);
        }
        if (!from_stdin && workbook_name(options_.input)) {
            std::string e;
            sheet_ = open_sheet(options_.input, options_.sheet, e);
            if (!sheet_) return fail("cannot read " + in_name_ + ": " + e);
            return std::nullopt;
        }
        // A regular file can be read again from where the batch began it.
        struct stat in_st {};
        if (fstat(in_.fd, &in_st) == 0 && S_ISREG(in_st.st_mode)) in_start_ = ::lseek(in_.fd, 0, SEEK_CUR);
        // A read cut short by a termination signal is no end of the input.
        source_ = textio::descriptor_source(in_.fd);
        // Every row read goes out before a read that would wait, with its page: a list fed by a
        // pipe has its results and pages while its writer pauses. Once the batch has stopped,
        // nothing more is read.
        reader_.emplace(
            [this](char* buf, std::size_t n) -> std::size_t {
                pollfd p{in_.fd, POLLIN, 0};
                if (::poll(&p, 1, 0) == 0) {
                    write_all();
                    flush();
                }
                if (stopped()) return 0;
                return source_->read(buf, n);
            },
            dialect(options_.separator));
        return std::nullopt;
    }

    // How the input's records are read, the separator given (0: found from the header).
    Dialect dialect(char separator) const {
        Dialect d;
        d.encoding = options_.input_encoding;
        d.separator = separator;
        d.score = known_names;
        d.skip_empty = true;
        return d;
    }

    bool read_whole(Row& r) {
        return (sheet_ ? sheet_->next(r) : reader_->next(r)) && failure().empty() && textio::caught_signal() == 0;
    }
    std::string failure() const { return sheet_ ? sheet_->failure() : source_->failure(); }
    // A workbook's texts are UTF-8, and its results CSV with commas. The encoding is the one
    // decided by the rows read so far.
    Encoding encoding() const { return sheet_ ? Encoding::utf8 : reader_->encoding(); }
    char separator() const { return sheet_ ? ',' : reader_->separator(); }
    // The batch stops: a write failed, or PRN.
    bool stopped() const { return results_.error() != 0 || !printer_report_.empty(); }

    // A cell as read, less the guard of an earlier output when the results are guarded; a
    // workbook's cells are never guarded.
    std::string_view cell(std::string_view c) const { return options_.formula_guard && !sheet_ ? unguarded(c) : c; }

    // A cell that reads as a number by the rule of a real that takes any value (T1), with the
    // decimal comma of a file of semicolons or tabs: a spreadsheet takes it for a number.
    bool number_cell(std::string_view c, Encoding e) const {
        float v;
        return sizing::read_real(sizing::T1, c, v, cell_form(e, separator_)) == nullptr;
    }

    void record_done() {
        writer_->end_record();
        writer_->flush();
        results_.record_done();
    }

    // The rows whose records are held, the first written first: what each row changed, so that
    // a row whose page PRN refuses can be taken back with the rows after it.
    struct Counts {
        std::uint64_t rows, ok, errors, failures, no_bores;
    };
    Counts counts() const { return {rows_, ok_, errors_, failures_, no_bores_}; }
    struct Held {
        std::size_t records;  // held by the results after its record
        std::size_t pages;    // held after its page
        bool paged;
        Counts before;        // the counts before it
    };

    // The records held, then the pages of the rows whose records went out. A page that PRN
    // refuses stops the batch after the row before it: that row's record and those after it are
    // taken back where the results allow it, and the counts are those before it. False when the
    // batch is to stop.
    bool flush() {
        const std::size_t out = results_.write_out();
        std::size_t rows = 0;  // the rows whose records went out whole
        while (rows < held_.size() && held_[rows].records <= out) ++rows;
        const std::size_t pages = rows == 0 ? 0 : held_[rows - 1].pages;
        std::string why;
        const std::size_t written = pages_.write_out(pages, why);
        for (std::size_t k = 0; k < rows && held_[k].pages <= written; ++k)
            if (held_[k].paged) {
                last_page_ = held_[k].before.rows + 1;
                if (first_page_ == 0) first_page_ = last_page_;
            }
        if (written < pages) {
            std::size_t k = 0;  // the row whose page was refused
            while (held_[k].pages <= written) ++k;
            printer_report_ = textio::stop_report("F6422", "WRITE(PRN)", "cannot write: " + why);
            results_.take_back_after(held_[k].records - 1);
            const Counts& c = held_[k].before;
            rows_ = c.rows;
            ok_ = c.ok;
            errors_ = c.errors;
            failures_ = c.failures;
            no_bores_ = c.no_bores;
        }
        held_.clear();
        pages_.clear();
        return results_.error() == 0 && printer_report_.empty();
    }

    // The header read, and written: the input's columns, less an earlier result block, then the
    // results, with the groups after the block that this file and these options call for.
    std::optional<int> header() {
        if (!read_whole(row_)) {
            if (textio::caught_signal() != 0) return 2;  // the process then ends by the signal
            if (!failure().empty()) return fail("cannot read " + in_name_ + ": " + failure());
            return fail(in_name_ + " has no header");
        }
        if (const std::string e = read_header(row_, header_, options_.uncertainty); !e.empty())
            return fail(in_name_ + ": " + e);
        separator_ = separator();
        writing_ = encoding();
        if (!writer_)
            writer_ = std::make_unique<Writer>(results_.sink(), !sheet_ && reader_->bom(), separator(),
                                               options_.formula_guard);
        for (std::size_t i = 0; i < header_.fields; ++i)
            if (header_.kept(i)) writer_->text(cell(row_[i]));
        for (std::size_t k = 0; k < kResults; ++k) writer_->field(result_name(k));
        const bool groups[kGroups] = {header_.bore.has_value(), options_.iso2003, options_.iso2003 && header_.bore,
                                      options_.uncertainty, options_.iso2003 && header_.kind.has_value(),
                                      options_.si_results,
                                      options_.si_results && header_.bore};
        for (int g = 0; g < kGroups; ++g)
            if (groups[g])
                for (const std::string& name : group_names(Group(g))) writer_->field(name);
        record_done();
        return std::nullopt;
    }

    // The status of a row read when the input had the encoding e, its conditions in s: its
    // refusal, or the outcome of its sizing or rating, whose check messages go to check. Runs on
    // the workers: it reads only what the header set.
    Status answer(const Row& row, Encoding e, State& s, Answer& a, std::string& check) const {
        std::string error;
        if (row.too_long) {
            error = "error: row: longer than 1 MiB";
        } else if (row.unterminated_quote) {
            error = "error: row: unterminated quote, opened on line " + std::to_string(row.quote_line);
        } else if (row.size() != header_.fields) {
            error = "error: row: " + std::to_string(row.size()) + " fields, the header has " +
                    std::to_string(header_.fields);
        } else if (const std::optional<sizing::fluids::Kind> k = fluid_kind(row); k && !options_.iso2003) {
            error = "error: " + std::string(sizing::fluids::kKindColumn) + ": " + sizing::fluids::legacy_refusal(*k);
        } else {
            const bool guarded = options_.formula_guard && !sheet_;
            error = read_row(row, header_, cell_form(e, separator_), s, a, guarded);
        }
        if (!error.empty()) return {Status::error, std::move(error)};
        check = a.pipe_check;  // first, before the range check's
        try {
            if (a.fluid_kind != 0) return fluid_answer(s, a);
            const auto message = [&](textio::Text m) { join(check, m); };
            if (!a.rated) {
                sizing::size(s, message);
                const std::string why = sizing::no_bore(s);
                if (!why.empty()) return {Status::no_bore, sizing::no_bore_status(why)};
                return {Status::ok, "ok"};
            }
            a.rating = sizing::rate(s, a.bore, a.solved, message);
            if (const char* why = sizing::rating_refusal(a.rating.why))
                return {Status::error, std::string("error: rating: ") + why};
            return {Status::ok, "ok"};
        } catch (const textio::ProgramEnd& e) {
            return {Status::failed, sizing::failed_status(e.report, e.cause)};
        }
    }

    // The kind of a steam, water or liquid row, read before its other cells; none for a gas, a
    // file without the column and a name that read_row refuses.
    std::optional<sizing::fluids::Kind> fluid_kind(const Row& row) const {
        if (!header_.kind || *header_.kind >= row.size()) return std::nullopt;
        const bool guarded = options_.formula_guard && !sheet_;
        const auto k = sizing::fluids::kind_named(guarded ? unguarded(row[*header_.kind]) : row[*header_.kind]);
        return k && *k != sizing::fluids::Kind::gas ? k : std::nullopt;
    }

    // A steam, water or liquid row, by ISO 5167-2:2003: its bore, or its rated point.
    static Status fluid_answer(const State& s, Answer& a) {
        namespace fl = sizing::fluids;
        a.line = fl::line_of(fl::Kind(a.fluid_kind), s, a.rho1, a.flow);
        a.fluid = a.rated ? fl::rate(a.line, a.bore, a.solved, a.instruments) : fl::size(a.line, a.instruments);
        const fl::Result& r = *a.fluid;
        if (r.refused) return {Status::error, r.refused->status()};
        if (a.rated) {
            if (const char* why = sizing::rating_refusal(r.why)) return {Status::error, std::string("error: rating: ") + why};
        } else if (const char* why = fl::no_bore(r.why)) {
            return {Status::no_bore, sizing::no_bore_status(why)};
        }
        return {Status::ok, "ok"};
    }

    // Whether a status is that of a row whose results are written: ok, or sized without a plate.
    static bool has_results(const Status& status) { return status.kind == Status::ok || status.kind == Status::no_bore; }

    // Whether a row has a number cell of the conditions read with a decimal comma.
    bool has_decimal_comma(const Row& r) const {
        if (r.too_long) return false;
        for (std::size_t i = 0; i < r.size() && i < header_.fields; ++i)
            if (header_.kept(i) && header_.number(i) && sizing::decimal_comma(cell(r[i]), separator())) return true;
        return false;
    }

    // A semicolon or tab file that can be read twice has the mark of all its results decided
    // before the first is written: it is read through once, by the rules its rows are read by,
    // up to its first number cell with a decimal comma. A read that fails leaves the decision
    // to the rows.
    void decide_decimal_mark() {
        if (options_.decimal || sheet_ || separator() == ',' || in_start_ < 0) return;
        off_t at = in_start_;
        bool failed = false;
        Reader again(
            [&](char* buf, std::size_t n) -> std::size_t {
                for (;;) {
                    const ssize_t got = ::pread(in_.fd, buf, n, at);
                    if (got >= 0) {
                        at += got;
                        return static_cast<std::size_t>(got);
                    }
                    if (errno != EINTR || textio::caught_signal() != 0) {
                        failed = true;
                        return 0;
                    }
                }
            },
            dialect(separator()));
        Row r;
        if (!again.next(r)) return;  // the header
        while (!decimal_comma_ && textio::caught_signal() == 0 && again.next(r)) decimal_comma_ = has_decimal_comma(r);
        decided_ = decimal_comma_ || (!failed && textio::caught_signal() == 0);
    }

    // The decimal mark of the results from the row at hand on: the one asked for; the one
    // decided for the whole file; or a comma once a row of a semicolon or tab file has had a
    // number cell read with a decimal comma.
    char decimal_mark() {
        if (options_.decimal) return options_.decimal;
        if (!decided_ && !decimal_comma_) decimal_comma_ = has_decimal_comma(row_);
        return decimal_comma_ ? ',' : '.';
    }

    // The record of a row into out: its cells (a short row padded with empty fields, a long one
    // without its extra fields, of a row too long to keep only the status), then its results,
    // which a sizing without a plate has too. Runs on the workers, with the chunk's own scratch.
    void write(const Row& row, const Sized& z, State& s, const Answer& a, Chunk& c, Records& out) const {
        const Encoding e = z.encoding;
        const bool is_ok = has_results(z.status);
        out.decimal_mark(z.decimal);
        for (std::size_t i = 0; i < header_.fields; ++i) {
            if (!header_.kept(i)) continue;
            const std::string_view v = i < row.size() && !row.too_long ? row[i] : std::string_view();
            // A workbook's number (a date's among them: its serial day) stays a number.
            const CellKind kind = row.too_long ? CellKind::text : row.kind(i);
            if (kind == CellKind::number || kind == CellKind::date) out.number(v);
            else if (header_.number(i) && !sheet_ && number_cell(v, e)) out.field(v);
            else out.text(cell(v));
        }
        out.text(z.status.text);
        // Each number is the report's printed field without its blanks.
        for (const sizing::Quantity& q : sizing::kQuantities) {
            const bool shown = a.rated ? sizing::shown(s, q, a.rating) : sizing::shown(s, q);
            if (!is_ok || !shown || a.fluid) out.field(std::string_view());
            else if (a.rated) out.figure(sizing::printed_rated(s, q));
            else out.figure(sizing::printed(s, q, c.field));
        }
        // The texts in the output's encoding: the input's, UTF-8 while no row has decided it. A
        // column's messages repeat from row to row: the last one converted is kept with its UTF-8.
        const auto text_field = [&](const std::string& cp932, Converted& last) {
            if (e != Encoding::cp932 && !cp932.empty()) {
                if (!last.utf8 || last.cp932 != cp932) {
                    last.utf8 = textio::cp932_to_utf8(cp932, c.text);
                    last.cp932 = cp932;
                    if (last.utf8) last.text = c.text;
                }
                out.text(last.utf8 ? last.text : c.text);
            } else {
                out.text(cp932);
            }
        };
        text_field(c.check, c.converted[0]);
        if (header_.bore) {
            out.field(is_ok ? sizing::kSolvedNames[int(a.solved)] : "");
            for (const std::optional<double>& n : a.rating.numbers)
                out.figure(is_ok && a.rated && n ? sizing::printed_rated(*n) : std::string());
        }
        std::optional<sizing::Uncertainty> u;
        if (options_.iso2003)
            u = iso2003_fields(out, is_ok, s, a, c.check, [&](const std::string& t) { text_field(t, c.converted[1]); });
        if (options_.iso2003 && header_.bore && !(is_ok && a.rated))
            for (std::size_t k = 0; k < kGroupNames[kRating2003Group].size(); ++k) out.field("");
        if (options_.uncertainty) uncertainty_fields(out, u);
        if (options_.iso2003 && header_.kind) {
            const bool fluid = is_ok && a.fluid && a.fluid->ok();
            const std::array<std::string, 4> fields = fluid ? sizing::fluids::fluid_fields(*a.fluid) : std::array<std::string, 4>{};
            for (const std::string& f : fields) out.field(f);
        }
        if (options_.si_results) si_fields(is_ok && !a.fluid, s, a, out);
    }

    // The SI columns: each shown result converted from its legacy unit, as the shortest decimal
    // of the float nearest it (the results are single precision).
    void si_fields(bool is_ok, const State& s, const Answer& a, Records& out) const {
        const auto write_si = [&](const char* column, std::optional<double> v) {
            if (!is_ok || !v) return out.field(std::string_view());
            const sizing::units::Unit& to = sizing::units::si(*sizing::result_quantity(column));
            const float si = static_cast<float>(sizing::result_in(column, *v, to, s, {}));
            char text[32];
            out.field(std::string_view(text, static_cast<std::size_t>(std::to_chars(text, text + sizeof text, si).ptr - text)));
        };
        for (const char* column : si_results(false)) {
            const auto q = std::find_if(sizing::kQuantities.begin(), sizing::kQuantities.end(),
                                        [&](const sizing::Quantity& k) { return std::string_view(k.column) == column; });
            const bool shown = a.rated ? sizing::shown(s, *q, a.rating) : sizing::shown(s, *q);
            write_si(column, shown ? std::optional<double>(s.*q->value) : std::nullopt);
        }
        if (!header_.bore) return;
        const auto& numbers = a.rating.numbers;
        for (const char* column : si_results(true))
            for (int k = 0; k < sizing::kRatedNumbers; ++k)
                if (std::string_view(sizing::kRatedNames[k]) == column) write_si(column, a.rated ? numbers[k] : std::nullopt);
    }

    // The report page of a sized row, held, as the dialogue prints it with or without a plate. A
    // PRN that cannot be connected or that the text layer refuses (a signal) stops the batch: the
    // row without its page is not done, and its record, still held, is dropped. False then.
    bool page(State& s, std::uint64_t& counted) {
        try {
            s.IOUT = textio::kPrinter;
            io_->connect_printer();
            report_(*io_, s);
            return true;
        } catch (const textio::ProgramEnd& e) {
            printer_report_ = e.report;
            results_.drop_last();
            --rows_;
            --counted;
            return false;
        }
    }

    // The rows held at most before they are written out, with their pages.
    static constexpr std::size_t kHeldRows = 256;

    // The rows of a chunk, each sized as it was read (its encoding then), on a worker.
    void size_chunk(Chunk& c) const {
        for (std::size_t i = c.first; i < c.end; ++i) {
            Sized& z = c.sized[i];
            z.state = State();
            Answer a;
            c.check.clear();
            z.status = answer(c.rows[i], z.encoding, z.state, a, c.check);
            z.rated = a.rated;
            z.fluid = a.fluid.has_value();
            write(c.rows[i], z, z.state, a, c, c.records);
            c.records.end_record();
        }
    }

    // The rows of a chunk, read until it is full or the input ends (false then, or when the
    // batch stops).
    bool read_chunk(Chunk& c) {
        c.first = c.end = 0;
        std::size_t bytes = 0;
        reading_ = &c;
        bool more = true;
        while (more && c.end < kChunkRows && bytes < kChunkBytes) {
            more = read_whole(row_) && !stopped();
            if (!more) break;
            c.rows[c.end] = row_;
            c.sized[c.end].encoding = encoding();
            c.sized[c.end].decimal = decimal_mark();
            for (std::string_view f : row_.fields()) bytes += f.size() + 1;
            ++c.end;
        }
        reading_ = nullptr;
        return more;
    }

    // The rows of a chunk not yet handed to the workers, handed.
    void hand(Chunk& c) {
        if (c.end == c.first || c.handed) return;
        c.handed = true;
        c.job = workers_->hand([this, &c] { size_chunk(c); });
        flight_.push_back(&c);
    }

    // The chunk handed first, once sized, written row by row in order; once the batch has
    // stopped, dropped.
    void write_first() {
        Chunk& c = *flight_.front();
        flight_.pop_front();
        workers_->wait(c.job);
        for (std::size_t i = c.first, k = 0; i < c.end && !stopped(); ++i, ++k) written(c, i, k);
        c.records.clear();
        c.first = c.end;
        c.handed = false;
    }

    // Every row read so far written: the rows of the chunk that is being read too, handed first.
    void write_all() {
        if (!workers_) return;
        if (reading_) hand(*reading_);
        while (!flight_.empty()) write_first();
    }

    // Row i of a chunk written, its k-th record: the counts, its record, its page, the flush.
    void written(Chunk& c, std::size_t i, std::size_t k) {
        const Row& row = c.rows[i];
        Sized& z = c.sized[i];
        if (row.unterminated_quote) {
            quote_line_ = row.quote_line;
            quote_lines_ = row.quote_lines;
        }
        const Counts before = counts();
        ++rows_;
        const Status& status = z.status;
        std::uint64_t& counted = status.kind == Status::ok        ? ok_
                                 : status.kind == Status::no_bore ? no_bores_
                                 : status.kind == Status::error   ? errors_
                                                                  : failures_;
        ++counted;
        writing_ = z.encoding;
        if (c.records.csv()) {
            c.records.put(k, results_.sink());
            results_.record_done();
        } else {
            c.records.put(k, *writer_);
            record_done();
        }
        // A row's page goes out after its record: PRN holds no page of a row that the
        // results lack. The report page is a sizing's: a rated row has none.
        const bool paged = has_results(status) && io_ && !z.rated && !z.fluid;
        if (!paged || page(z.state, counted)) held_.push_back({results_.held_records(), pages_.count(), paged, before});
        if (results_.held_bytes() >= ResultsFile::buffer_size || held_.size() >= kHeldRows) flush();
        progress_.row(rows_);
    }

    void rows() {
        // The printer, when the report pages are asked for: one text layer for the whole batch,
        // so that PRN holds what one dialogue session printing these pages would leave.
        printer_only_.open_printer = [this](std::string& why) { return pages_.open(why); };
        if (options_.report) io_.emplace(printer_only_);
        // One thread: the rows are sized on this one, a chunk at a time. More: a chunk for each
        // of them and as many again are read ahead, so that none waits while a chunk is written.
        const unsigned jobs = options_.jobs == 0 ? sizing::cores() : options_.jobs;
        chunks_.clear();
        for (unsigned k = 0; k < (jobs == 1 ? 1 : 2 * jobs); ++k)
            chunks_.push_back(std::make_unique<Chunk>(!workbook_, separator_, options_.formula_guard));
        workers_ = std::make_unique<sizing::Workers>(jobs == 1 ? 0 : jobs);
        for (std::size_t next = 0; !stopped(); ++next) {
            Chunk& c = *chunks_[next % chunks_.size()];
            while (c.handed) write_first();
            if (stopped()) break;
            const bool more = read_chunk(c);
            hand(c);
            // The chunks sized by now are written at once, so that the results keep up.
            while (!flight_.empty() && workers_->ended(flight_.front()->job)) write_first();
            if (!more) break;
        }
        while (!flight_.empty()) write_first();
        workers_.reset();
        progress_.clear();
        flush();
        if (io_) {
            try {
                io_->finish();
            } catch (const textio::ProgramEnd& e) {
                if (printer_report_.empty()) printer_report_ = e.report;
            }
            std::string why;
            if (pages_.write_out(pages_.count(), why) < pages_.count() && printer_report_.empty())
                printer_report_ = textio::stop_report("F6422", "WRITE(PRN)", "cannot write: " + why);
            pages_.clear();
        }
    }

    // The results kept, or the reason they are not; the summary on standard error; the exit
    // status.
    int summary() {
        // A read that the signal cut short is no read error.
        const int stop_signal = textio::caught_signal();
        const bool read_failed = !failure().empty() && stop_signal == 0;
        const bool stopped = stop_signal != 0 || !printer_report_.empty();
        if (workbook_ && results_.error() == 0 && !read_failed && (rows_ > 0 || !stopped) &&
            !workbook_->close({{"rows", rows_}, {"ok", ok_}, {"errors", errors_}, {"failed", failures_}}))
            results_.failed(workbook_->error());
        if (results_.error() == 0 && !read_failed && (rows_ > 0 || !stopped)) results_.keep();
        if (results_.error() != 0) {
            // The pages went out after their records, which are lost with the temporary file only.
            const bool lost = results_.replacing();
            results_.discard();
            if (results_.error() == EPIPE && options_.output.empty()) return 2;  // the reader has gone
            std::string line = "cannot write " + results_.name() + ": " + results_.reason();
            if (lost && last_page_ != 0)
                line += "; PRN holds the pages of rows " + std::to_string(first_page_) + " to " +
                        std::to_string(last_page_) + ", which the results lack";
            return fail(line);
        }
        if (read_failed) return fail("cannot read " + in_name_ + ": " + failure());
        std::fputs(printer_report_.c_str(), stderr);
        std::fprintf(stderr, "%llu rows: %llu ok, ", static_cast<unsigned long long>(rows_),
                     static_cast<unsigned long long>(ok_));
        if (no_bores_ != 0) std::fprintf(stderr, "%llu no bore, ", static_cast<unsigned long long>(no_bores_));
        std::fprintf(stderr, "%llu errors, %llu failed", static_cast<unsigned long long>(errors_),
                     static_cast<unsigned long long>(failures_));
        if (stop_signal != 0)
            std::fprintf(stderr, "; stopped by %s after row %llu", signal_name(stop_signal).c_str(),
                         static_cast<unsigned long long>(rows_));
        else if (!printer_report_.empty())
            std::fprintf(stderr, "; stopped by PRN after row %llu (%s)", static_cast<unsigned long long>(rows_),
                         last_page_ ? ("the last page written: row " + std::to_string(last_page_)).c_str()
                                    : "no page written");
        // The rows that an unterminated quote swallowed are in its field, not counted.
        if (quote_lines_ > 1)
            std::fprintf(stderr, "; the quote opened on line %llu held the %llu lines to the end of the file",
                         static_cast<unsigned long long>(quote_line_), static_cast<unsigned long long>(quote_lines_));
        std::fputc('\n', stderr);
        if (stopped) return 2;
        return errors_ || failures_ || no_bores_ ? 1 : 0;
    }

    const Options& options_;
    ReportPage report_;
    Descriptor in_{-1};
    ResultsFile results_;
    std::string in_name_;
    std::unique_ptr<textio::ByteSource> source_;
    std::optional<Reader> reader_;
    std::unique_ptr<SheetRows> sheet_;  // a workbook's, read instead of reader_
    Header header_;
    std::unique_ptr<Records> writer_;
    WorkbookRecords* workbook_ = nullptr;  // writer_, when the results are a workbook
    textio::Devices printer_only_;
    Pages pages_;  // held, of the rows held; outlives the text layer, which writes to it
    std::optional<textio::Io> io_;

    Row row_;  // the header, then each row as it is read
    char separator_ = ',';        // of the results, from the header on
    Encoding writing_ = Encoding::unknown;  // of the row whose record is written
    Progress progress_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::deque<Chunk*> flight_;   // the chunks handed to the workers, the first handed first
    Chunk* reading_ = nullptr;    // the chunk whose rows are being read
    std::unique_ptr<sizing::Workers> workers_;  // after the chunks, which its jobs use
    std::uint64_t rows_ = 0, ok_ = 0, errors_ = 0, failures_ = 0, no_bores_ = 0;
    std::uint64_t quote_line_ = 0, quote_lines_ = 0;  // of an unterminated quote
    std::uint64_t first_page_ = 0, last_page_ = 0;  // the rows whose pages went to PRN
    std::vector<Held> held_;
    std::string printer_report_;                    // of a PRN that failed
    off_t in_start_ = -1;                           // of a regular input: where its bytes began
    bool decimal_comma_ = false;                    // a row read has had a number with a decimal comma
    bool decided_ = false;                          // decimal_comma_ holds for the whole file
};

}  // namespace

int run(const Options& options, ReportPage report) { return Batch(options, report).run(); }

}  // namespace batch

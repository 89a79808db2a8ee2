// The batch driver: header, rows, results, summary.
#include "batch/batch.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <strings.h>
#include <vector>

#include "sizing/sizing.hpp"
#include "textio/console.hpp"

namespace batch {

namespace {

using sizing::kFields;
using sizing::kFieldNames;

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

// The texts of a row are CP932 bytes until its encoding says UTF-8.
sizing::TextForm text_form(Encoding e) {
    return e == Encoding::utf8 ? sizing::TextForm::utf8 : sizing::TextForm::cp932;
}

// Where each condition stands in the header, and which columns of an earlier output of this
// program are to be dropped.
struct Header {
    std::array<std::optional<std::size_t>, kFields> at;
    std::size_t fields = 0;
    std::size_t block_begin = 0, block_end = 0;  // the earlier result block, if any
    bool kept(std::size_t i) const { return i < block_begin || i >= block_end; }
};

// The error of a header, or empty.
std::string read_header(const Row& row, Header& h) {
    h.fields = row.size();
    // This program's own output holds STATUS followed by the whole result block: it is written anew.
    for (std::size_t i = 0; i + kResults <= row.size(); ++i) {
        bool block = true;
        for (std::size_t k = 0; k < kResults && block; ++k) block = row[i + k] == result_name(k);
        if (block) {
            h.block_begin = i;
            h.block_end = i + kResults;
            bool iso = h.block_end + kIso2003 <= row.size();
            for (std::size_t k = 0; k < kIso2003 && iso; ++k) iso = row[h.block_end + k] == iso2003_name(k);
            if (iso) h.block_end += kIso2003;
            break;
        }
    }
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (!h.kept(i)) continue;
        if (const auto c = sizing::field_named(row[i])) {
            if (h.at[*c]) return std::string("the column ") + kFieldNames[*c] + " is named twice";
            h.at[*c] = i;
        }
    }
    for (int c = 0; c < kFields; ++c)
        if (!h.at[c] && c != sizing::PHAI) return std::string("the header has no column ") + kFieldNames[c];
    return {};
}

// The cells of a row's conditions by the header; a short row has empty cells at its end.
sizing::Cells cells(const Row& row, const Header& h) {
    sizing::Cells c;
    for (int f = 0; f < kFields; ++f)
        if (h.at[f]) c[f] = *h.at[f] < row.size() ? row[*h.at[f]] : std::string_view();
    return c;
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

// The ISO 5167-2:2003 columns of a row: the numbers in printf's form, or empty with the reason.
template <class TextField>
void iso2003_fields(Writer& writer, bool ok, const State& s, std::string& check, TextField text_field) {
    check.clear();
    if (!ok) {
        for (std::size_t k = 0; k + 1 < kIso2003; ++k) writer.field("");
        writer.field("not computed");
        return;
    }
    const sizing::Iso2003 r = sizing::iso2003(s);
    for (int k = 0; k < sizing::kIso2003Numbers; ++k)
        writer.field(r.found ? textio::format_fixed(r.numbers[k], sizing::kIso2003Decimals[k]) : std::string());
    calc::iso2003_messages(r.beside, [&](textio::Text m) { join(check, m); });
    text_field(check);
}

int fail(const std::string& what) {
    std::fprintf(stderr, "orifice: %s\n", what.c_str());
    return 2;
}

}  // namespace

int run(const Options& options, ReportPage report) {
    const bool from_stdin = options.input == "-";
    const int in_fd = from_stdin ? 0 : ::open(options.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in_fd < 0) return fail("cannot read " + options.input + ": " + std::strerror(errno));
    int out_fd = 1;
    if (!options.output.empty()) {
        struct stat in_st {}, out_st {};
        if (fstat(in_fd, &in_st) == 0 && stat(options.output.c_str(), &out_st) == 0 &&
            in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino)
            return fail("the output " + options.output + " is the input file");
        out_fd = ::open(options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out_fd < 0) return fail("cannot write " + options.output + ": " + std::strerror(errno));
    }
    const std::string in_name = from_stdin ? "standard input" : options.input;
    const std::string out_name = options.output.empty() ? "standard output" : options.output;

    int read_error = 0;
    Reader reader(fd_source(in_fd, read_error), options.input_encoding);
    Row row;
    if (!reader.next(row)) {
        if (read_error) return fail("cannot read " + in_name + ": " + std::strerror(read_error));
        return fail(in_name + " has no header");
    }
    Header header;
    if (const std::string e = read_header(row, header); !e.empty()) return fail(in_name + ": " + e);
    Writer writer(fd_sink(out_fd), reader.bom());

    // The input's columns, less an earlier result block, then the results.
    for (std::size_t i = 0; i < header.fields; ++i)
        if (header.kept(i)) writer.field(row[i]);
    for (std::size_t k = 0; k < kResults; ++k) writer.field(result_name(k));
    if (options.iso2003)
        for (std::size_t k = 0; k < kIso2003; ++k) writer.field(iso2003_name(k));
    writer.end_record();

    // The printer, when the report pages are asked for: one text layer for the whole batch, so
    // that PRN holds what one dialogue session printing these pages would leave.
    textio::Devices printer_only;
    printer_only.open_printer = textio::open_printer_file;
    std::optional<textio::Io> io;
    if (options.report) io.emplace(printer_only);

    std::uint64_t rows = 0, ok = 0, errors = 0, failures = 0;
    Progress progress;
    std::string status, check, text;
    sizing::FieldBytes field;
    int exit_status = 0;
    while (reader.next(row)) {
        ++rows;
        State s;
        status.clear();
        check.clear();
        if (row.too_long) status = "error: row: longer than 1 MiB";
        else if (row.unterminated_quote) status = "error: row: unterminated quote at the end of the file";
        else if (row.size() != header.fields)
            status = "error: row: " + std::to_string(row.size()) + " fields, the header has " +
                     std::to_string(header.fields);
        else if (const auto refused = sizing::read_conditions(cells(row, header), text_form(reader.encoding()), s))
            status = "error: " + refused->text();
        if (status.empty()) {
            try {
                sizing::size(s, [&](textio::Text m) { join(check, m); });
                status = "ok";
            } catch (const textio::ProgramEnd& e) {
                status = sizing::failed_status(e.report);
            }
        }
        const bool is_ok = status == "ok";
        (is_ok ? ok : status[0] == 'e' ? errors : failures) += 1;

        // A short row is padded with empty fields, a long one loses its extra fields; of a row
        // too long to keep only the status is written.
        for (std::size_t i = 0; i < header.fields; ++i)
            if (header.kept(i)) writer.field(i < row.size() && !row.too_long ? row[i] : std::string_view());
        writer.field(status);
        // Each number is the report's printed field without its blanks.
        for (const sizing::Quantity& q : sizing::kQuantities) {
            if (!is_ok || !shown(s, q)) {
                writer.field("");
                continue;
            }
            writer.field(sizing::printed(s, q, field));
        }
        // The texts in the output's encoding: the input's, UTF-8 while no row has decided it.
        const auto text_field = [&](const std::string& cp932) {
            if (reader.encoding() != Encoding::cp932 && !cp932.empty()) {
                textio::cp932_to_utf8(cp932, text);
                writer.field(text);
            } else {
                writer.field(cp932);
            }
        };
        text_field(check);
        if (options.iso2003) iso2003_fields(writer, is_ok, s, check, text_field);
        writer.end_record();

        if (is_ok && io) {
            try {
                s.IOUT = textio::kPrinter;
                io->connect_printer();
                report(*io, s);
            } catch (const textio::ProgramEnd& e) {
                std::fputs(e.report.c_str(), stderr);
                exit_status = 1;
                break;
            }
        }
        progress.row(rows);
    }
    progress.clear();
    if (io) {
        try {
            io->finish();
        } catch (const textio::ProgramEnd& e) {
            if (exit_status == 0) std::fputs(e.report.c_str(), stderr);
            exit_status = 1;
        }
    }
    if (!writer.flush()) return fail("cannot write " + out_name + ": " + std::strerror(writer.error()));
    if (read_error) return fail("cannot read " + in_name + ": " + std::strerror(read_error));
    std::fprintf(stderr, "%llu rows: %llu ok, %llu errors, %llu failed\n",
                 static_cast<unsigned long long>(rows), static_cast<unsigned long long>(ok),
                 static_cast<unsigned long long>(errors), static_cast<unsigned long long>(failures));
    if (exit_status == 0 && (errors || failures)) exit_status = 1;
    return exit_status;
}

}  // namespace batch

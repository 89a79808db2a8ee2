// orifice --migration: each installed plate of an index (BORE_INSTALLED, or the bore that the
// legacy sizing prints) rated by ISO 5167-2:2003 at its design DP and at its design QMAX, as the
// batch rates a plate, and compared with the design: a CSV line per tag, a PDF with a summary
// page first, the tags, and the vena-contracta taps apart.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "batch/report_parts.hpp"
#include "batch/workbook.hpp"
#include "sizing/fluids.hpp"
#include "sizing/sizing.hpp"
#include "textio/records.hpp"
#include "textio/replace.hpp"
#include "textio/sheet.hpp"

namespace batch {

namespace {

using textio::sheet::add;

// The header record and each row's record in migration() write their fields in this order, so a
// column added or moved here has to be added or moved there too. The input's own columns follow,
// without TAGNO.
constexpr const char* kColumns[] = {"TAGNO", "STATUS", "BORE_20", "QMAX_RATED_2003", "QMAX_ERROR_2003",
                                    "DP_RATED_2003", "DP_ERROR_2003", "BETA_2003", "CHECK_2003"};
constexpr int kErrorDecimals = 3;  // the errors in %

// One tag as the report shows it.
struct Tag {
    // The status is "ok", or it begins with "error: " or "not covered: ". Anything but "ok" blanks
    // the rated cells of the CSV and counts the row as not rated.
    std::string tagno, status, bore;
    // An empty value means that no rating gave it. It prints as an empty cell and never as 0.
    std::optional<double> flow, flow_error, dp, dp_error, beta;
    std::vector<std::string> limits;  // the 2003 limits of use broken, and why a rating has none
    bool vena_contracta = false;
    std::uint64_t row = 0;
};

std::string fixed(const std::optional<double>& v, int decimals) {
    return v ? textio::format_fixed(*v, decimals) : std::string();
}

// The 2003 rating of one question, as the batch rates a row that leaves the solved field empty:
// the legacy rating first (its values in s, as the 2003 rating reads them), then the 2003 one. A
// failing step throws textio::ProgramEnd, the row's failure.
sizing::Rating2003 rate(State s, float bore, sizing::SolvedFor solved) {
    (solved == sizing::SolvedFor::qmax ? s.QMAX : s.DP) = 0;
    // The empty callback drops the legacy rating's messages. The state is this function's own
    // copy, so clearing and solving a field here leaves the caller's design values as they were
    // for the next rating.
    sizing::rate(s, bore, solved, [](textio::Text) {});
    return sizing::rate_2003(s, bore, solved);
}

// The answer of one row whose conditions are in s.
void answer(Tag& t, State& s, std::optional<std::string_view> installed, const sizing::CellForm& form) {
    float bore = 0;
    // A cell of nothing but spaces and tabs counts as no installed bore, just as a missing column
    // does, and leads to the legacy sizing below.
    if (installed && installed->find_first_not_of(" \t") != std::string_view::npos) {
        if (const char* why = sizing::read_bore(*installed, bore, form)) {
            t.status = std::string("error: ") + sizing::kBoreColumn + ": " + why;
            return;
        }
    } else {
        // No installed bore: the one that the legacy sizing prints.
        State sized = s;
        // The sizing works on a copy because the ratings further down need the design conditions
        // in s untouched.
        try {
            sizing::size(sized, [](textio::Text) {});
        } catch (const textio::ProgramEnd& e) {
            t.status = sizing::failed_status(e.report, e.cause);
            return;
        }
        if (const std::string why = sizing::no_bore(sized); !why.empty()) {
            t.status = sizing::no_bore_status(why);
            return;
        }
        sizing::FieldBytes field;
        // The sized bore goes through its printed text and back, so the plate is rated at the bore
        // that a reader of the legacy output sees, not at the unrounded result.
        const std::string printed(sizing::printed(sized, sizing::kQuantities[12], field));  // BORE_20
        sizing::read_bore(printed, bore);
    }
    t.bore = textio::format_fixed(bore, sizing::kQuantities[12].field.d);
    // The bore is already in the tag at this point, so the separate table can show it. describe()
    // cuts the "not covered: " prefix off the status to get the reason, so the flag and the prefix
    // must be set together.
    if (s.ITAP == Tap::vena_contracta) {
        t.vena_contracta = true;
        t.status = std::string("not covered: ") +
                   sizing::rating_refusal(sizing::rate_2003(s, bore, sizing::SolvedFor::qmax).why);
        return;
    }
    // Both ratings start from the same design state: one leaves the flow open and solves it at the
    // design DP, the other leaves DP open and solves it at the design QMAX.
    const sizing::Rating2003 flow = rate(s, bore, sizing::SolvedFor::qmax), dp = rate(s, bore, sizing::SolvedFor::dp);
    const auto limit = [&](textio::Text m) {
        std::string text(sizing::message_text(m));
        // Both ratings can break the same limit of use. Its message is listed once, at the place
        // where it first came up.
        if (std::find(t.limits.begin(), t.limits.end(), text) == t.limits.end()) t.limits.push_back(text);
    };
    sizing::rating_2003_messages(flow, limit);
    sizing::rating_2003_messages(dp, limit);
    if (flow.rated()) {
        t.flow = flow.value;
        t.beta = flow.beta;
        // The error of the design against the 2003 flow, from the printed digits.
        t.flow_error = (std::stod(fixed(flow.value, sizing::kRatedField.d)) / double(s.QMAX) - 1) * 100;
    }
    if (dp.rated()) {
        t.dp = dp.value;
        t.dp_error = (std::stod(fixed(dp.value, sizing::kRatedField.d)) / double(s.DP) - 1) * 100;
        // The beta of the flow rating comes first, and that of the DP rating fills in only when
        // the flow has none.
        if (!t.beta) t.beta = dp.beta;
    }
    // A refusal of the flow rating is reported before one of the DP rating. If only one was
    // refused, the other's values stay in the tag: the PDF's table prints them, while the CSV
    // leaves them blank.
    const char* refused = sizing::rating_refusal(!flow.rated() ? flow.why : dp.why);
    t.status = refused ? std::string("error: rating: ") + refused : "ok";
}

// The result is the exit status 2, so that a caller can print the reason and return in one
// statement.
int fail(const std::string& what) {
    std::fprintf(stderr, "orifice: %s\n", what.c_str());
    return 2;
}

// The summary page, the tags, the vena-contracta taps apart.
void describe(std::string& out, const std::vector<Tag>& tags, const ReportOptions& o, const parts::Date& date) {
    const std::string file = o.batch.input == "-" ? "standard input" : o.batch.input;
    add(out, 'M', {"date", date.stamp});
    add(out, 'M', {"title", "Migration to ISO 5167-2:2003: " + file});
    add(out, 'M', {"subject", "The installed plates of " + file + " rated by ISO 5167-2:2003"});
    // Each of the two parts that start with a 'P' line ends with this footer, added after its last
    // table.
    const auto footer = [&] { add(out, 'F', {"Migration report of " + file, o.program}); };
    add(out, 'P');
    add(out, 'T', {"Migration report: ISO 5167-2:2003 ratings", date.day});
    add(out, 'G', {"Index", file, "Program", o.program, "Date", date.day, "Threshold",
                   textio::format_fixed(o.threshold, 3) + " %"});
    // These lists hold pointers into tags, which must not change while they are in use. Each tag
    // goes to exactly one of rated, apart and other, so the three counts add up to the number of
    // tags. The list large is a subset of rated.
    std::vector<const Tag*> rated, large, apart, other;
    for (const Tag& t : tags) {
        (t.vena_contracta ? apart : t.flow_error ? rated : other).push_back(&t);
        // The sign is ignored and the comparison is strict: at a threshold of 0.5, errors of -0.7
        // and 0.6 are listed and exactly 0.5 is not. The error is compared before it is rounded
        // for print, so 0.5004 is listed although it shows as 0.500.
        if (t.flow_error && std::fabs(*t.flow_error) > o.threshold) large.push_back(&t);
    }
    std::vector<double> errors;
    for (const Tag* t : rated) errors.push_back(*t->flow_error);
    // The sort keeps the sign, so the least error is the most negative one and not the one nearest
    // to zero.
    std::sort(errors.begin(), errors.end());
    add(out, 'H', {"Summary"});
    add(out, 'C', {"l60", "r20", "l20"});
    add(out, 'R', {"Tags", std::to_string(tags.size()), ""});
    add(out, 'R', {"Rated by ISO 5167-2:2003", std::to_string(rated.size()), ""});
    add(out, 'R', {"Vena-contracta taps, not covered", std::to_string(apart.size()), ""});
    add(out, 'R', {"Not rated (refused, failed, no bore)", std::to_string(other.size()), ""});
    if (!errors.empty()) {
        const std::size_t n = errors.size();
        // An even count takes the mean of the two middle values: -0.4, 0.1, 0.3 and 0.9 give (0.1
        // + 0.3) / 2 = 0.2. An odd count takes the middle one, index 1 of three.
        const double median = n % 2 ? errors[n / 2] : (errors[n / 2 - 1] + errors[n / 2]) / 2;
        add(out, 'R', {"Flow error, least", textio::format_fixed(errors.front(), kErrorDecimals), "%"});
        add(out, 'R', {"Flow error, median", textio::format_fixed(median, kErrorDecimals), "%"});
        add(out, 'R', {"Flow error, greatest", textio::format_fixed(errors.back(), kErrorDecimals), "%"});
    }
    add(out, 'R', {"Tags whose flow error exceeds " + textio::format_fixed(o.threshold, 3) + " %",
                   std::to_string(large.size()), ""});
    // The large errors, the largest first; a tie in the order of the index.
    std::stable_sort(large.begin(), large.end(),
                     [](const Tag* a, const Tag* b) { return std::fabs(*a->flow_error) > std::fabs(*b->flow_error); });
    if (!large.empty()) {
        add(out, 'H', {"Flow error above the threshold, the largest first"});
        add(out, 'C', {"l28", "r18", "r18", "r18", "r18"});
        add(out, 'B', {"Tag", "Bore (mm)", "QMAX 2003", "Flow error %", "DP error %"});
        for (const Tag* t : large)
            add(out, 'R', {t->tagno, t->bore, fixed(t->flow, sizing::kRatedField.d),
                           fixed(t->flow_error, kErrorDecimals), fixed(t->dp_error, kErrorDecimals)});
    }
    footer();
    add(out, 'P');
    add(out, 'T', {"The tags", file});
    add(out, 'C', {"l13", "r10", "r13", "r9", "r12", "r9", "r9", "l25"});
    add(out, 'B', {"Tag", "Bore 20 mm", "QMAX Nm3/h", "Error %", "DP mmH2O", "Error %", "β",
                   "Status, limits of use broken"});
    for (const Tag& t : tags) {
        if (t.vena_contracta) continue;
        // A status of "ok" is left out, so a plate without remarks has an empty last column.
        // Otherwise the status comes first and the broken limits follow, joined by "; ".
        std::string notes = t.status == "ok" ? "" : t.status;
        for (const std::string& l : t.limits) notes += (notes.empty() ? "" : "; ") + l;
        add(out, 'R', {t.tagno, t.bore, fixed(t.flow, sizing::kRatedField.d), fixed(t.flow_error, kErrorDecimals),
                       fixed(t.dp, sizing::kRatedField.d), fixed(t.dp_error, kErrorDecimals),
                       fixed(t.beta, sizing::kIso2003Decimals[sizing::BETA_2003]), notes});
    }
    if (!apart.empty()) {
        add(out, 'H', {"Vena-contracta taps: not covered by ISO 5167-2:2003"});
        add(out, 'C', {"l20", "r15", "l65"});
        add(out, 'B', {"Tag", "Bore 20 mm", "Reason"});
        // The cut relies on answer() having put this prefix on every tag with the flag. A row that
        // failed by an exception was replaced by a fresh tag without the flag, so it cannot get
        // here.
        for (const Tag* t : apart) add(out, 'R', {t->tagno, t->bore, t->status.substr(std::strlen("not covered: "))});
    }
    footer();
}

}  // namespace

// The rows are read once: each is answered, written to the CSV, and kept for the PDF only when
// there is a sink. The result is 0 when every row is ok, 1 when some row is not, and 2 when the
// input, the CSV or the PDF failed.
int migration(const ReportOptions& options, PageSink* sink) {
    const Options& o = options.batch;
    if (workbook_name(o.input)) return fail("--migration reads a CSV file, and " + o.input + " is a workbook");
    const bool from_stdin = o.input == "-";
    // Standard input is descriptor 0. The test in > 2 before each close keeps the standard
    // descriptors open.
    const int in = from_stdin ? 0 : ::open(o.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail("cannot read " + o.input + ": " + std::strerror(errno));
    int read_error = 0;
    Reader reader(fd_source(in, read_error), parts::dialect(o));
    const std::string name = from_stdin ? "standard input" : o.input;
    Row row;
    if (!reader.next(row)) {
        if (in > 2) ::close(in);
        return fail(name + " has no header");
    }
    // The names are copied because row is filled again by each call of next(), while the header is
    // needed until the last record.
    std::vector<std::string> header(row.fields().begin(), row.fields().end());
    const parts::Columns columns(row);
    const auto& at = columns.at;
    // The index is one of gas plates: steam, water and liquids have no 1991 sizing to migrate from.
    for (const std::string& column : header)
        if (sizing::is_named(column, sizing::fluids::kKindColumn)) {
            if (in > 2) ::close(in);
            return fail(name + ": --migration rates plates of a gas, and the file has a column " +
                        sizing::fluids::kKindColumn);
        }
    if (const std::string missing = columns.missing(); !missing.empty()) {
        if (in > 2) ::close(in);
        return fail(name + ": " + missing);
    }

    // The CSV: replaced whole, or written in place where it is no file to replace.
    textio::ReplacedFile csv;
    int out = -1;
    if (!options.csv.empty()) {
        // The output is opened only once the header has passed its checks, so a refused input
        // leaves an existing CSV alone.
        if (const int e = csv.open(options.csv)) {
            if (in > 2) ::close(in);
            return fail("cannot write " + options.csv + ": " + std::strerror(e));
        }
        out = csv.fd();
    }
    std::optional<Writer> writer;
    if (out >= 0) {
        // The byte order mark and the separator are taken over from the input.
        writer.emplace(fd_sink(out), reader.bom(), reader.separator(), true);
        for (const char* c : kColumns) writer->field(c);
        // TAGNO already stands first among the report's columns, so it is skipped here and in the
        // records below. The other columns keep their order.
        for (std::size_t i = 0; i < header.size(); ++i)
            if (i != at[sizing::TAGNO]) writer->text(header[i]);
        writer->end_record();
    }
    std::vector<Tag> tags;
    std::uint64_t rows = 0, not_ok = 0;
    while (reader.next(row)) {
        const sizing::CellForm form = parts::cell_form(reader);
        Tag t;
        t.row = ++rows;
        // A column that the header lacks gives no value, while a row too short to reach a column
        // gives an empty text. The second case matters for the tag and for the copied cells of a
        // row refused for its width.
        const auto cell = [&](std::optional<std::size_t> i) -> std::optional<std::string_view> {
            if (!i) return std::nullopt;
            return *i < row.size() ? row[*i] : std::string_view();
        };
        t.tagno = std::string(cell(at[sizing::TAGNO]).value_or(""));
        State s;
        // With a wrong number of fields, cells may stand under the wrong names, so nothing is
        // calculated. The row still gets its record, with its cells up to the header's width.
        if (row.size() != header.size()) {
            t.status = "error: row: " + std::to_string(row.size()) + " fields, the header has " +
                       std::to_string(header.size());
        } else {
            try {
                // The conditions and the pipe as the batch reads a sizing's; the bore apart.
                sizing::Question q;
                // The bore is left out of the cells here because answer() reads it itself and
                // falls back on the legacy sizing when it is blank.
                if (const auto refused = sizing::read_row(columns.cells(row, false), form, s, q))
                    t.status = refused->status();
                else
                    answer(t, s, cell(columns.bore), form);
            } catch (const textio::ProgramEnd& e) {
                Tag failed;  // what the rows' answer had found is dropped
                failed.tagno = std::move(t.tagno);
                failed.status = sizing::failed_status(e.report, e.cause);
                failed.row = rows;
                t = std::move(failed);
            }
        }
        not_ok += t.status != "ok";
        if (writer) {
            std::string check;
            for (const std::string& l : t.limits) check += (check.empty() ? "" : " / ") + l;
            // The messages are CP932 bytes. They are converted unless the file is CP932 too, so
            // that the record keeps to one encoding.
            if (reader.encoding() != Encoding::cp932) check = parts::utf8(check, Encoding::cp932);
            writer->text(t.tagno);
            writer->text(t.status);
            const bool ok = t.status == "ok";
            writer->field(ok ? t.bore : "");
            writer->field(ok ? fixed(t.flow, sizing::kRatedField.d) : "");
            writer->field(ok ? fixed(t.flow_error, kErrorDecimals) : "");
            writer->field(ok ? fixed(t.dp, sizing::kRatedField.d) : "");
            writer->field(ok ? fixed(t.dp_error, kErrorDecimals) : "");
            writer->field(ok ? fixed(t.beta, sizing::kIso2003Decimals[sizing::BETA_2003]) : "");
            writer->text(ok ? check : "");
            for (std::size_t i = 0; i < header.size(); ++i)
                if (i != at[sizing::TAGNO]) writer->text(cell(i).value_or(""));
            writer->end_record();
        }
        // The PDF's texts in UTF-8.
        t.tagno = parts::utf8(t.tagno, reader.encoding());
        // The conversion has to come after the CSV record, which keeps the input's encoding. The
        // limits are CP932 whatever the file's encoding is.
        for (std::string& l : t.limits) l = parts::utf8(l, Encoding::cp932);
        // Without a PDF no tag is kept, so memory does not grow with the number of rows.
        if (sink) tags.push_back(std::move(t));
    }
    if (in > 2) ::close(in);
    int status = not_ok ? 1 : 0;
    // A read error ends the loop in the same way as the end of the file does, so it is looked up
    // only now. It overrides the rows' status and keeps a partial CSV from replacing the old one.
    if (read_error != 0) status = fail("cannot read " + name + ": " + std::strerror(read_error));
    if (out >= 0) {
        // The buffered records are flushed first. Only when that worked and the input was read to
        // its end does keep() put the new file in place; in the other cases it is discarded. A
        // negative code has no errno text and is reported as EIO.
        const int e = writer && !writer->flush() ? writer->error() : status == 2 ? 0 : csv.keep();
        if (status == 2 || e != 0) {
            csv.discard();
            if (status != 2) status = fail("cannot write " + options.csv + ": " + std::strerror(e < 0 ? EIO : e));
        }
    }
    // The PDF comes after the CSV is settled and is not started when that failed. A failure of the
    // PDF does not take back the CSV.
    if (sink && status != 2) {
        parts::Pages pages(*sink);
        std::string why;
        if (!pages.open(why)) return fail(why);
        describe(pages.lines(), tags, options, parts::report_date(o.input));
        if (pages.close() != 0) status = 2;
    }
    // Vena-contracta taps count among the rows not rated. The casts match %llu on platforms where
    // the 64-bit type is unsigned long.
    std::fprintf(stderr, "%llu rows: %llu rated, %llu not\n", static_cast<unsigned long long>(rows),
                 static_cast<unsigned long long>(rows - not_ok), static_cast<unsigned long long>(not_ok));
    return status;
}

}  // namespace batch

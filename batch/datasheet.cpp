// orifice --datasheet: the batch run whole into a temporary file, then each of its records set on
// a page of its own, so that a page shows every field of the row's results with the batch's own
// digits, beside its conditions, the element and the check messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <span>
#include <array>
#include <optional>
#include <vector>

#include "batch/report_parts.hpp"
#include "batch/workbook.hpp"
#include "sizing/sizing.hpp"
#include "sizing/fluids.hpp"
#include "sizing/pipes.hpp"
#include "sizing/units.hpp"
#include "state/state.hpp"
#include "textio/records.hpp"
#include "textio/console.hpp"
#include "textio/sheet.hpp"

namespace batch {

namespace parts {

Date report_date(const std::string& input) {
    std::time_t t = 0;
    struct stat st {};
    if (input == "-" ? fstat(0, &st) == 0 : stat(input.c_str(), &st) == 0) t = st.st_mtime;
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch && *epoch && std::strspn(epoch, "0123456789") == std::strlen(epoch))
        t = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char day[16], stamp[32];
    std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return {day, stamp};
}

Columns::Columns(const Row& header) : fields(header.size()) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (const auto f = sizing::field_named(header[i]); f && !at[*f]) at[*f] = i;
        else if (sizing::is_named(header[i], sizing::kBoreColumn) && !bore) bore = i;
        for (std::size_t k = 0; k < pipe.size(); ++k)
            if (sizing::is_named(header[i], sizing::pipes::kColumns[k]) && !pipe[k]) pipe[k] = i;
    }
}

std::string Columns::missing() const {
    for (int f = 0; f < sizing::kFields; ++f)
        if (!at[f] && f != sizing::PHAI && !(f == sizing::D20 && pipe[0] && pipe[1]))
            return std::string("the header has no column ") + sizing::kFieldNames[f];
    return {};
}

sizing::RowCells Columns::cells(const Row& row, bool with_bore) const {
    const auto cell = [&](std::optional<std::size_t> i) -> std::optional<std::string_view> {
        if (!i) return std::nullopt;
        return *i < row.size() ? row[*i] : std::string_view();
    };
    sizing::RowCells c;
    for (int f = 0; f < sizing::kFields; ++f) c.conditions[f] = cell(at[f]);
    if (with_bore) c.bore = cell(bore);
    for (std::size_t k = 0; k < pipe.size(); ++k) c.pipe[k] = cell(pipe[k]);
    return c;
}

Dialect dialect(const Options& o) {
    Dialect d;
    d.encoding = o.input_encoding;
    d.separator = o.separator;
    d.skip_empty = true;
    d.score = [](const Row& row) {
        int known = 0;
        for (std::string_view name : row.fields()) known += sizing::field_named(name).has_value();
        return known;
    };
    return d;
}

sizing::CellForm cell_form(const Reader& reader) {
    return {reader.encoding() == Encoding::utf8 ? sizing::TextForm::utf8 : sizing::TextForm::cp932,
            reader.separator()};
}

std::string utf8(std::string_view cell, Encoding encoding) {
    std::string out;
    if (encoding == Encoding::cp932 && textio::cp932_to_utf8(cell, out)) return out;
    return std::string(cell);
}

}  // namespace parts

namespace {

using textio::sheet::add;

// The results' columns as the page names them, in the page's order: a label, the 1991 column,
// the 2003 column beside it, the unit.
struct Line {
    const char* label;
    const char* legacy;
    const char* iso2003;
    const char* unit;
};
constexpr Line kCalculation[] = {
    {"Diameter ratio β", "BETA", "BETA_2003", ""},
    {"Discharge coefficient C", "C", "C_2003", ""},
    {"Expansibility factor ε", "EPS", "EPS_2003", ""},
    {"Bore at 20 degC", "BORE_20", "BORE_20_2003", "mm"},
    {"Bore at T1", "BORE_T", "BORE_T_2003", "mm"},
    {"2003 bore less the 1991 one", nullptr, "DELTA_BORE_20_MM", "mm"},
    {"2003 bore less the 1991 one", nullptr, "DELTA_BORE_20_PCT", "%"},
    {"Flow coefficient α", "ALPHA", nullptr, ""},
    {"Area ratio m = β²", "BETA2", nullptr, ""},
    {"ε α β² required", "EAB2", nullptr, ""},
    {"α β²", "AB2", nullptr, ""},
    {"Re_D at QMAX", "REDMX", "*RE_D_2003", ""},
    {"Re_D at QAV", "REDAV", nullptr, ""},
    {"Pressure loss", "PL", "*PL_2003", "mmH2O"},
    {"Density at T1 and P1", "GAMMA1", nullptr, "kg/m3"},
    {"Saturated vapour density", "GAMMAD", nullptr, "kg/m3"},
    {"Saturated vapour pressure", "PD", nullptr, "kg/m2"},
    {"Upstream tap distance", "XU", nullptr, "mm"},
    {"Downstream tap distance", "XD", nullptr, "mm"},
    {"Flow at the bore found", "QCAL", nullptr, "Nm3/h"},
    {"Convergence E1", "E1", nullptr, ""},
    {"Convergence E2", "E2", nullptr, ""},
    {"Uncertainty of C", nullptr, "U_C_2003", "%"},
    {"Uncertainty of ε", nullptr, "U_EPS_2003", "%"},
    {"Uncertainty of the flow", nullptr, "U_QM_2003", "%"},
    {"The flow's uncertainty covers", nullptr, "U_GIVEN", ""},
};
constexpr Line kRated[] = {
    {"Question solved", "SOLVED", nullptr, ""},
    {"DP at QMAX", "DP_RATED", "DP_RATED_2003", "mmH2O"},
    {"DP at QAV", "DP_AV_RATED", nullptr, "mmH2O"},
    {"QMAX at DP", "QMAX_RATED", "QMAX_RATED_2003", "Nm3/h"},
};
// A name that begins with * is no column of the results: the page's own 2003 figure, which the
// batch does not write (Re_D and the pressure loss of the 2003 bore or rating).

// The columns that the page shows otherwise: the status, the check messages, the pipe bore.
constexpr const char* kShownApart[] = {"STATUS", "CHECK", "CHECK_2003", "PIPE_T"};

// The conditions as typed, and beside them in the units of sizing/units.hpp: the unit converted to
// (by its quantity's table) where the page shows one.
struct Condition {
    sizing::Field field;
    const char* label;
    const char* shown;  // the unit converted to, or nullptr
};
constexpr Condition kConditions[] = {
    {sizing::QMAX, "Maximum flow (dry gas)", "kg/h"},
    {sizing::QAV, "Average flow (dry gas)", "kg/h"},
    {sizing::GAMMAN, "Normal density", nullptr},
    {sizing::PHAI, "Relative humidity", nullptr},
    {sizing::T1, "Temperature T1", "degC"},
    {sizing::P1, "Pressure P1", "kPa a"},
    {sizing::DP, "Differential pressure at QMAX", "kPa"},
    {sizing::K, "Compressibility factor", nullptr},
    {sizing::IITA, "Viscosity", "mPa s"},
    {sizing::KAPPA, "Ratio of specific heats κ", nullptr},
};
// The units of the fields that have none in sizing/units.hpp.
constexpr std::pair<sizing::Field, const char*> kPlainUnits[] = {{sizing::PHAI, "%"}};

constexpr const char* kTaps[] = {"corner taps", "D and D/2 taps", "flange taps", "vena-contracta taps"};
constexpr const char* kMaterials[] = {"SS41P", "SCPH2", "FC20", "SUS410", "SUS310", "SUS304", "SUS316", "HC", "TITAN"};

// A code's word, or the code as typed.
std::string word(std::string_view code, const char* const* words, int count) {
    char* end = nullptr;
    const std::string c(code);
    const long n = std::strtol(c.c_str(), &end, 10);
    if (end != c.c_str() && *end == 0 && n >= 1 && n <= count) return c + " (" + words[n - 1] + ")";
    return c;
}

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

// One record of the results by its column names.
class Record {
public:
    Record(const std::vector<std::string>& names, const std::vector<std::string>& cells)
        : names_(names), cells_(cells) {}
    std::optional<std::string> operator[](std::string_view name) const {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name) return i < cells_.size() ? cells_[i] : std::string();
        return std::nullopt;
    }
    std::string condition(sizing::Field f) const {
        for (std::size_t i = 0; i < names_.size() && i < first_result(); ++i)
            if (sizing::field_named(names_[i]) == f) return i < cells_.size() ? cells_[i] : std::string();
        return {};
    }
    const std::string& name(std::size_t i) const { return names_[i]; }
    std::string cell(std::size_t i) const { return i < cells_.size() ? cells_[i] : std::string(); }
    std::size_t first_result() const {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == "STATUS") return i;
        return names_.size();
    }

private:
    const std::vector<std::string>& names_;
    const std::vector<std::string>& cells_;
};

// The messages of a CHECK cell, one a line.
std::vector<std::string> messages(const std::string& cell) {
    std::vector<std::string> out;
    for (std::size_t from = 0; from < cell.size();) {
        const std::size_t end = std::min(cell.find(" / ", from), cell.size());
        out.push_back(cell.substr(from, end - from));
        from = end + 3;
    }
    return out;
}

// The row's gas as the sizing formed it, for a mass flow; none where the row was not sized again.
void conditions(std::string& out, const Record& r, const std::optional<sizing::units::Gas>& gas) {
    namespace units = sizing::units;
    add(out, 'H', {"Process conditions"});
    add(out, 'C', {"l34", "r18", "l14", "r18", "l16"});
    add(out, 'B', {"Condition", "As typed", "Unit", "Converted", "Unit"});
    add(out, 'R', {"Gas", word(r.condition(sizing::IGAS), std::array{"dry", "wet"}.data(), 2), "", "", ""});
    char* end = nullptr;
    const std::string code = r.condition(sizing::IPUNIT);
    const long ipunit = std::strtol(code.c_str(), &end, 10);
    for (const Condition& c : kConditions) {
        const std::string typed = r.condition(c.field);
        if (typed.empty() && c.field == sizing::PHAI) continue;
        const auto quantity = sizing::quantity_of(c.field);
        std::string unit, converted;
        if (c.field == sizing::P1 && !(ipunit == 1 || ipunit == 2)) {
            unit = "IPUNIT " + code;
        } else if (quantity) {
            const units::Unit& from = sizing::legacy_unit(c.field, static_cast<std::int32_t>(ipunit));
            unit = from.name;
            float value = 0;
            const units::Unit* to = c.shown ? units::find(*quantity, c.shown) : nullptr;
            if (to && sizing::read_real(c.field, typed, value) == nullptr && (!units::needs_gas(*to) || gas))
                converted = number(units::convert(value, from, *to, {}, gas.value_or(units::Gas{})));
        }
        for (const auto& [f, name] : kPlainUnits)
            if (f == c.field) unit = name;
        add(out, 'R', {c.label, typed, unit, converted, converted.empty() ? "" : c.shown});
    }
}

void element(std::string& out, const Record& r) {
    add(out, 'H', {"Element"});
    add(out, 'C', {"l34", "l66"});
    add(out, 'R', {"Tap type", word(r.condition(sizing::ITAP), kTaps, 4)});
    add(out, 'R', {"Pipe material", word(r.condition(sizing::IMATP), kMaterials, 9)});
    const std::string standard = r["PIPE_STANDARD"].value_or(""), size = r["PIPE_SIZE"].value_or("");
    if (!standard.empty() || !size.empty())
        add(out, 'R', {"Pipe", standard + " " + size + " Sch" + r["PIPE_SCHEDULE"].value_or("")});
    const std::string d20 = r.condition(sizing::D20);
    add(out, 'R', {"Pipe bore at 20 degC", d20.empty() ? "from the pipe's table" : d20 + " mm"});
    add(out, 'R', {"Pipe bore at T1", r["PIPE_T"].value_or("") + " mm"});
    add(out, 'R', {"Plate material", word(r.condition(sizing::IMATO), kMaterials, 9)});
    if (const auto bore = r["BORE_INSTALLED"]; bore && !bore->empty())
        add(out, 'R', {"Installed bore at 20 degC", *bore + " mm"});
}

// A table of lines whose columns the record has; none when it has none of them.
void table(std::string& out, const Record& r, const char* heading, std::span<const Line> lines, bool iso2003) {
    std::vector<std::vector<std::string>> rows;
    for (const Line& l : lines) {
        const auto legacy = l.legacy ? r[l.legacy] : std::nullopt;
        const auto beside = l.iso2003 ? r[l.iso2003] : std::nullopt;
        // A quantity that the row has no number of (GAMMAD of a dry gas, XU of corner taps) is
        // left out.
        if (legacy.value_or("").empty() && beside.value_or("").empty()) continue;
        const bool own = l.iso2003 && l.iso2003[0] == '*';
        const std::string name = l.legacy && l.iso2003 && !own ? std::string(l.legacy) + " / " + l.iso2003
                                                               : l.legacy ? l.legacy : l.iso2003;
        rows.push_back({l.label, name, legacy.value_or(""), beside.value_or(""), l.unit});
    }
    if (rows.empty()) return;
    add(out, 'H', {heading});
    if (iso2003) {
        add(out, 'C', {"l30", "l28", "r15", "r15", "l12"});
        add(out, 'B', {"Quantity", "Column", "ISO 5167-1:1991", "ISO 5167-2:2003", "Unit"});
    } else {
        add(out, 'C', {"l36", "l30", "r20", "l14"});
        add(out, 'B', {"Quantity", "Column", "ISO 5167-1:1991", "Unit"});
    }
    for (auto& row : rows) {
        if (!iso2003) row.erase(row.begin() + 3);
        add(out, 'R', row);
    }
}

// The fluid of a steam, water or liquid row (FLUID_KIND) as the batch took it: rho1, the
// viscosity (IITA_CALC, cP = mPa s) and the isentropic exponent, with their source; nothing for a
// gas row. Returns whether the part was written.
bool fluid(std::string& out, const Record& r) {
    namespace fl = sizing::fluids;
    std::optional<fl::Kind> k;
    for (std::size_t i = 0; i < r.first_result() && !k; ++i)
        if (sizing::is_named(r.name(i), fl::kKindColumn)) k = fl::kind_named(r.cell(i));
    if (!k || *k == fl::Kind::gas) return false;
    const std::string kind = fl::kKindNames[static_cast<int>(*k)];
    const bool given = *k == fl::Kind::liquid;
    add(out, 'H', {"Fluid at T1 and P1"});
    add(out, 'C', {"l34", "l22", "r18", "l26"});
    add(out, 'B', {"Property", "Column", "Value", "Unit"});
    add(out, 'R', {"Fluid kind", fl::kKindColumn, kind, ""});
    add(out, 'R', {"Density ρ1", "RHO1_CALC", r["RHO1_CALC"].value_or(""), "kg/m3"});
    add(out, 'R', {"Viscosity", "IITA_CALC", r["IITA_CALC"].value_or(""), "mPa s"});
    if (!given) add(out, 'R', {"Isentropic exponent κ", "KAPPA_CALC", r["KAPPA_CALC"].value_or(""), ""});
    add(out, 'C', {"l34", "l66"});
    add(out, 'R', {"Source", given ? "as given" : "IAPWS-IF97, viscosity IAPWS R12-08"});
    return true;
}

// The page of one record.
void page(std::string& out, const Record& r, const std::vector<std::string>& names, std::size_t index,
          std::size_t count, const ReportOptions& o, const parts::Date& date,
          const std::optional<sizing::units::Gas>& gas) {
    add(out, 'P');
    add(out, 'T', {"Flow element data sheet: square-edged orifice plate",
                   "page " + std::to_string(index) + " of " + std::to_string(count)});
    const std::string status = r["STATUS"].value_or("");
    add(out, 'G', {"Tag number", r.condition(sizing::TAGNO), "SEIBAN (job)", r.condition(sizing::SEIBAN), "Fluid",
                   r.condition(sizing::FLUID), "Revision", ""});
    add(out, 'G', {"Program", o.program, "Date", date.day, "Editions",
                   o.batch.iso2003 ? "ISO 5167 1991 and 2003" : "ISO 5167 1991", "Status", status});
    const bool refused = status.starts_with("error") || status.starts_with("failed");
    if (refused) {
        add(out, 'X', {status.starts_with("error") ? "Not sized: the row is refused" : "Not sized: the calculation failed"});
        add(out, 'L', {status});
        if (const auto iso = r["CHECK_2003"]; iso && !iso->empty()) add(out, 'L', {"2003: " + *iso});
    } else {
        conditions(out, r, gas);
        element(out, r);
        table(out, r, "Calculation", kCalculation, o.batch.iso2003);
        table(out, r, "Rated point", kRated, o.batch.iso2003);
        const bool fluid_shown = fluid(out, r);
        // Columns that no table above names, with their names.
        std::vector<std::vector<std::string>> others;
        for (std::size_t i = r.first_result(); i < names.size(); ++i) {
            bool named = false;
            for (const auto& lines : {std::span<const Line>(kCalculation), std::span<const Line>(kRated)})
                for (const Line& l : lines)
                    named = named || (l.legacy && names[i] == l.legacy) || (l.iso2003 && names[i] == l.iso2003);
            for (const char* apart : kShownApart) named = named || names[i] == apart;
            for (int k = 0; fluid_shown && k < 3; ++k) named = named || names[i] == sizing::fluids::kFluidColumns[k];
            if (!named && names[i][0] != '*') others.push_back({names[i], r[names[i]].value_or("")});
        }
        if (!others.empty()) {
            add(out, 'H', {"Other results"});
            add(out, 'C', {"l34", "l66"});
            for (const auto& row : others) add(out, 'R', row);
        }
        std::vector<std::string> lines;
        if (status.starts_with("no bore")) lines.push_back("NO BORE: " + status.substr(std::strlen("no bore: ")));
        for (const char* column : {"CHECK", "CHECK_2003"})
            for (const std::string& m : messages(r[column].value_or("")))
                lines.push_back((column[5] ? "2003: " : "1991: ") + m);
        const std::string heading = lines.empty() ? "Range check: every limit met"
                                                  : "Range check: " + std::to_string(lines.size()) + " message" +
                                                        (lines.size() == 1 ? "" : "s");
        add(out, 'X', {status.starts_with("no bore") ? "No bore. " + heading : heading});
        for (const std::string& l : lines) add(out, 'L', {l});
        if (lines.empty()) add(out, 'L', {"No message."});
    }
    const std::string file = o.batch.input == "-" ? "standard input" : o.batch.input;
    add(out, 'F', {"Input row " + std::to_string(index) + " of " + file, o.program});
}

// What the page shows that the results do not hold, from the input read beside them: each row
// sized or rated again through sizing/ as the batch answers it, its gas (GAMMAN, GDRY, GAMMA1:
// a flow's mass) and its 2003 bore's or rating's Re_D and pressure loss taken. Nothing for
// standard input or a workbook.
class Own {
public:
    explicit Own(const Options& o) : iso2003_(o.iso2003) {
        if (o.input == "-" || workbook_name(o.input)) return;
        fd_ = ::open(o.input.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return;
        reader_.emplace(fd_source(fd_, error_), parts::dialect(o));
        // A file of steam, water or liquids (FLUID_KIND) is sized otherwise: its pages show the
        // batch's results alone.
        if (!reader_->next(row_)) return;
        for (std::string_view name : row_.fields())
            if (sizing::is_named(name, sizing::fluids::kKindColumn)) return;
        columns_.emplace(row_);
    }
    ~Own() {
        if (fd_ >= 0) ::close(fd_);
    }
    Own(const Own&) = delete;
    Own& operator=(const Own&) = delete;

    // The next row's figures: the gas of its sizing or rating, and with --iso2003 the 2003 Re_D
    // and pressure loss, printed as the batch prints REDMX and PL; none where there are none.
    struct Figures {
        std::optional<sizing::units::Gas> gas;
        std::string re, pl;
    };
    Figures next(bool sized) {
        Figures out;
        if (!columns_ || !reader_->next(row_) || !sized || row_.size() != columns_->fields) return out;
        State s;
        sizing::Question q;
        const auto noop = [](textio::Text) {};
        try {
            if (sizing::read_row(columns_->cells(row_, true), parts::cell_form(*reader_), s, q)) return out;
            if (!q.rated) {
                sizing::size(s, noop);
                out.gas = sizing::units::Gas{s.GAMMAN, s.GDRY, s.GAMMA1};
                const sizing::Iso2003Sizing r = iso2003_ ? sizing::iso2003(s) : sizing::Iso2003Sizing{};
                if (r.found()) out.re = figure(r.ReD, printed::REDMX.d), out.pl = figure(r.pl, printed::PL.d);
                return out;
            }
            sizing::rate(s, q.bore, q.solved, noop);
            out.gas = sizing::units::Gas{s.GAMMAN, s.GDRY, s.GAMMA1};
            const sizing::Rating2003 r = iso2003_ ? sizing::rate_2003(s, q.bore, q.solved) : sizing::Rating2003{};
            if (r.rated()) out.re = figure(r.ReD, printed::REDMX.d), out.pl = figure(r.pl, printed::PL.d);
        } catch (const textio::ProgramEnd&) {
        }
        return out;
    }

private:
    static std::string figure(double v, int decimals) {
        return std::isfinite(v) ? textio::format_fixed(v, decimals) : std::string();
    }
    bool iso2003_ = false;
    int fd_ = -1, error_ = 0;
    std::optional<Reader> reader_;
    Row row_;
    std::optional<parts::Columns> columns_;
};

// The results' records read back: the header, then each record through `each`.
template <class Each>
bool read_results(int fd, Encoding encoding, Each each) {
    int error = 0;
    Dialect dialect;
    dialect.encoding = encoding;
    dialect.separator = 0;
    dialect.score = [](const Row& row) { return static_cast<int>(row.size()); };
    Reader reader(fd_source(fd, error), dialect);
    Row row;
    std::vector<std::string> names, cells;
    if (!reader.next(row)) return false;
    for (std::string_view f : row.fields()) names.emplace_back(f);
    while (reader.next(row)) {
        cells.clear();
        for (std::string_view f : row.fields()) cells.push_back(parts::utf8(f, reader.encoding()));
        each(names, cells);
    }
    return error == 0;
}

}  // namespace

int datasheets(const ReportOptions& options, PageSink& sink) {
    // The batch's results, in a temporary file that is removed at once (read through its descriptor).
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/orifice-datasheet.XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::fprintf(stderr, "orifice: cannot make a temporary file in %s: %s\n", dir && *dir ? dir : "/tmp",
                     std::strerror(errno));
        return 2;
    }
    Options batch = options.batch;
    batch.output = name;
    batch.formula_guard = false;
    batch.report = false;
    batch.output_format = Options::Format::csv;
    const int status = batch::run(batch, sizing::report);
    // The batch replaced the file by a rename: the results are under the name, not behind fd.
    ::close(fd);
    const int results = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ::unlink(name.c_str());
    if (status == 2 || results < 0) {
        if (results >= 0) ::close(results);
        return 2;
    }
    const Encoding encoding = options.batch.input_encoding;
    std::size_t count = 0;
    read_results(results, encoding, [&](const auto&, const auto&) { ++count; });
    ::lseek(results, 0, SEEK_SET);
    parts::Pages pages(sink);
    std::string why;
    if (!pages.open(why)) {
        ::close(results);
        std::fprintf(stderr, "orifice: %s\n", why.c_str());
        return 2;
    }
    const parts::Date date = parts::report_date(options.batch.input);
    add(pages.lines(), 'M', {"date", date.stamp});
    add(pages.lines(), 'M', {"subject", "Data sheets of " + options.batch.input});
    std::size_t index = 0;
    Own own(options.batch);
    read_results(results, encoding, [&](std::vector<std::string> names, std::vector<std::string> cells) {
        const Record results(names, cells);
        const std::string status = results["STATUS"].value_or("");
        const auto figures = own.next(status == "ok" || status.starts_with("no bore"));
        names.insert(names.end(), {"*RE_D_2003", "*PL_2003"});
        cells.insert(cells.end(), {figures.re, figures.pl});
        const Record r(names, cells);
        const std::string tag = r.condition(sizing::TAGNO);
        if (index == 0) add(pages.lines(), 'M', {"title", "Data sheets: " + tag + (count > 1 ? ", ..." : "")});
        page(pages.lines(), r, names, ++index, count, options, date, figures.gas);
        pages.flush();
    });
    ::close(results);
    if (count == 0) {  // a page all the same, which says so
        const std::string file = options.batch.input == "-" ? "standard input" : options.batch.input;
        add(pages.lines(), 'P');
        add(pages.lines(), 'T', {"Flow element data sheet: square-edged orifice plate", "page 1 of 1"});
        add(pages.lines(), 'X', {"No row"});
        add(pages.lines(), 'L', {file + " holds its header and no row."});
        add(pages.lines(), 'F', {file, options.program});
    }
    const int helper = pages.close();
    return helper != 0 ? 2 : status;
}

}  // namespace batch

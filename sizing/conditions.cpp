// The conditions of a tag: what each question accepts, and the batch form's rules for a cell.
#include "materials/materials.hpp"
#include "sizing/pipes.hpp"
#include "sizing/sizing.hpp"
#include "sizing/fluids.hpp"
#include "sizing/units.hpp"
#include "sizing/vocabulary.hpp"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <limits>
#include "textio/console.hpp"
#include "textio/fields.hpp"

namespace sizing {

namespace {

// The temperature and the pressure take any value.
bool any_value(float) { return true; }

constexpr const char* kNotPositive = "not greater than 0";
constexpr const char* kNoMaterial = "not a material 1 to 9";
// Of a rule's two functions, the first judges a code and the second a real; the other is null. A
// field must therefore be judged by the overload of accepted() that fits its kind.
constexpr Rule kPositive = {nullptr, positive, kNotPositive};
constexpr Rule kAnyValue = {nullptr, any_value, ""};
constexpr Rule kMaterial = {materials::valid, nullptr, kNoMaterial};

using C = orifice::Conditions;
using Kind = orifice::Condition::Kind;

// The coded conditions are members of different types. Naming the member as a template argument
// gives each one a plain function of the same signature, so that one row type can point to any of
// them; set_code casts the int back to the member's own type.
template <auto member>
int code_of(const C& c) { return static_cast<int>(c.*member); }
template <auto member>
void set_code(C& c, int v) { c.*member = static_cast<std::remove_cvref_t<decltype(c.*member)>>(v); }

// A text row has a rule without functions, so accepted() must not be called for it: read_text
// makes the checks of a text itself.
constexpr ConditionRow text(Field f, const char* column, const char* name, textio::Text20 State::*m,
                            std::string C::*member, const char* what) {
    return {{name, column, Kind::text, true, "", what, member, nullptr, nullptr, nullptr, nullptr, 0, false},
            f, m, nullptr, nullptr, {nullptr, nullptr, ""}, false, std::nullopt, nullptr};
}
// N is deduced from the array of names, so the count stored in the row follows the array when a
// name is added.
template <auto member, std::size_t N>
constexpr ConditionRow code(Field f, const char* column, const char* name, bool optional, std::int32_t State::*m,
                            Rule rule, const orifice::CodeName (&names)[N], const char* what) {
    return {{name, column, Kind::code, optional, "", what, nullptr, nullptr, code_of<member>, set_code<member>, names,
             static_cast<int>(N), false},
            f, nullptr, m, nullptr, rule, false, std::nullopt, nullptr};
}
// A real; one given in units has the quantity of its units and its legacy unit.
struct InUnits {
    std::optional<units::Quantity> quantity;
    // The legacy unit is held as the address of a function, which a constant table can store
    // without calling it.
    const units::Unit& (*legacy)();
};
constexpr InUnits kNoUnits{std::nullopt, nullptr};
// wet_only fills three places: the word's optional flag, the word's last flag, and the row's own
// flag, which asked() and read_conditions go by.
constexpr ConditionRow real(Field f, const char* column, const char* name, float State::*m, double C::*member,
                            Rule rule, InUnits in, const char* unit, const char* what, bool wet_only = false) {
    return {{name, column, Kind::real, wet_only, unit, what, nullptr, member, nullptr, nullptr, nullptr, 0, wet_only},
            f, nullptr, nullptr, m, rule, wet_only, in.quantity, in.legacy};
}
using Q = units::Quantity;

constexpr orifice::CodeName kGases[] = {{"dry", 1}, {"wet", 2}};
constexpr orifice::CodeName kTaps[] = {{"corner", 1}, {"d_and_d2", 2}, {"flange", 3}, {"vena_contracta", 4}};
constexpr orifice::CodeName kPressureUnits[] = {{"Kg/cm2", 1}, {"mmH2O", 2}};
constexpr orifice::CodeName kMaterials[] = {{"SS41P", 1}, {"SCPH2", 2}, {"FC20", 3},   {"SUS410", 4}, {"SUS310", 5},
                                            {"SUS304", 6}, {"SUS316", 7}, {"HC", 8}, {"TITAN", 9}};

}  // namespace

// In the order of the questions; a row's column is its field's name.
namespace {
// The order matters beyond the questions. read_conditions walks the rows from the top, so IGAS
// must stand before PHAI, whose reading depends on it, and IPUNIT before P1. The names in quotes
// are the batch's column headings.
constexpr std::array<ConditionRow, kFields> kTable = {{
    text(TAGNO, "TAGNO", "tag_no", &State::TAGNO, &C::tag_no, "TAG number"),
    text(SEIBAN, "SEIBAN", "seiban", &State::SEIBAN, &C::seiban, "manufacturing number"),
    text(FLUID, "FLUID", "fluid", &State::FLUID, &C::fluid, "fluid name"),
    code<&C::gas>(IGAS, "IGAS", "gas", true, &State::IGAS, {Gas::valid, nullptr, "not 1 (dry) or 2 (wet)"}, kGases,
                  "dry or wet gas"),
    code<&C::tap>(ITAP, "ITAP", "tap", false, &State::ITAP, {Tap::valid, nullptr, "not a tap type 1 to 4"}, kTaps,
                  "tap type"),
    real(QMAX, "QMAX", "qmax", &State::QMAX, &C::qmax, kPositive, {Q::flow, units::normal_flow},
         "Nm3/h", "maximum flow of the dry gas"),
    real(QAV, "QAV", "qav", &State::QAV, &C::qav, kPositive, {Q::flow, units::normal_flow}, "Nm3/h", "average flow"),
    real(GAMMAN, "GAMMAN", "normal_density", &State::GAMMAN, &C::normal_density, kPositive,
         {Q::density, units::normal_density}, "Kg/Nm3", "density at 0 deg C and 1 atm"),
    real(PHAI, "PHAI", "humidity", &State::PHAI, &C::humidity, {nullptr, humidity, "negative"}, kNoUnits, "%",
         "relative humidity", true),
    real(T1, "T1", "temperature", &State::T1, &C::temperature, kAnyValue, {Q::temperature, units::celsius},
         "deg C", "temperature"),
    code<&C::pressure_unit>(IPUNIT, "IPUNIT", "pressure_unit", false, &State::IPUNIT,
                            {PressureUnit::valid, nullptr, "not 1 (Kg/cm2 G) or 2 (mmH2O)"}, kPressureUnits,
                            "unit of the gauge pressure"),
    real(P1, "P1", "pressure", &State::P1, &C::pressure, kAnyValue, {Q::pressure, units::kg_cm2_gauge},
         "", "gauge pressure in pressure_unit"),
    real(K, "K", "compressibility", &State::K, &C::compressibility, kPositive, kNoUnits,
         "", "compressibility factor"),
    real(IITA, "IITA", "viscosity", &State::IITA, &C::viscosity, kPositive, {Q::viscosity, units::centipoise},
         "cP", "viscosity"),
    real(KAPPA, "KAPPA", "kappa", &State::KAPPA, &C::kappa, kPositive, kNoUnits, "", "ratio of specific heats"),
    code<&C::pipe_material>(IMATP, "IMATP", "pipe_material", false, &State::IMATP, kMaterial, kMaterials,
                            "pipe material"),
    real(D20, "D20", "pipe_bore", &State::D20, &C::pipe_bore, kPositive, {Q::length, units::millimetre},
         "mm", "pipe bore at 20 deg C"),
    code<&C::plate_material>(IMATO, "IMATO", "plate_material", false, &State::IMATO, kMaterial, kMaterials,
                             "plate material"),
    real(DP, "DP", "differential_pressure", &State::DP, &C::differential_pressure, kPositive,
         {Q::differential, units::mmH2O}, "mmH2O", "differential pressure at maximum flow"),
}};
}  // namespace
// constinit makes the compiler refuse a table that would need code at start-up, so static objects
// in other sources can use it whatever order they are initialised in.
constinit const std::array<ConditionRow, kFields> kConditions = kTable;

// The batch's column names, from the table.
constexpr std::array<const char*, kFields> kColumnNames = [] {
    std::array<const char*, kFields> names{};
    for (int f = 0; f < kFields; ++f) names[f] = kTable[f].word.column;
    return names;
}();
constinit const std::array<const char*, kFields> kFieldNames = kColumnNames;
constinit const std::array<const char*, 4> kInstrumentColumns = [] {
    std::array<const char*, 4> columns{};
    for (std::size_t k = 0; k < columns.size(); ++k) columns[k] = kInstrumentRows[k].word.column;
    return columns;
}();
// accepted(), refusal(), asked() and the column names index the table by the field's number. Two
// rows swapped would give a field its neighbour's rule, so this stops the build instead.
static_assert([] {
    for (int f = 0; f < kFields; ++f)
        if (kTable[f].field != f) return false;
    return true;
}(), "each row in the place of its field");

namespace {

// A cell without the blanks and tabs around it.
std::string_view trimmed(std::string_view f) {
    // Only the space and the tab count as blank. The result is a view into the caller's bytes,
    // which must outlive it, and a cell of nothing but blanks becomes empty.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!f.empty() && blank(f.front())) f.remove_prefix(1);
    while (!f.empty() && blank(f.back())) f.remove_suffix(1);
    return f;
}

}  // namespace

// Only the given text is trimmed, and case is ignored: " tagno " is TAGNO. The sizes are compared
// first because a view need not end in a null, and because strncasecmp over the name's length
// alone would also accept a longer text that begins with it.
bool is_named(std::string_view given, std::string_view name) {
    given = trimmed(given);
    return given.size() == name.size() && strncasecmp(given.data(), name.data(), name.size()) == 0;
}

std::optional<Field> field_named(std::string_view name) {
    for (int f = 0; f < kFields; ++f)
        if (is_named(name, kFieldNames[f])) return Field(f);
    return std::nullopt;
}

bool accepted(Field f, std::int32_t code) { return kTable[f].rule.code(code); }
bool accepted(Field f, float real) { return kTable[f].rule.real(real); }
const char* refusal(Field f) { return kTable[f].rule.refused; }
// For a wet_only row the answer depends on s.IGAS, so the gas must have been read into s before
// this is called.
bool asked(Field f, const State& s) { return !kTable[f].wet_only || s.IGAS == Gas::wet; }

// A spreadsheet that separates by semicolons (or tabs) writes a decimal comma: there a number
// with one comma and no point is read with the comma as its point, 1,293 as 1.293.
bool decimal_comma(std::string_view f, char separator) {
    // With ';' as separator, "1,293" passes; "1,234,567" with two commas and "1,234.5" with a
    // point do not. Where the comma is the separator no cell passes.
    return separator != ',' && std::count(f.begin(), f.end(), ',') == 1 && f.find('.') == std::string_view::npos;
}

// Returns null when the text is taken, otherwise the reason. The bytes are checked in their own
// encoding before any conversion, and text is written only after the last check, so a refused cell
// leaves it as it was.
const char* read_text(std::string_view f, TextForm form, textio::Text20& text) {
    std::string cp932;
    if (form == TextForm::cp932) {
        if (!textio::valid_cp932(f)) return "not valid CP932";
        cp932 = f;
    } else if (!textio::valid_utf8(f)) {
        return "not valid UTF-8";
    } else if (!textio::utf8_to_cp932(f, cp932)) {
        return "has a character with no CP932 form";
    }
    // The limit counts CP932 bytes, not characters or UTF-8 bytes: ten kanji are 30 bytes in UTF-8
    // but 20 in CP932, and fit.
    if (cp932.size() > text.size()) return "longer than 20 bytes";
    text = textio::take_a20(cp932);
    return nullptr;
}

namespace {

// A number cell typed with full-width digits or a full-width point (０-９, ．), which F10.0 does not
// read, found in the cell's encoding: UTF-8 EF BC 90-99 and EF BC 8E, CP932 82 4F-58 and 81 44.
bool full_width_number(std::string_view f, TextForm form) {
    if (form == TextForm::utf8) {
        // Each hit moves the search on by the two bytes matched. If the cell ends right after
        // them, the third byte is taken as 0, which matches nothing.
        for (std::size_t at = 0; (at = f.find("\xEF\xBC", at)) != std::string_view::npos; at += 2) {
            const unsigned char c = at + 2 < f.size() ? f[at + 2] : 0;
            if ((c >= 0x90 && c <= 0x99) || c == 0x8E) return true;
        }
        return false;
    }
    // The bytes are walked character by character, because a trail byte can have the value of a
    // lead byte or of an ASCII character. The ++i consumes the trail, so it is not taken for the
    // start of the next character. For example 82 50 is the full-width 1.
    for (std::size_t i = 0; i < f.size(); ++i) {
        const auto lead = static_cast<unsigned char>(f[i]);
        if (!textio::cp932::lead_byte(lead) || i + 1 == f.size()) continue;
        const auto trail = static_cast<unsigned char>(f[++i]);
        if ((lead == 0x82 && trail >= 0x4F && trail <= 0x58) || (lead == 0x81 && trail == 0x44)) return true;
    }
    return false;
}

constexpr const char* kFullWidth = "not a number (full-width characters)";

// The cell with its decimal comma made a point.
std::string_view decimal_point(std::string_view f, char separator, std::string& copy) {
    // The result views either f or copy, so the caller must keep copy alive, and unchanged, as
    // long as it uses the result.
    if (!decimal_comma(f, separator)) return f;
    copy = f;
    copy[copy.find(',')] = '.';
    return copy;
}

}  // namespace

const char* read_code(Field f, std::string_view cell, std::int32_t& code, const CellForm& form) {
    cell = trimmed(cell);
    if (cell.empty()) return "empty";
    // This must come before the length: one full-width digit is three bytes in UTF-8 and would
    // otherwise be refused as longer than 2 characters, which hides the real cause.
    if (full_width_number(cell, form.text)) return kFullWidth;
    if (cell.size() > 2) return "longer than 2 characters";
    if (textio::parse_integer(cell, 2, code) != textio::Conv::ok) return "not an integer";
    // The code has been stored by now, so after a refusal by the rule the caller's variable holds
    // the refused number.
    return accepted(f, code) ? nullptr : refusal(f);
}

namespace {

const char* read_decimal(const Rule& rule, std::string_view decimal, float& real) {
    const textio::Conv conv = textio::parse_real(decimal, static_cast<int>(decimal.size()), real);
    if (conv == textio::Conv::real_overflow) return "beyond the range of a real";
    if (conv != textio::Conv::ok) return "not a number";
    // The rule judges the float that was read, not the decimal as typed, and real already holds
    // that float when the rule refuses it.
    return rule.real(real) ? nullptr : rule.refused;
}

const char* read_real(const Rule& rule, std::string_view cell, float& real, const CellForm& form) {
    const std::string_view typed = trimmed(cell);
    if (typed.empty()) return "empty";
    if (full_width_number(typed, form.text)) return kFullWidth;
    std::string copy;
    const std::string_view number = decimal_point(typed, form.separator, copy);
    // The blanks around the number are gone and do not count, but sign, point and exponent do:
    // "123456789.5" has 11 characters and is refused.
    if (number.size() > 10) return "longer than 10 characters";
    // A comma is still here when it was not taken as a decimal comma: the separator is a comma
    // itself, or the cell has two commas, or a comma and a point.
    if (number.find(',') != std::string_view::npos) return "a comma ends the number early";
    return read_decimal(rule, number, real);
}

// An uncertainty in % is 0 or more, as the humidity is.
constexpr Rule kPercent = {nullptr, humidity, "negative"};

}  // namespace

const char* read_decimal(Field f, std::string_view decimal, float& real) { return read_decimal(kTable[f].rule, decimal, real); }

// Most doubles lie far from the midpoint of two floats: then every decimal that rounds to the
// double, its shortest form among them, rounds to the float nearest the double. Only a double
// next to a midpoint, or beyond the normal floats, needs its shortest form written and read.
namespace {

const char* read_double(const Rule& rule, double v, float& real) {
    const float near = static_cast<float>(v);
    const double a = std::fabs(v);
    // Zero, the subnormal floats, the infinities and a NaN all fail this test and go by the
    // decimal below. Inside the range, near is a normal float, so the exponent arithmetic holds.
    if (a >= std::numeric_limits<float>::min() && a < std::numeric_limits<float>::max()) {
        // Half the spacing of the floats around `near`, less two spacings of the doubles there:
        // the doubles within one spacing of v then lie between the same two midpoints. A float
        // has 24 significant bits (23 stored), a double 53. Both powers of two are made from the
        // binary exponents of `near` and v directly: they stay within the normal doubles.
        constexpr int float_bits = std::numeric_limits<float>::digits;
        constexpr int double_bits = std::numeric_limits<double>::digits;
        const auto power_of_2 = [](int exponent) {
            // A double's exponent is stored with 1023 added, above 52 fraction bits. With the
            // fraction zero the value is exactly the power: exponent 0 gives 1023 shifted up by
            // 52, which is 1.0.
            return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << (double_bits - 1));
        };
        // The shift brings the exponent down to the lowest bits, and the mask drops the sign bit
        // above it, so negative values work the same way.
        const int float_exponent = static_cast<int>((std::bit_cast<std::uint32_t>(near) >> (float_bits - 1)) & 0xFF) - 127;
        const int double_exponent = static_cast<int>((std::bit_cast<std::uint64_t>(v) >> (double_bits - 1)) & 0x7FF) - 1023;
        // For v = 1.293 both exponents are 0. Floats from 1 to 2 lie 2^-23 apart, so half is
        // 2^-24; doubles there lie 2^-52 apart, so the margin is 2^-51.
        const double half = power_of_2(float_exponent - float_bits);
        const double margin = power_of_2(double_exponent - (double_bits - 2));
        // Below a power of two the floats lie twice as close as above it. Under 2 the midpoint is
        // 2^-24 away, over 2 it is 2^-23 away. Using the smaller distance on both sides costs no
        // more than an extra trip through the decimal.
        const bool power_of_two = std::bit_cast<std::uint32_t>(near) % (1u << (float_bits - 1)) == 0;
        if (std::fabs(v - near) < (power_of_two ? half / 2 : half) - margin) {
            real = near;
            return rule.real(real) ? nullptr : rule.refused;
        }
    }
    // The shortest form of a double takes at most 24 characters, as in -1.7976931348623157e+308,
    // so the buffer cannot run out and the error code needs no test.
    char decimal[32];
    const char* end = std::to_chars(decimal, decimal + sizeof decimal, v).ptr;
    return read_decimal(rule, std::string_view(decimal, static_cast<std::size_t>(end - decimal)), real);
}

}  // namespace

const char* read_double(Field f, double v, float& real) { return read_double(kTable[f].rule, v, real); }

const char* read_percent(double v, float& percent) { return read_double(kPercent, v, percent); }

// For a cell that holds a number, not typed text: the decimal comma, the full-width check and the
// 10-character limit do not apply.
const char* read_number(Field f, std::string_view decimal, float& real) {
    decimal = trimmed(decimal);
    double v = 0;
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), v);
    // from_chars takes no leading '+' and may stop before the end. Whatever it does not read in
    // full is left to read_decimal, which gives the value or the reason.
    if (error != std::errc() || end != decimal.data() + decimal.size()) return read_decimal(f, decimal, real);
    return read_double(f, v, real);
}

const char* read_real(Field f, std::string_view cell, float& real, const CellForm& form) {
    return read_real(kTable[f].rule, cell, real, form);
}

// A bore is judged by the rule of D20: it must be greater than 0.
const char* read_bore(std::string_view cell, float& bore, const CellForm& form) {
    return read_real(kTable[D20].rule, cell, bore, form);
}

const char* read_percent(std::string_view cell, float& percent, const CellForm& form) {
    return read_real(kPercent, cell, percent, form);
}

std::string ConditionRefusal::text() const { return std::string(kFieldNames[field]) + ": " + reason; }

std::optional<ConditionRefusal> read_conditions(const Cells& cells, const CellForm& form, State& s, unsigned may_be_empty,
                                       unsigned numbers) {
    return read_conditions(cells, form, s, Units{}, may_be_empty, numbers);
}

namespace {

// The cell of a real given in a unit as a double, read in full: the cell's rules of a real but
// the 10-character cut of the F10.0 field, which the legacy unit's value has and a value in
// another unit has not. A form that F10.0 reads and a double's reader does not (an exponent
// letter D) is taken as the float that F10.0 reads.
const char* read_unit_cell(std::string_view cell, const CellForm& form, bool number, double& v) {
    std::string copy;
    std::string_view decimal = trimmed(cell);
    if (decimal.empty()) return "empty";
    if (!number) {
        if (full_width_number(decimal, form.text)) return kFullWidth;
        decimal = decimal_point(decimal, form.separator, copy);
        if (decimal.find(',') != std::string_view::npos) return "a comma ends the number early";
    }
    // from_chars refuses a leading '+', so "+5" is read as "5". A '+' on its own is left in place
    // and falls through to the reader below.
    if (decimal.size() > 1 && decimal.front() == '+') decimal.remove_prefix(1);
    const auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), v);
    if (error == std::errc() && end == decimal.data() + decimal.size()) return nullptr;
    // No range is checked here, because the number is still in the cell's own unit. The field's
    // rule is applied by the caller's side, after the conversion.
    constexpr Rule kAny = {nullptr, any_value, ""};
    float as_real = 0;
    if (const char* why = read_decimal(kAny, decimal, as_real)) return why;
    v = as_real;
    return nullptr;
}

}  // namespace

const char* read_cell_in(Field f, std::string_view cell, const CellForm& form, bool number, const units::Unit& u,
                         float& real) {
    double given = 0;
    if (const char* why = read_unit_cell(cell, form, number, given)) return why;
    // The value is converted as a double and rounded to a float at the end, in read_double, so the
    // rule judges the value in the legacy unit.
    return read_double(f, units::convert(given, u, legacy_unit(f, PressureUnit::kg_cm2)), real);
}

ColumnName column_name(std::string_view column) {
    column = trimmed(column);
    const std::size_t open = column.find('[');
    // Example: "T1 [K]" has its bracket at 3 and 6 characters, so the unit is 6 - 3 - 2 = 1
    // character, K. As the last character is ']', the '[' comes before it and the length cannot
    // fall below 0. "T1 []" gives an empty unit but still true, which tells it from a plain "T1".
    if (column.empty() || column.back() != ']' || open == std::string_view::npos) return {column, {}, false};
    return {trimmed(column.substr(0, open)), trimmed(column.substr(open + 1, column.size() - open - 2)), true};
}

// An empty string means success. A field without a quantity leaves u untouched; a unit that is not
// found sets it to null.
std::string column_unit(Field f, std::string_view unit, const units::Unit*& u) {
    const auto q = quantity_of(f);
    if (!q) return "takes no unit";
    u = units::find(*q, unit);
    return u ? std::string() : units::unknown(*q);
}

std::optional<ConditionRefusal> read_conditions(const Cells& cells, const CellForm& form, State& s, const Units& units,
                                       unsigned may_be_empty, unsigned numbers) {
    std::optional<ConditionRefusal> refused;
    LaterFlows later;
    // Each reader returns false, with the refusal, when its condition is not accepted.
    const auto fail = [&](Field f, const char* reason) {
        refused = ConditionRefusal{f, reason};
        return false;
    };
    const auto cell = [&](Field f) { return cells[f].value_or(std::string_view()); };
    const auto text = [&](Field f, textio::Text20& t) {
        const char* reason = read_text(trimmed(cell(f)), form.text, t);
        return !reason || fail(f, reason);
    };
    const auto code = [&](Field f, std::int32_t& v) {
        const char* reason = read_code(f, cell(f), v, form);
        return !reason || fail(f, reason);
    };
    const auto real = [&](Field f, float& v) {
        // A condition allowed to be empty becomes 0 without meeting its rule, so 0 stands for not
        // given, even where the rule wants more than 0. Code that uses such a value must allow for
        // this.
        if ((may_be_empty & bit(f)) && trimmed(cell(f)).empty()) {
            v = 0;
            return true;
        }
        if (units.of[f]) {
            double given = 0;
            const char* reason = read_unit_cell(cell(f), form, numbers & bit(f), given);
            if (!reason) reason = read_given(f, given, units, s, v, later);
            return !reason || fail(f, reason);
        }
        const char* reason = numbers & bit(f) ? read_number(f, cell(f), v) : read_real(f, cell(f), v, form);
        return !reason || fail(f, reason);
    };
    // A unit on P1 decides IPUNIT: its column is then not read.
    const auto pressure_unit = [&] {
        if (!units.of[P1]) return code(IPUNIT, s.IPUNIT);
        s.IPUNIT = ipunit_of(*units.of[P1]);
        return true;
    };
    // All missing columns are looked for before any cell is read. PHAI waits for the second loop,
    // since the gas is not known yet. may_be_empty excuses an empty cell but not an absent column,
    // which is why read_row puts empty cells in place of absent ones.
    for (const ConditionRow& c : kTable)
        if (!cells[c.field] && !c.wet_only && !(c.field == IPUNIT && units.of[P1]))
            return ConditionRefusal{c.field, "no such column"};
    for (const ConditionRow& c : kTable) {
        if (!asked(c.field, s)) continue;
        if (c.wet_only && !cells[c.field]) return ConditionRefusal{c.field, "no such column, and the gas is wet"};
        // The row's non-null pointer tells its kind. IPUNIT must be tested before the other codes,
        // as its cell may have to be passed over.
        const bool read = c.text             ? text(c.field, s.*c.text)
                          : c.field == IPUNIT ? pressure_unit()
                          : c.code           ? code(c.field, s.*c.code)
                                             : real(c.field, s.*c.real);
        // Reading stops at the first refusal, and s keeps the conditions read up to then, so a
        // refused State is only partly filled.
        if (!read) return refused;
    }
    // read_given may leave work on the flows in later. It is finished here, when every condition
    // asked for is in s.
    return flow_step(s, units, later);
}

std::optional<CellRefusal> read_row(const RowCells& cells, const CellForm& form, State& s, Question& q) {
    return read_row(cells, form, s, q, Units{}, nullptr);
}

std::optional<CellRefusal> read_row(const RowCells& cells, const CellForm& form, State& s, Question& q,
                                    const Units& units, const units::Unit* bore_unit) {
    const auto blank = [](std::optional<std::string_view> cell) { return !cell || trimmed(*cell).empty(); };
    if (cells.bore_unread) return CellRefusal{kBoreColumn, cells.bore_unread};
    q.rated = !blank(cells.bore);
    unsigned may_be_empty = 0;
    if (q.rated) {
        const bool dp = blank(cells.conditions[DP]), qmax = blank(cells.conditions[QMAX]);
        // Equal flags mean both cells are empty or both are filled. With DP blank and QMAX given
        // the row is solved for DP; the other way round, for QMAX. QAV may be empty either way.
        if (dp == qmax) return CellRefusal{kBoreColumn, "a rated row leaves one of DP and QMAX empty"};
        q.solved = dp ? SolvedFor::dp : SolvedFor::qmax;
        may_be_empty = bit(dp ? DP : QMAX) | bit(QAV);
    }
    // The kind of fluid: a steam, water or liquid row does not read the gas's conditions (IGAS is
    // taken as dry, so PHAI is not read) and keeps its flows in their unit for the fluid's density.
    unsigned skipped = 0;
    Units read_in = units;
    if (cells.kind) {
        const auto kind = fluids::kind_named(*cells.kind);
        if (!kind) return CellRefusal{fluids::kKindColumn, fluids::unknown_kind()};
        q.fluid_kind = int(*kind);
    }
    Cells conditions = cells.conditions;
    if (q.fluid_kind != 0) {
        skipped = fluids::not_read(fluids::Kind(q.fluid_kind));
        // The flow's unit is kept in q.flow and removed from the columns, so the numbers are read
        // as they stand. The density they may need is not known until the fluid is; prepare() in
        // the fluids code multiplies by the factor of a line's flow unit and, for an actual volume
        // flow, by rho1.
        q.flow = units.of[QMAX] ? units.of[QMAX] : &sizing::units::normal_flow();
        read_in.of[QMAX] = read_in.of[QAV] = nullptr;
        for (int f = 0; f < kFields; ++f)
            if (skipped & bit(Field(f))) {
                // IGAS is a code and may not be empty, so it gets "1", dry, which also keeps PHAI
                // from being asked. The other skipped conditions get an empty cell and are read as
                // 0.
                conditions[f] = f == IGAS ? "1" : "";
                read_in.of[f] = nullptr;
            }
        may_be_empty |= (skipped & ~bit(IGAS)) | bit(QAV);
        if (!conditions[QAV]) conditions[QAV] = "";  // not given
    }
    // Tested only now that the skipped conditions are known: a cell that could not be read does
    // not refuse a row whose fluid has no use for it.
    for (int f = 0; f < kFields; ++f)
        if (cells.unread[f] && !(skipped & bit(Field(f)))) return CellRefusal{kFieldNames[f], cells.unread[f]};
    for (std::size_t k = 0; k < cells.pipe.size(); ++k)
        if (cells.pipe_unread[k]) return CellRefusal{pipes::kColumns[k], cells.pipe_unread[k]};
    // A row that names its pipe may leave D20 blank, or have no D20 column: the pipe gives it.
    const bool piped = std::any_of(cells.pipe.begin(), cells.pipe.end(), [&](const auto& c) { return !blank(c); });
    const bool d20_given = !blank(cells.conditions[D20]);
    if (piped && !d20_given) {
        // An empty cell rather than an absent one: read_conditions would refuse a missing D20
        // column even with its bit set. s.D20 is then 0 until pipes::bore below.
        conditions[D20] = std::string_view();
        may_be_empty |= bit(D20);
    }
    // The cells of skipped conditions were replaced by text, so their number bits are cleared as
    // well.
    if (const auto refused = read_conditions(conditions, form, s, read_in, may_be_empty, cells.numbers & ~skipped))
        return CellRefusal{kFieldNames[refused->field], refused->reason};
    if (q.fluid_kind == int(fluids::Kind::liquid)) {
        if (!cells.rho1) return CellRefusal{fluids::kDensityColumn, "no such column"};
        // The density of a liquid is read under the rule of GAMMAN, so it must be greater than 0.
        if (const char* why = read_real(GAMMAN, *cells.rho1, q.rho1, form)) return CellRefusal{fluids::kDensityColumn, why};
    }
    if (piped) {
        const auto cell = [&](std::size_t k) { return cells.pipe[k].value_or(std::string_view()); };
        // This has to follow read_conditions, which sets s.D20. d20_given tells whether that value
        // came from the row or is the 0 of an empty cell.
        std::string why = pipes::bore({cell(0), cell(1), cell(2)}, d20_given, s.D20, q.pipe_check);
        if (!why.empty()) return CellRefusal{pipes::kField, std::move(why)};
    }
    if (q.rated)
        if (const char* why = bore_unit          ? read_cell_in(D20, *cells.bore, form, cells.bore_number, *bore_unit, q.bore)
                              : cells.bore_number ? read_number(D20, *cells.bore, q.bore)
                                                  : read_bore(*cells.bore, q.bore, form))
            return CellRefusal{kBoreColumn, why};
    for (std::size_t k = 0; k < cells.instruments.size(); ++k) {
        // A blank or absent instrument cell leaves the value that q already holds.
        if (blank(cells.instruments[k])) continue;
        float percent = 0;
        if (const char* why = read_percent(*cells.instruments[k], percent, form))
            return CellRefusal{kInstrumentColumns[k], why};
        q.instruments.*kInstrumentRows[k].value = percent;
    }
    return std::nullopt;
}

}  // namespace sizing

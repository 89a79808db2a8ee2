#pragma once
// The sizing of one flow tag, shared by the dialogue, the batch form and the library: the
// conditions as the questions accept them, the batch form's rules for reading a condition from
// the text of a cell, the steps of a calculation in their order, the range check that the tap
// type calls for, the result lines that a tag shows, the ISO 5167-2:2003 numbers beside it, and
// the report page.
//
// A failing step throws textio::ProgramEnd with the program's report (numeric/numeric.hpp); the
// dialogue ends the program with it, the batch and the library make it the failure of the tag.
//
// The faces size through this header alone: its types are its own, formed in its .cpp files from
// those of the calculation and the check, which stay below it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/state.hpp"
#include "textio/io.hpp"

namespace sizing {

namespace units {
struct Unit;
}

// A message of the check, of ISO 2003 or of a rating, handed over as it is formed.
using Message = std::function<void(textio::Text)>;

// ---------------------------------------------------------------------------------------------
// The conditions

// The conditions, in the order of the dialogue's questions; their names are the batch form's
// column names.
enum Field { TAGNO, SEIBAN, FLUID, IGAS, ITAP, QMAX, QAV, GAMMAN, PHAI, T1, IPUNIT, P1, K, IITA,
             KAPPA, IMATP, D20, IMATO, DP, kFields };
extern const std::array<const char*, kFields> kFieldNames;

// The field that a column name names, in any letter case, without the blanks and tabs around it.
std::optional<Field> field_named(std::string_view name);
// Whether `given` is `name` by that rule: the letter case aside, the blanks and tabs around it
// ignored (a column name, a unit name).
bool is_named(std::string_view given, std::string_view name);

// What the question of a code or a real accepts, and the reason a refused value is given.
bool accepted(Field f, std::int32_t code);
bool accepted(Field f, float real);
const char* refusal(Field f);
// Whether the question of a field is asked, and its cell read, for the gas of s: PHAI for a wet
// gas only.
bool asked(Field f, const State& s);

// The batch form's rules for a cell: the reason of a refusal, or nullptr with the value read.
// A text is CP932 bytes or UTF-8 (converted), at most 20 bytes in CP932; a code at most 2
// characters, a real at most 10, with no comma, read as the F10.0 field reads it; both then by
// the rule of their question, and neither typed in full-width digits. In a file separated by
// semicolons or tabs, a number with one comma and no point has a decimal comma (1,293 is
// 1.293). Blanks and tabs around a cell are ignored; read_text takes the text as it stands.
enum class TextForm { cp932, utf8 };
struct CellForm {
    TextForm text = TextForm::utf8;
    char separator = ',';  // of the file's fields
};
// Whether a number cell of a file separated by `separator` is read with its comma as the
// decimal point.
bool decimal_comma(std::string_view cell, char separator);
const char* read_text(std::string_view cell, TextForm form, textio::Text20& text);
const char* read_code(Field f, std::string_view cell, std::int32_t& code, const CellForm& form = {});
const char* read_real(Field f, std::string_view cell, float& real, const CellForm& form = {});
// A decimal of any length, read as the F10.0 field reads its 10 characters and by the rule of
// the question: the nearest float, refused beyond the range of a real.
const char* read_decimal(Field f, std::string_view decimal, float& real);
// A double as the decimal that its shortest round-trip form writes, read by read_decimal.
const char* read_double(Field f, double v, float& real);
// A number given as a number (a workbook's number cell, a float of Python), as the decimal text
// of a double: read by read_double, with no 10-character cut.
const char* read_number(Field f, std::string_view decimal, float& real);

// The cells of one row by field; an absent one is a column that the row does not have.
using Cells = std::array<std::optional<std::string_view>, kFields>;

// A condition refused: its field and the reason, "FIELD: reason" as the batch's status says.
struct ConditionRefusal {
    Field field;
    std::string reason;
    std::string text() const;
};

// The conditions of a row into s, in the order of the questions (PHAI for a wet gas only);
// the first refusal, if any. A real field in `may_be_empty` (bits 1 << Field) whose cell is
// empty is left 0: a rated row's solved QMAX or DP, and its QAV. A real field in `numbers` was
// given as a number, its cell the decimal of a double: it is read by read_number.
std::optional<ConditionRefusal> read_conditions(const Cells& cells, const CellForm& form, State& s,
                                       unsigned may_be_empty = 0, unsigned numbers = 0);
constexpr unsigned bit(Field f) { return 1u << f; }

// The cells of a rating, which no question asks: the installed bore at 20 deg C (mm, by the
// rule of D20) and an instrument's uncertainty (%, 0 or more).
const char* read_bore(std::string_view cell, float& bore, const CellForm& form = {});
const char* read_percent(std::string_view cell, float& percent, const CellForm& form = {});
// An uncertainty given as a double, read as read_double reads a real.
const char* read_percent(double v, float& percent);

// ---------------------------------------------------------------------------------------------
// The steps

// As soon as the temperature is accepted: the vapour values at T1.
void temperature_step(State& s);
// As soon as the pressure is accepted, or its unit amended: the working pressure P.
void pressure_step(State& s);
// The calculation, from the operating density to the area expansion factors.
void calculate(State& s);
// The range-of-application check of the tap type, one message per limit not met.
void check(const State& s, const Message& message);
// The quantities that the report forms just before their lines: C, then Qcal.
void report_quantities(State& s);

// The range check at the pipe Reynolds number Re: the sizing checks at REDAV, a rating at the
// rated flow.
void check(const State& s, float Re, const Message& message);

// The whole sizing of a tag whose conditions are all in s, as the dialogue makes it: the steps
// above in their order, the check's messages handed over.
void size(State& s, const Message& message);

// Why a sized tag has no physical plate, or empty when it has one: each rule names the field and
// its value as the report prints them, "BETA 1.00101 is not below 1". The rules, in this order:
// BETA not below 1; EAB2 not below 1 (with BETA below 1); PL below 0; ALPHA or BETA printed as
// asterisks. The batch's status of such a tag is "no bore: " and the reason.
std::string no_bore(const State& s);
std::string no_bore_status(std::string_view reason);

// A message of the check or of ISO 2003 as a line of its own: without the blanks it starts with.
std::string_view message_text(const textio::Text& m);
// The two lines of an orderly stop's report, without their line ends; and the batch form's status
// of a tag that failed with it: "failed:", then each line after one blank, then "; " and the
// cause when there is one.
std::array<std::string, 2> report_lines(std::string_view report);
std::string failed_status(std::string_view report, std::string_view cause = {});
// Why the calculation of s failed, as a failing step left s: "density step: the vapour pressure
// PHAI/100 x PD 5784.52 mmH2O is not below the absolute pressure P + 10332 5000.00 mmH2O";
// empty when no step of the calculation was under way. size() and rate() give it to the
// ProgramEnd they end with.
std::string failure_cause(const State& s);

// ---------------------------------------------------------------------------------------------
// The results

// The lines of the report that depend on the tag: the vapour of a wet gas, the tap positions of
// D and D/2 and vena-contracta taps.
bool shows_vapour(const State& s);
bool shows_tap_positions(const State& s);

// The numbers of a sized tag, in the order of the batch form's columns, with their printed
// fields.
struct Quantity {
    const char* column;
    float State::*value;
    Printed field;
};
extern const std::array<Quantity, 21> kQuantities;
// False where the report has no line for the quantity.
bool shown(const State& s, const Quantity& q);
// The quantity's printed field without the blanks before it, formed in `field`.
using FieldBytes = std::array<char, 16>;  // the widest printed field, and more
std::string_view printed(const State& s, const Quantity& q, FieldBytes& field);

// Why a tag has no ISO 5167-2:2003 result, or a plate no rating, in either edition:
//   not_covered       vena-contracta taps, which ISO 5167-2:2003 does not cover;
//   bore_not_smaller  the plate bore at T1 is not smaller than the pipe bore;
//   pressure          the differential pressure (given, or needed) is at or above the absolute
//                     upstream pressure, or gives no pressure ratio below 1;
//   eps_not_positive  EPS is not positive at the differential pressure;
//   no_root           no bore or no flow answers the conditions;
//   not_finite        an input or a quantity is beyond the range of a number.
enum class NoResult { none, not_covered, bore_not_smaller, pressure, eps_not_positive, no_root, not_finite };

// The instruments' uncertainties that a user may give, % (relative, at the standard's level of
// confidence): of the pipe bore D, of the plate bore d, of the DP and of the upstream density.
struct Instruments {
    std::optional<double> D, d, dp, rho1;
};
// The 2003 uncertainty of a result, %: of C, of EPS and of the flow. Outside the limits of use
// the standard states none: stated is false and the figures are 0. `given` the instruments that
// were given, as given_names names them.
struct Uncertainty {
    bool stated = false;
    unsigned given = 0;
    double U_C = 0, U_EPS = 0, U_QM = 0;
};

// ISO 5167-2:2003 beside the legacy result, in the order of the batch form's columns. The
// numbers exist when the bore was found: the tap type is covered and a bore passes the flow;
// then so does the uncertainty, with the instruments' uncertainties given (none counting 0).
enum Iso2003Number { BETA_2003, BORE_T_2003, BORE_20_2003, C_2003, EPS_2003, DELTA_BORE_20_MM,
                     DELTA_BORE_20_PCT, kIso2003Numbers };
extern const char* const kIso2003Names[kIso2003Numbers];
extern const int kIso2003Decimals[kIso2003Numbers];
struct Iso2003Sizing {
    NoResult why = NoResult::not_covered;  // why there is no bore; none when found
    std::array<double, kIso2003Numbers> numbers{};
    unsigned unmet = 0;  // the limits of use that the bore does not meet, as the messages say them
    std::optional<Uncertainty> uncertainty;
    double ReD = 0, pl = 0;  // of the bore: Re_D at QMAX, and the pressure loss of 5.4 (mmH2O)
    bool found() const { return why == NoResult::none; }
};
Iso2003Sizing iso2003(const State& s, const Instruments& u = {});
// Why there is no 2003 bore, or the limits of use not met, one text each.
void iso2003_messages(const Iso2003Sizing& r, const Message& message);

// ---------------------------------------------------------------------------------------------
// Rating an installed plate

// The question a tag answers: the bore of a sizing, or, for a plate of a given bore, the DP at
// QMAX (and at QAV) or QMAX at DP. The names are the batch form's SOLVED.
enum class SolvedFor { bore, dp, qmax };
extern const char* const kSolvedNames[3];

// The rated quantities of a tag in the order of the batch form's columns, with the 2 decimals of
// the report's DP and QMAX; a tag fills those of its question.
enum RatedNumber { DP_RATED, DP_AV_RATED, QMAX_RATED, kRatedNumbers };
extern const char* const kRatedNames[kRatedNumbers];
inline constexpr Printed kRatedField{9, 2};
// A rated quantity as the converged solution correctly rounded to 2 decimals, whatever its size:
// no single-precision field, no asterisks.
std::string printed_rated(double v);
// A quantity at the rated point: the report's field, or, where that would be asterisks (no report
// page exists for a rated tag), the value in full with the field's decimals.
std::string printed_rated(const State& s, const Quantity& q);

// The legacy rating: the rated point's solved quantity, and with DP solved and QAV given the DP
// at QAV, which may have no answer of its own (its refusal then a CHECK message "QAV: reason").
struct LegacyRating {
    SolvedFor solved = SolvedFor::dp;
    NoResult why = NoResult::none;  // why there is no rating at the rated point
    std::array<std::optional<double>, kRatedNumbers> numbers;  // those of its question
};

// The reason of a refused rating of either edition, as the batch's status says it after
// "error: rating: "; nullptr for none.
const char* rating_refusal(NoResult why);

// Rates the plate of bore d20 `bore` for the conditions in s, whose solved QMAX or DP is 0, as
// is QAV when it is not given: the vapour and pressure steps, the density and the materials'
// coefficients as the sizing forms them, the rating, and the range check of the tap type at the
// rated point's Reynolds number. A rated tag's values go to s as floats, where the sizing holds
// its own (GAMMA1, GDRY, CTEP, CTEO, Dt, dt, d20 = bore, BETA, C, ALPHA, EPS, PL, REDMX, REDAV at
// QAV, and the solved QMAX or DP), so that they print in the sizing's fields. A failing step ends
// the program as in the sizing; a refused rating leaves s's results as they were.
LegacyRating rate(State& s, float bore, SolvedFor solved, const Message& message);
// The steps of rate() before the rating: the vapour, the pressure, GDRY, GAMMA1, CTEP, CTEO and
// the pipe bore Dt at T1 into s.
void rating_steps(State& s);

// The numbers that a rated tag shows: the sizing-only ones (EAB2, AB2, BETA2, XU, XD, QCAL, E1,
// E2) not, REDAV only with DP_AV_RATED, the vapour for a wet gas.
bool shown(const State& s, const Quantity& q, const LegacyRating& r);

// The rating of the same plate by ISO 5167-2:2003, on a state whose rating steps have run: the mass
// flow at DP or the DP at QMAX, C at the flow's own Re_D, checked against the limits of use;
// beta, the bore at T1 (mm), C, EPS and Re_D at the rated point; `value` the solved DP (mmH2O) or
// QMAX (Nm3/h), pl the pressure loss of 5.4 (mmH2O); the uncertainty with the instruments'
// uncertainties given.
struct Rating2003 {
    SolvedFor solved = SolvedFor::dp;
    NoResult why = NoResult::not_covered;  // why there is no rating; none when rated
    double beta = 0, bore_t = 0, C = 0, eps = 0, ReD = 0;
    double value = 0, pl = 0;
    unsigned unmet = 0;  // the limits of use not met at the rated point, as the messages say them
    std::optional<Uncertainty> uncertainty;
    bool rated() const { return why == NoResult::none; }
};
Rating2003 rate_2003(const State& s, float bore, SolvedFor solved, const Instruments& u = {});
// Why there is no 2003 rating, or the limits of use not met, one text each.
void rating_2003_messages(const Rating2003& r, const Message& message);

// Why an uncertainty is not stated: the limits of use not met.
void uncertainty_messages(const Uncertainty& u, const Message& message);
// The instruments given, as U_GIVEN names them: "U_D20 U_BORE U_DP U_RHO1" in that order, or
// "none" (the figure then covers C and eps alone).
std::string given_names(unsigned given);
inline constexpr int kUncertaintyDecimals = 3;

// ---------------------------------------------------------------------------------------------
// A row of the batch form, as the batch and the library's size_row read it

// The columns of a rating, which no question asks: the installed bore, and the instruments'
// uncertainties in the order of Instruments (D, d, dp, rho1).
inline constexpr const char* kBoreColumn = "BORE_INSTALLED";
extern const std::array<const char*, 4> kInstrumentColumns;  // from the table of instruments

// The cells of a row by column; an absent one is a column that the row does not have (the
// instruments' where their uncertainties are not asked for).
struct RowCells {
    Cells conditions;
    std::optional<std::string_view> bore;
    std::array<std::optional<std::string_view>, 4> instruments;
    // A workbook's cells: the conditions given as numbers (bits 1 << Field), each the decimal of
    // a double, read by read_number, and the bore so given; the reason a cell is not read at all
    // (nullptr for one that is), a condition's and the bore's.
    unsigned numbers = 0;
    bool bore_number = false;
    std::array<const char*, kFields> unread{};
    const char* bore_unread = nullptr;
    // The pipe, PIPE_STANDARD, PIPE_SIZE and PIPE_SCHEDULE (sizing/pipes.hpp), and the reason a
    // cell of it is not read.
    std::array<std::optional<std::string_view>, 3> pipe;
    std::array<const char*, 3> pipe_unread{};
    // FLUID_KIND and RHO1 (sizing/fluids.hpp): gas where the kind is blank or has no column.
    std::optional<std::string_view> kind, rho1;
};

// The question of a row, and what its rating reads besides the conditions.
struct Question {
    bool rated = false;  // BORE_INSTALLED holds a value
    SolvedFor solved = SolvedFor::bore;  // for a rated row the one of DP and QMAX left empty
    float bore = 0;
    Instruments instruments;  // the uncertainties given, in %
    std::string pipe_check;  // the first check message: the pipe's row rests on one source
    // The kind of fluid, as fluids::Kind (0 gas); of a steam, water or liquid row its flows' unit
    // (QMAX and QAV are read as given in it) and a liquid's RHO1.
    int fluid_kind = 0;
    const units::Unit* flow = nullptr;
    float rho1 = 0;
};

// A cell refused: its column and the reason, "error: COLUMN: reason" as the batch's status says.
struct CellRefusal {
    std::string column, reason;
    std::string status() const { return "error: " + column + ": " + reason; }
};

// The conditions of a row into s, then its pipe when it names one (giving D20 where D20 is blank
// or has no column), then for a rated row (a BORE_INSTALLED that is not blank) its bore and
// question, then the instruments' uncertainties given (0 or more); the first refusal.
std::optional<CellRefusal> read_row(const RowCells& cells, const CellForm& form, State& s, Question& q);

// ---------------------------------------------------------------------------------------------
// The report

// The report page of a sized tag to unit s.IOUT, ending with a new-page record. It forms the
// report-time quantities at their lines.
void report(textio::Io& io, State& s);
// The bore, diameter-ratio and Reynolds-number lines, which the check screen shows too.
void bore_lines(textio::Io& io, int unit, const State& s);
void beta_line(textio::Io& io, int unit, const State& s);
void reynolds_lines(textio::Io& io, int unit, const State& s);
// The report page as the printer gets it when it is the first page printed.
std::string report_page(State& s);
// The printer's bytes of such pages printed one after another in one run.
std::string join_pages(const std::vector<std::string>& pages);

}  // namespace sizing

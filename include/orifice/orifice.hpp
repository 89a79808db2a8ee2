#pragma once
// The orifice-bore sizing of one flow tag, ISO 5167-1:1991 and vena-contracta taps, as a C++
// library: the conditions in, the results out with the digits of the program's report.
//
// One call sizes one tag: size(conditions). It never ends the process, never writes to a stream,
// and several threads may call it at once. A real is given as a double and taken as the decimal
// that its shortest round-trip form writes (1.293 means what typing 1.293 means), rounded once to
// the program's single precision; the digits then equal the dialogue's and the batch's for the
// same decimals. Texts are UTF-8.
//
// Linked as orifice::orifice (find_package(orifice CONFIG)).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orifice {

// The codes of the conditions, with the numbers that the program's questions take.
enum class Gas { dry = 1, wet = 2 };
enum class Tap { corner = 1, d_and_d2 = 2, flange = 3, vena_contracta = 4 };
enum class PressureUnit { kg_cm2 = 1, mmH2O = 2 };  // gauge pressure in Kg/cm2 G or mmH2O G
enum class Material { SS41P = 1, SCPH2 = 2, FC20 = 3, SUS410 = 4, SUS310 = 5, SUS304 = 6,
                      SUS316 = 7, HC = 8, TITAN = 9 };

// The units of the conditions, by name in any letter case (docs/units.md lists them all); each
// defaults to the legacy unit. A value given in another unit is converted in double to the
// legacy unit, then read as a double is. An unknown name is refused: Refusal.field the unit's
// keyword ("flow_unit", "pressure_unit", "dp_unit", "temperature_unit", "viscosity_unit",
// "length_unit", "density_unit"), the rule the list of the accepted names.
struct Units {
    // QMAX and QAV (and the results QCAL, QMAX_RATED): "Nm3/h", "Sm3/h" at the base, the mass
    // flow of the gas as it flows "kg/h", "kg/s", "t/h", or "m3/h" at the flowing conditions.
    std::string flow = "Nm3/h";
    // P1: empty, the legacy's pressure_unit below; or "kg/cm2", "mmH2O", "Pa", "kPa", "MPa",
    // "bar", "psi", each with " g" (gauge, against 10332 mmH2O) or " a" (absolute), deciding it.
    std::string pressure;
    // DP (and PL, PD, DP_RATED): "mmH2O", "Pa", "kPa", "mbar", "bar", "psi", "inH2O".
    std::string differential_pressure = "mmH2O";
    std::string temperature = "degC";  // T1: "degC", "K", "degF"
    std::string viscosity = "cP";      // IITA: "cP", "mPa s", "Pa s", "uPa s"
    // D20 and a rating's bore (and the bores and tap positions of the results): "mm", "m", "in".
    std::string length = "mm";
    // GAMMAN: "kg/Nm3", "kg/Sm3" at the base, or the molar mass "kg/kmol".
    std::string density = "kg/Nm3";
    // The base of a standard volume: deg C and kPa absolute.
    double base_temperature = 15;
    double base_pressure = 101.325;
};

// The SI unit of every quantity: "kg/s" (a mass flow), "Pa a", "Pa", "K", "Pa s", "m" and
// "kg/m3" (GAMMAN: the density at 0 deg C and 10332 mmH2O in kg/m3).
Units si_units();
// The accepted names of each unit, a line each: the keyword ("flow_unit", ...) and the names.
std::string unit_names();

// A pipe named by its standard, nominal size and schedule, as `orifice --pipes` lists the tables:
// JIS G 3452 (SGP), JIS G 3454 (STPG), JIS G 3459 (SUS-TP), ASME B36.10M and B36.19M. Names are
// matched in any letter case, blanks around them ignored; a pipe that its table lacks is refused.
struct Pipe {
    std::string standard;  // "JIS G 3454", "ASME B36.10M" ...
    std::string size;      // JIS "100A"; ASME the NPS, "4", "1 1/4"
    std::string schedule;  // "40", "10S", "STD"; for SGP empty or "-"
};

// The kind of fluid (FLUID_KIND): a gas, dry or wet, sized by ISO 5167-1:1991 as the program
// sizes it; superheated steam and liquid water, whose density, viscosity and isentropic exponent
// IAPWS-IF97 and IAPWS R12-08 give at P1 and T1; a liquid of a given density (RHO1) and
// viscosity (IITA). Steam, water and a liquid are sized and rated by ISO 5167-2:2003 alone
// (Options::iso2003, Edition::iso_2003; the 1991 edition is refused, field "FLUID_KIND"); their
// qmax and qav are mass flows in kg/h; gas, normal_density, humidity, compressibility and kappa
// are not read, nor the viscosity of steam and water. Water and a liquid have eps 1.
enum class FluidKind { gas, steam, water, liquid };

// The conditions of one tag, in the order of the program's questions. A value outside what the
// question accepts is refused (Result::refusal). The names in capitals are the columns of the
// batch form and the field names of a refusal.
struct Conditions {
    std::string tag_no;   // TAGNO, UTF-8, at most 20 bytes in CP932
    std::string seiban;   // SEIBAN, manufacturing number, the same
    std::string fluid;    // FLUID, fluid name, the same
    Gas gas = Gas::dry;   // IGAS
    Tap tap = Tap::corner;  // ITAP
    double qmax = 0;      // QMAX, maximum flow of the dry gas, Nm3/h at 0 deg C and 1 atm, > 0
    double qav = 0;       // QAV, average flow, Nm3/h, > 0
    double normal_density = 0;  // GAMMAN, density at 0 deg C and 1 atm, Kg/Nm3, > 0
    double humidity = 0;  // PHAI, relative humidity, %, >= 0; read for a wet gas only
    double temperature = 0;  // T1, deg C, any value
    PressureUnit pressure_unit = PressureUnit::kg_cm2;  // IPUNIT
    double pressure = 0;  // P1, gauge pressure in pressure_unit (Kg/cm2 G or mmH2O G), any value
    double compressibility = 0;  // K, compressibility factor, > 0
    double viscosity = 0;        // IITA, cP, > 0
    double kappa = 0;            // KAPPA, ratio of specific heats, > 0
    Material pipe_material = Material::SS41P;   // IMATP
    double pipe_bore = 0;                       // D20, pipe bore at 20 deg C, mm, > 0
    Material plate_material = Material::SS41P;  // IMATO
    double differential_pressure = 0;           // DP, at maximum flow, mmH2O, > 0
    // PIPE: with a pipe_bore of 0, D20 is the table's inside diameter of the pipe; with a
    // pipe_bore, the two agree within 0.005 mm or the tag is refused (field "PIPE"). A row of the
    // tables that rests on one source is used, and the check begins with "PIPE: JIS G 3454 400A
    // Sch40 rests on one source".
    std::optional<Pipe> pipe;
    Units units;  // the units of the reals above; the comments name the legacy ones
    FluidKind fluid_kind = FluidKind::gas;  // FLUID_KIND
    double density = 0;  // RHO1, a liquid's density at flowing conditions, kg/m3, > 0
};

// The instruments' uncertainties, % (relative, at the level of confidence of ISO 5167), each
// 0 or more; one not given counts 0. The batch form's U_D20, U_BORE, U_DP and U_RHO1.
struct Instruments {
    std::optional<double> pipe_bore;              // U_D20, of the pipe bore D
    std::optional<double> bore;                   // U_BORE, of the orifice bore d
    std::optional<double> differential_pressure;  // U_DP
    std::optional<double> density;                // U_RHO1, of the upstream density
};

// What a call returns besides the results.
struct Options {
    bool report = false;   // the report page, as the dialogue prints it (Result::report_*)
    bool iso2003 = false;  // the ISO 5167-2:2003 bore beside it (Result::iso2003)
    // With iso2003 for size(), or the 2003 edition for rate(): the uncertainty of the 2003 flow,
    // with the instruments' uncertainties given.
    bool uncertainty = false;
    Instruments instruments{};
};

// The uncertainty of a 2003 result, %: U_C of C (ISO 5167-2:2003 5.3.3.1), U_EPS of eps
// (5.3.3.2), U_QM of the mass flow (ISO 5167-1:2003 clause 8) with the instruments given.
// Outside the limits of use the standard states none: stated is false, the figures 0 and their
// printed fields empty.
struct Uncertainty {
    bool stated = false;
    double u_c = 0, u_eps = 0, u_qm = 0;  // U_C_2003, U_EPS_2003, U_QM_2003
    std::array<std::string, 3> printed;   // the three with 3 decimals
    std::string given;                    // U_GIVEN: the instruments given, "U_DP" ..., or "none"
};

enum class Status {
    ok,       // sized
    refused,  // a condition is not accepted: Result::refusal
    failed,   // the calculation ended with a run-time error: Result::failure
    no_bore,  // sized, but no plate has the result (a BETA not below 1 ...): Result::no_bore; the
              // results are there as the report prints them
};

// A condition that is not accepted: the batch column that holds it and the rule it breaks,
// the texts of the batch form ("QMAX", "not greater than 0").
struct Refusal {
    std::string field;
    std::string rule;
};

// A calculation that ended as the program ends with a math-error or arithmetic-exception report.
struct Failure {
    std::string code;                 // "M6201" (math function), "M6103" (arithmetic exception) ...
    std::array<std::string, 2> lines;  // "run-time error M6201: MATH", "- sqrt: DOMAIN error"
    int exit_status = 0;              // the program's exit status after this report
    // The step that failed and the quantity that made it fail, "density step: the vapour
    // pressure PHAI/100 x PD 5784.52 mmH2O is not below the absolute pressure P + 10332 5000.00
    // mmH2O"; empty where no step of the calculation was under way.
    std::string cause;
};

// One result: its value as computed (a single-precision number widened exactly) and its field as
// the report prints it, without the blanks around it (asterisks when it does not fit). `shown` is
// false, and `printed` empty, where the report has no line: the vapour of a dry gas, the tap
// positions of corner and flange taps.
struct Value {
    double value = 0;
    std::string printed;
    bool shown = false;
    // The value in the unit of the call (Conditions::units: a length in its length unit, a
    // differential pressure in its DP unit, a flow in its flow unit); `value` where that is the
    // legacy unit or the result has no unit.
    double in_units = 0;
};

// The results, in the order of the batch form's columns.
struct Results {
    Value gamma1;   // GAMMA1, density at operating conditions, Kg/m3
    Value gammad;   // GAMMAD, saturated water-vapour density, Kg/m3 (wet gas)
    Value pd;       // PD, saturated water-vapour pressure, Kg/m2 (wet gas)
    Value eps;      // EPS, expansion factor
    Value eab2;     // EAB2, EPS x ALPHA x BETA**2
    Value ab2;      // AB2, ALPHA x BETA**2
    Value beta;     // BETA, diameter ratio
    Value beta2;    // BETA2, area ratio m
    Value c;        // C, discharge coefficient (0.6 for vena-contracta taps)
    Value alpha;    // ALPHA, flow coefficient
    Value pipe_t;   // PIPE_T, pipe bore at operating temperature, mm
    Value bore_t;   // BORE_T, orifice bore at operating temperature, mm
    Value bore_20;  // BORE_20, orifice bore at 20 deg C, mm
    Value xu;       // XU, upstream tap position, mm (D and D/2, vena-contracta taps)
    Value xd;       // XD, downstream tap position, mm (the same)
    Value pl;       // PL, pressure loss, mmH2O
    Value redmx;    // REDMX, pipe Reynolds number at maximum flow
    Value redav;    // REDAV, pipe Reynolds number at average flow
    Value qcal;     // QCAL, check flow computed back from the results, Nm3/h
    Value e1;       // E1, area expansion factor of the pipe
    Value e2;       // E2, area expansion factor of the plate
};

// The batch column of each result, in order.
struct Column {
    const char* name;  // "GAMMA1" ...
    Value Results::*value;
};
extern const std::array<Column, 21> kColumns;

// ISO 5167-2:2003 for the same conditions, at maximum flow (vena-contracta taps are not covered).
struct Iso2003 {
    bool found = false;  // a bore was found; the numbers are 0 and the printed fields empty if not
    double beta = 0;       // BETA_2003, printed with 6 decimals
    double bore_t = 0;     // BORE_T_2003, mm at operating temperature, 4 decimals
    double bore_20 = 0;    // BORE_20_2003, mm at 20 deg C, 4 decimals
    double c = 0;          // C_2003, discharge coefficient, 6 decimals
    double eps = 0;        // EPS_2003, expansibility factor, 6 decimals
    double delta_mm = 0;   // DELTA_BORE_20_MM, BORE_20_2003 less the legacy bore, mm, 4 decimals
    double delta_pct = 0;  // DELTA_BORE_20_PCT, the same in % of the legacy bore, 4 decimals
    std::array<std::string, 7> printed;  // the seven numbers above, in their order and decimals
    std::vector<std::string> messages;   // why there is no bore, or the limits of use not met
    std::optional<Uncertainty> uncertainty;  // with Options::uncertainty, when a bore was found
};

// The fluid of a steam, water or liquid tag at P1 and T1, as the sizing took it: rho1 the
// density (kg/m3; RHO1_CALC, 4 decimals), mu the viscosity (Pa s; IITA_CALC in cP, 6
// decimals), kappa the isentropic exponent w^2 rho / p (KAPPA_CALC, 4 decimals; 0 and its field
// empty for a liquid). printed: RHO1_CALC, IITA_CALC, KAPPA_CALC.
struct FluidState {
    double rho1 = 0, mu = 0, kappa = 0;
    std::array<std::string, 3> printed;
};

struct Result {
    Status status = Status::refused;
    // The batch form's STATUS of the same row: "ok", "error: FIELD: rule",
    // "failed: <the two lines of the report>" or "no bore: <reason>".
    std::string status_text;
    Refusal refusal;  // Status::refused
    Failure failure;  // Status::failed
    // Status::no_bore: why no plate has the result, the field and its value as the report prints
    // them, then the rule: "BETA 1.00101 is not below 1".
    std::string no_bore;
    Results results;  // Status::ok and Status::no_bore
    // The messages of the range-of-application check, without their leading blanks, UTF-8; the
    // batch's CHECK column joins them with " / ". The check comes before the check flow, so a
    // tag whose check flow failed has them too.
    std::vector<std::string> check;
    // With Options::report, the report page of a sized tag (ok or no_bore) as the dialogue prints it: records ended
    // by CR LF with their carriage control, the last one a new page.
    std::string report_cp932;
    std::string report_utf8;
    std::optional<Iso2003> iso2003;  // with Options::iso2003, for a sized tag (ok or no_bore)
    // A row that size_row rates (its BORE_INSTALLED cell is not blank), as the batch's rated row:
    // SOLVED ("DP" or "QMAX"; "BORE" for a row sized, ok or no_bore; empty from size()) and the rated
    // quantities of its question with 2 decimals, those of the question shown (DP_RATED,
    // DP_AV_RATED, QMAX_RATED; with Options::iso2003 DP_RATED_2003 and QMAX_RATED_2003). results
    // and check are then those of the rated point, as Rating's of the 1991 edition, and iso2003
    // holds the batch's 2003 columns of the row: the 2003 rating's beta, bore_t, bore_20, c and
    // eps (found when rated; no deltas), its messages and uncertainty.
    std::string solved;
    Value dp_rated, dp_av_rated, qmax_rated, dp_rated_2003, qmax_rated_2003;
    // A steam, water or liquid tag (ok): its fluid; results then holds the 2003 numbers, as a
    // 2003 Rating's (beta, c, eps, pipe_t, bore_t, bore_20, redmx, pl), the legacy ones not shown.
    std::optional<FluidState> fluid;
};

// Sizes one tag.
Result size(const Conditions& conditions, const Options& options = {});

// The bytes of PRN that the program writes for these report pages (Result::report_cp932, each
// as the first page of a run has it), printed in this order in one run: a later page begins one
// line end lower, after the one blank that the page before left, and the end of the run closes
// the last line. No pages: no bytes.
std::string join_pages(const std::vector<std::string>& pages);

// Sizes one row of the batch form: the cell texts by column name (the header's names, in any
// letter case; blanks around a name or a cell are ignored, other keys too), read by the batch's
// rules for a row, so that the result equals the batch's for the same row. The texts are UTF-8.
// A missing column is refused as "no such column" (PHAI only when the gas is wet). A row whose
// BORE_INSTALLED is not blank is rated as the batch rates it (Result::solved); with
// Options::uncertainty the instruments' uncertainties are the row's U_D20, U_BORE, U_DP and
// U_RHO1 cells, as the batch's with --uncertainty, and Options::instruments is not read. The
// cells PIPE_STANDARD, PIPE_SIZE and PIPE_SCHEDULE name the pipe, as Conditions::pipe does: D20
// may then be empty or missing.
Result size_row(const std::map<std::string, std::string>& cells, const Options& options = {});
// The same with some cells given as numbers (a workbook's number cells, a float of Python): a
// number is read as size() reads a double, with no 10-character cut, as the batch reads a
// workbook's number cell; a key in both maps is the number.
Result size_row(const std::map<std::string, std::string>& cells, const std::map<std::string, double>& numbers,
                const Options& options = {});

// ---------------------------------------------------------------------------------------------
// Rating an installed plate

// The quantity a rating solves for: the DP at QMAX (and at QAV), or QMAX at DP.
enum class Solve { dp, qmax };
// The edition of the rating: "1991" the legacy sizing's equations solved to convergence, with C
// (or ALPHA) at the Reynolds number of the flow rated and EPS at the DP rated; "2003" ISO
// 5167-2:2003 in SI, C at the flow's own Re_D (vena-contracta taps are not covered).
enum class Edition { legacy_1991, iso_2003 };

struct Rating {
    Status status = Status::refused;
    // The batch's STATUS of the same row: "ok", "error: FIELD: rule", "error: rating: reason"
    // (refusal.field "rating": a rating without an answer, such as a 2003 rating of
    // vena-contracta taps, "vena-contracta taps are not covered by ISO 5167-2:2003") or
    // "failed: ...".
    std::string status_text;
    Refusal refusal;  // Status::refused; a bore refused is the field "BORE_INSTALLED"
    Failure failure;  // Status::failed
    Solve solved = Solve::dp;
    Edition edition = Edition::legacy_1991;
    // The solved quantity, the batch's DP_RATED, DP_AV_RATED and QMAX_RATED (1991) or
    // DP_RATED_2003 and QMAX_RATED_2003 (2003, no DP at QAV), the converged solution correctly
    // rounded to 2 decimals whatever its size; those of the question shown, DP_AV_RATED when the
    // DP at QAV has an answer.
    Value dp_rated, dp_av_rated, qmax_rated;
    // The values at the rated point (a field that would be asterisks written in full with its
    // decimals). 1991: as the batch's rated row (gamma1, gammad, pd, eps,
    // beta, c, alpha, pipe_t, bore_t, bore_20, pl, redmx, and redav at QAV), the sizing-only ones
    // not shown. 2003: beta, c, eps (6 decimals), bore_t, bore_20 (4), redmx (Re_D) and pl (the
    // pressure loss of 5.4, mmH2O), with printf's digits.
    Results results;
    // 1991: the range check of the tap type at the rated point, then "QAV: reason" when the DP at
    // QAV has no answer; 2003: the limits of use not met.
    std::vector<std::string> check;
    std::optional<Uncertainty> uncertainty;  // 2003 with Options::uncertainty, when rated
    std::optional<FluidState> fluid;  // a steam, water or liquid tag, rated
};

// Rates the plate of bore d20 `bore` (mm at 20 deg C, read as a typed number) for the
// conditions: with Solve::dp the differential_pressure is not read, with Solve::qmax the qmax;
// a qav of 0 is not given (no DP at QAV).
Rating rate(const Conditions& conditions, double bore, Solve solve, Edition edition = Edition::legacy_1991,
            const Options& options = {});

// ---------------------------------------------------------------------------------------------
// Water and steam

// The units of a state, by name in any letter case: pressure "Pa", "kPa", "MPa", "bar", "psi",
// "kg/cm2" or "mmH2O", each with " a" (absolute) or " g" (gauge, against the legacy atmosphere of
// 10332 mmH2O = 101322.3078 Pa); temperature "K", "degC" ("deg C", "C") or "degF" ("deg F", "F").
struct SteamUnits {
    std::string pressure = "MPa a";
    std::string temperature = "K";
};

// The properties of water or steam at a pressure and a temperature, by IAPWS-IF97 (IAPWS
// R7-97(2012)) regions 1 (liquid) and 2 (vapour), and the viscosity by IAPWS R12-08 without the
// critical enhancement. A state in region 3 (near the critical point), in region 5 (above
// 1073.15 K), beyond 273.15 K to 1073.15 K and 100 MPa, or with a pressure not above 0 is
// refused, as is a unit not known: Refusal.field "pressure", "temperature", "pressure_unit",
// "temperature_unit" or "state" (region 3), and the rule.
struct SteamProperties {
    Status status = Status::refused;  // ok or refused
    Refusal refusal;
    double density = 0;         // kg/m3
    double viscosity = 0;       // Pa s
    double kappa = 0;           // the isentropic exponent of ISO 5167, w^2 rho / p
    double speed_of_sound = 0;  // w, m/s
    double enthalpy = 0;        // specific enthalpy, J/kg
    int region = 0;             // 1 or 2
    // The saturation temperature at the pressure, K; none above the critical pressure 22.064 MPa
    // and below 611.213 Pa.
    std::optional<double> t_sat;
};

SteamProperties steam_properties(double pressure, double temperature, const SteamUnits& units = {});

// Threads that run jobs side by side for one caller, as a many-tag call of the Python module on
// threads=N sizes its chunks of tags: each job runs on whichever thread is free, and the caller
// waits for each by its number, in the order it handed them over, to take the results in order.
// With no thread a job runs at once, on the caller's thread, when it is handed over. The threads
// block the asynchronous signals, so that Ctrl-C and the like reach the caller.
class Workers {
public:
    explicit Workers(unsigned threads);
    ~Workers();  // waits for the jobs handed over
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    // The job's number: 0 for the first, then one more each.
    std::uint64_t hand(std::function<void()> job);
    // Until job n has run; what it threw is thrown here.
    void wait(std::uint64_t n);

private:
    struct Threads;
    std::unique_ptr<Threads> threads_;
};

// The cores this process may run on (its affinity), at least 1.
unsigned cores();

}  // namespace orifice

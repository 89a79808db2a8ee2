/*
 * Holds the help texts of the Python module as raw string literals, which python/module.cpp hands
 * over while it binds its classes, errors and functions. Line breaks and column alignment reach
 * help() exactly as typed, and a closing parenthesis directly followed by a double quote would end
 * a literal early. The module turns off pybind11's generated signatures, so a signature line typed
 * here is what the user sees, and it has to be kept in step by hand with the keywords and defaults
 * in module.cpp. The texts of size() and rate() are only the first part of their help:
 * bind_functions() appends the library's unit names at import.
 */
#pragma once
// The texts that help() shows for the module orifice.

namespace {

// Becomes the module's __doc__ when _orifice is initialised. The list of names is plain text, not
// built from the bindings, so a renamed class or function has to be renamed here too. The last
// paragraph states a rule of precision: the shortest decimal that repr() gives is what gets
// rounded to single, so the binary double is not rounded a second time on its own terms.
constexpr const char* module_doc = R"(Orifice-plate bore sizing for a gas flow, ISO 5167-1:1991 and vena-contracta taps,
with the digits of the program's printed report.

    size(...)       sizes one tag from keywords, or many tags in one call
    size_row(row)   sizes one row of the batch form, a mapping of its column names to cells
    rate(...)       rates an installed plate: the DP at a flow, or the flow at a DP
    Result          what both return: floats, the printed fields, the check, the report
    Rating          what rate returns: the solved quantity and the values at the rated point
    Uncertainty     the uncertainty of an ISO 5167-2:2003 flow
    steam_properties(p, T)  water and steam by IAPWS-IF97 and IAPWS R12-08: a SteamProperties
    InputError      a condition that the program's question would not accept (a ValueError)
    CalculationError  a calculation that ends as the program ends with a run-time error
    NoBoreError     a sizing whose result has no plate (a CalculationError)

A float is taken as the decimal that repr() writes, rounded once to the program's single
precision as its F10.0 field rounds a typed answer: 1.293 means what typing 1.293 means.)";

// The first line with the "--" under it is CPython's form for a built-in's signature: it is split
// off into __text_signature__ and the rest becomes __doc__, so the name, the closing parenthesis
// and the blank line must stay as they are. Arguments are not parsed from it; arguments_of() looks
// the keywords up itself. The 256 quoted below is kChunk in module.cpp: 600 tags make chunks of
// 256, 256 and 88, so threads=8 is cut to 3 threads. The sentence that unit names close the text
// holds because bind_functions() appends them.
constexpr const char* size_doc = R"(size(*, tap, qmax, qav, normal_density, temperature, pressure_unit, pressure, compressibility, viscosity, kappa, pipe_material, pipe_bore, plate_material, differential_pressure, gas='dry', humidity=None, tag_no='', seiban='', fluid='', pipe=None, flow_unit=None, dp_unit=None, temperature_unit=None, viscosity_unit=None, length_unit=None, density_unit=None, units=None, base=None, report=False, iso2003=False, uncertainty=False, u_pipe_bore=None, u_bore=None, u_differential_pressure=None, u_density=None, errors='raise', threads=1)
--

Sizes the orifice bore of one tag, or of many in one call, and returns a Result (a list of
Results for many).

The conditions, each with the batch column that holds it (the field an InputError names):
    tap                    ITAP   "corner" 1, "d_and_d2" 2 (D and D/2 taps), "flange" 3,
                                  "vena_contracta" 4
    qmax                   QMAX   maximum flow of the dry gas, Nm3/h at 0 deg C and 1 atm, > 0
    qav                    QAV    average flow, Nm3/h at 0 deg C and 1 atm, > 0 (may exceed qmax)
    normal_density         GAMMAN density at 0 deg C and 1 atm, Kg/Nm3, > 0
    temperature            T1     deg C, any value
    pressure_unit          IPUNIT "Kg/cm2" 1 (Kg/cm2 gauge) or "mmH2O" 2 (mmH2O gauge), or a
                                  unit of P1 that decides it: "bar g", "kPa a" (see Units)
    pressure               P1     gauge pressure in pressure_unit, any value
    compressibility        K      compressibility factor, > 0
    viscosity              IITA   cP, > 0
    kappa                  KAPPA  ratio of specific heats, > 0
    pipe_material          IMATP  "SS41P" 1, "SCPH2" 2, "FC20" 3, "SUS410" 4, "SUS310" 5,
                                  "SUS304" 6, "SUS316" 7, "HC" 8, "TITAN" 9
    pipe_bore              D20    pipe bore at 20 deg C, mm, > 0; not needed with pipe
    plate_material         IMATO  as pipe_material
    differential_pressure  DP     at maximum flow, mmH2O, > 0
    gas                    IGAS   "dry" 1 (the default) or "wet" 2
    humidity               PHAI   relative humidity, %, >= 0; needed for a wet gas, unused for a dry one
    tag_no, seiban, fluid  TAGNO, SEIBAN, FLUID: TAG number, manufacturing number, fluid name;
                                  str, at most 20 bytes in code page 932 (a Japanese character
                                  takes two), empty by default
    pipe                   PIPE   the pipe whose table gives pipe_bore, a tuple (standard, size,
                                  schedule) of str: ("JIS G 3454", "100A", "40"), ("ASME
                                  B36.10M", "4", "40"), ("JIS G 3452", "100A") for SGP; with
                                  pipe_bore too the two agree within 0.005 mm; orifice --pipes
                                  lists the tables (a list of tuples: one pipe a tag)
Names of codes are taken in any letter case. A number is a float or an int (numpy's too).

Units: each real above is in its legacy unit unless a keyword names another, by name in any
letter case; the value is converted in double to the legacy unit, then read as a float is. The
Result's floats are then in the same units (the bores and pipe in length_unit, PL and PD in
dp_unit, QCAL in flow_unit), its printed fields the report's digits always.
    flow_unit        qmax, qav: mass flows of the gas as it flows (kg/h, kg/s, t/h), Sm3/h at
                     the base, or m3/h at the flowing conditions
    dp_unit          differential_pressure
    temperature_unit temperature
    viscosity_unit   viscosity
    length_unit      pipe_bore (and the bore of rate())
    density_unit     normal_density: kg/Sm3 at the base, or the molar mass kg/kmol
    units            "SI": kg/s, Pa a, Pa, K, Pa s, m, kg/m3 for all; the keywords above then
                     change theirs, and pressure_unit may be left out
    base             (deg C, kPa absolute) of Sm3/h and kg/Sm3, (15, 101.325) by default
The names of the units close this text; an unknown one raises InputError, its field the
keyword.

Options:
    report     True: Result.report holds the report page, as the dialogue prints it
    iso2003    True: Result.iso2003 holds the ISO 5167-2:2003 bore beside it
    uncertainty  True with iso2003: Result.iso2003.uncertainty holds the uncertainty of its flow,
               with the instruments' uncertainties u_pipe_bore, u_bore, u_differential_pressure
               and u_density (%, as for rate())
    errors     "raise" (the default): a refused condition raises InputError, a failed
               calculation CalculationError, a result without a plate NoBoreError; "keep": the
               Result is returned all the same, with its status and error (and the results of a
               sizing without a plate, its status "no bore: ...")

Many tags in one call: give any of the conditions as a sequence (a list, a tuple, a numpy array),
all of one length; a condition given once holds for every tag. The tags are sized in order with
the interpreter's lock released, and the list of Results keeps their order. With errors="raise"
the first tag that is not ok raises, its index in the error's attribute index. threads=N sizes
them on N threads, 256 tags at a time (0: one thread a core the process may run on), with the
same Results in the same order; Ctrl-C stops the call between two chunks of 256 tags.

size(conditions), with one dict of these keywords, is size(**conditions): multiprocessing's
Pool.map(orifice.size, dicts) sizes each dict in its own process; the Results pickle.)";

// The three defaults repeat those of the py::arg list in bind_functions(). How a cell is read
// depends on its Python type: cells_of() puts a float such as 1.293 among the numbers, while an
// int 3 becomes the text "3" and None an empty text. Keys that are not str are skipped, which
// covers the None key under which csv.DictReader keeps surplus cells. uncertainty without iso2003
// has no effect here, as size_row() combines the two. A row that is not a mapping still raises
// TypeError; the promise not to raise concerns the row's contents.
constexpr const char* size_row_doc = R"(size_row(row, *, report=False, iso2003=False, uncertainty=False)
--

Sizes one row of the batch form (orifice --batch). row is a mapping of the batch's column names
(TAGNO, SEIBAN, FLUID, IGAS, ITAP, QMAX, QAV, GAMMAN, PHAI, T1, IPUNIT, P1, K, IITA, KAPPA, IMATP,
D20, IMATO, DP, BORE_INSTALLED, and the pipe's PIPE_STANDARD, PIPE_SIZE and PIPE_SCHEDULE, which
give D20 when it is empty or missing; in any letter case) to cell texts, as csv.DictReader gives
them; other keys are ignored, None is an empty cell. A float is a number cell, as a workbook
library (openpyxl) gives one: it is read as size() reads a number, with no 10-character cut, as
the batch reads the number cell of an .xlsx input. Each text cell is read by the batch's rules,
so that the Result equals the batch's for the same row: its status is the batch's STATUS ("ok",
"error: ...", "failed: ..." or "no bore: ..."). A row whose BORE_INSTALLED is not blank is rated
as the batch rates it: Result.solved says "DP" or "QMAX", dp_rated (and the others) hold the
rated quantities, printed the rated point's fields. uncertainty=True (with iso2003) reads U_D20,
U_BORE, U_DP and U_RHO1 as the batch's --uncertainty does. A refused or failed row, or one
without a plate, does not raise: see Result.status and Result.error.)";

// The name ends in _text because module.cpp has a function result_doc() in the same unnamed
// namespace, which gives the text of a single column. The None rule is applied in def_results(): a
// value appears only if the status is ok or no bore and the value is marked as shown. Attribute
// names are the batch columns in lower case, so the column BORE_20 is read as bore_20 but keeps
// its capitals as a key of printed.
constexpr const char* result_doc_text = R"(The sizing of one tag.

The results are floats, each the single-precision number the program computes, and None where
the report has no line (the vapour of a dry gas, the tap positions of corner and flange taps)
or the tag is not sized (its status neither ok nor "no bore: ..."). printed holds the same results as the report prints them, by the batch's
column names; check, the messages of the range-of-application check.)";

// Two absences differ here: Result.iso2003 is None when there is no 2003 block at all, while a
// block with found False exists, has None for its numbers and an empty printed, and says why in
// messages.
constexpr const char* iso2003_doc = R"(The ISO 5167-2:2003 bore of the same conditions, at maximum flow: the Reader-Harris/Gallagher
discharge coefficient, the 2003 expansibility, and the flow equation solved to convergence in
double precision. Vena-contracta taps are not covered (found is False).)";

// The attributes are set on each instance by make_input_error(), not on the class. The message is
// built from them: for the fourth tag of a call it reads "qmax[3] (QMAX): not greater than 0",
// since index counts from 0, and without a keyword just "QMAX: not greater than 0". A rating given
// both or neither of its two quantities names both at once, with field "QMAX, DP" and keyword
// "qmax, differential_pressure".
constexpr const char* input_error_doc = R"(A condition that the program's question would not accept.

Attributes: field, the batch column ("QMAX"); rule, the reason ("not greater than 0"); keyword,
the keyword of size() ("qmax"), or None; index, the tag's index in a call of many, or None.)";

// Derives from ArithmeticError. The message joins the two lines and, if there is one, the cause,
// and in a call of many starts with a prefix such as "tag 2: "; the attribute lines stays without
// that prefix. In the example the absolute pressure of 5000.00 mmH2O corresponds to a gauge
// pressure P of -5332, as 10332 is added to it, and the vapour pressure 5784.52 exceeds it.
constexpr const char* calculation_error_doc = R"(A calculation that ends as the program ends with a run-time error.

Attributes: code ("M6201"); lines, the two lines of the program's report
("run-time error M6201: MATH", "- sqrt: DOMAIN error"); cause, the step that failed and the
quantity that made it fail ("density step: the vapour pressure PHAI/100 x PD 5784.52 mmH2O is not
below the absolute pressure P + 10332 5000.00 mmH2O"), the message's third line; exit_status, the
program's exit status after it; index, the tag's index in a call of many, or None.)";

// As a subclass of CalculationError this is also caught by a handler for that class, so a caller
// who wants to tell them apart must catch NoBoreError first or test for the empty code.
// bind_errors() has to create the base class before this one. For tag 2 of many the message is
// "tag 2: no bore: BETA 1.00101 is not below 1", while lines keeps the bare status.
constexpr const char* no_bore_error_doc = R"(A sizing whose result has no physical plate: BETA not below 1, EAB2 not below 1, PL below 0,
or ALPHA or BETA printed as asterisks. A CalculationError.

Attributes: reason, the rule with the field and its value as the report prints them
("BETA 1.00101 is not below 1"); lines, the batch's status ("no bore: BETA 1.00101 is not below
1") and an empty line; code empty and exit_status 0, since the program does not stop; index, the
tag's index in a call of many, or None.)";

// The choice between the two quantities is made for each plate: qmax=[100, nan] with
// differential_pressure=[nan, 2500] solves the DP for the first and the flow for the second. A
// plate with both or neither is not passed to orifice::rate(); the work step of rate() fills in
// its refusal instead. Leaving out bore, by contrast, is a TypeError before anything is rated. The
// list of unit names is appended to this text as well.
constexpr const char* rate_doc = R"(rate(*, bore, tap, qmax=None, qav=None, normal_density, temperature, pressure_unit, pressure, compressibility, viscosity, kappa, pipe_material, pipe_bore, plate_material, differential_pressure=None, gas='dry', humidity=None, tag_no='', seiban='', fluid='', pipe=None, flow_unit=None, dp_unit=None, temperature_unit=None, viscosity_unit=None, length_unit=None, density_unit=None, units=None, base=None, edition='1991', uncertainty=False, u_pipe_bore=None, u_bore=None, u_differential_pressure=None, u_density=None, errors='raise', threads=1)

Rates the installed plate of bore `bore` (mm at 20 deg C, the batch's BORE_INSTALLED) for the
conditions of size(), and returns a Rating. Give exactly one of qmax and differential_pressure,
the other left out, None or NaN (an empty cell of a DataFrame): without differential_pressure the
DP at qmax is solved (and at qav, when qav is given); without qmax the flow at
differential_pressure. Both or neither: InputError "qmax, differential_pressure: give exactly
one". As in size(), any condition and the bore may be a sequence (a list, a tuple, a numpy array)
to rate many plates in one call, the others holding for all: a list of Ratings in the same order,
rated with the interpreter's lock released; each plate gives exactly one of the two. threads=N
rates them on N threads, as size() sizes its tags.

    edition    "1991": the equations of this program's sizing, solved to convergence, with C (or
               ALPHA) at the Reynolds number of the flow rated and EPS at the DP rated;
               "2003": ISO 5167-2:2003, C at the flow's own Re_D (vena-contracta taps are not
               covered)
    uncertainty  True with "2003": Rating.uncertainty holds the uncertainty of the rated flow
    u_pipe_bore, u_bore, u_differential_pressure, u_density
               the instruments' uncertainties in % (the batch's U_D20, U_BORE, U_DP, U_RHO1),
               each 0 or more; one not given counts 0 (the same keywords go to size())
    errors     "raise" (the default): a refused condition or a rating without an answer raises
               InputError (its field "rating" for the latter), a failed calculation
               CalculationError, the first of many with its index; "keep": the Rating is
               returned all the same)";

// The names are shared with Result because def_results() binds both classes from the same table of
// columns. What was not solved reads None: when the flow was sought, solved is "QMAX" and qmax
// holds the answer.
constexpr const char* rating_doc = R"(The rating of one installed plate, as the batch form's rated row: status, the solved DP or
QMAX (dp, dp_av, qmax, and their printed fields), the values at the rated point under the names
of Result, the check there, and for the 2003 edition on request the uncertainty.)";

// There is no "--" line, so CPython keeps the first line as part of the text. Pages must be bytes:
// the str of Result.report raises TypeError, and so does the None that report_cp932 gives for a
// tag sized without report=True. The file in the example is opened in binary mode because the
// pages are code page 932 bytes that already carry their CR LF record ends.
constexpr const char* join_pages_doc = R"(join_pages(pages) -> bytes

The bytes of PRN that the program writes for these report pages (each a Result.report_cp932,
bytes), printed in this order in one run: a later page begins one line end lower than a first
page, and the run ends with a line end. open("PRN", "ab").write(orifice.join_pages(pages))
appends them as a run of the program would; no pages give b"".)";

// With k = 2 a figure is twice the standard uncertainty, so a u_qm of 0.7 % stands for a standard
// one of 0.35 %. When stated is False, printed is empty too, but given can still be read.
constexpr const char* uncertainty_doc = R"(The uncertainty of an ISO 5167-2:2003 flow, %: u_c of C (ISO 5167-2:2003 5.3.3.1), u_eps of
the expansibility (5.3.3.2) and u_qm of the mass flow (ISO 5167-1:2003 clause 8) with the
instruments' uncertainties given: each an expanded uncertainty at a level of confidence of about
95 % (coverage factor k = 2), as ISO 5167-1:2003 clause 8 states it. Outside the limits of use
the standard states none: stated is False and the figures None.)";

// pybind11 does parse these arguments, so the two default units must agree with the py::arg values
// in bind_steam(). Gauge pressures are taken against 10332 x 9.80665 = 101322.3078 Pa rather than
// the standard 101325 Pa: "1 bar g" is 201322.3078 Pa absolute. For a refused state the error's
// keyword equals its field, except for "state", which concerns pressure and temperature together
// and leaves keyword None.
constexpr const char* steam_properties_doc = R"(steam_properties(pressure, temperature, pressure_unit='MPa a', temperature_unit='K')
--

Computes the properties of water or steam at a pressure and a temperature and returns a
SteamProperties: density (kg/m3), viscosity (Pa s), kappa, speed_of_sound (m/s), enthalpy
(J/kg), region and t_sat (K).

IAPWS-IF97 (IAPWS R7-97(2012)) region 1 (liquid water) and region 2 (steam), from 273.15 K to
1073.15 K at up to 100 MPa; the viscosity by IAPWS R12-08 for industrial use (without the
critical enhancement); kappa = w^2 rho / p, the isentropic exponent that ISO 5167 uses.

    pressure_unit     "Pa", "kPa", "MPa", "bar", "psi", "kg/cm2" or "mmH2O", each with " a"
                      (absolute) or " g" (gauge, against the legacy atmosphere, 10332 mmH2O =
                      101322.3078 Pa): "MPa a" (the default), "bar g"
    temperature_unit  "K" (the default), "degC" ("deg C", "C") or "degF" ("deg F", "F")
Unit names are taken in any letter case.

Raises InputError (its field "pressure", "temperature", "state", "pressure_unit" or
"temperature_unit", and its rule) for a state in region 3 (near the critical point, field
"state"), in region 5 (above 1073.15 K), beyond the range, at an absolute pressure not above 0,
or for a unit not known (the rule lists the accepted names).)";

// kappa has no unit: a speed of sound of 500 m/s and a density of 5 kg/m3 at 1 MPa give 500^2 x 5
// / 10^6 = 1.25. A t_sat of None does not mean that the state failed: liquid at 25 MPa and 500 K
// has its other properties, but lies above the critical pressure, where there is no saturation
// line.
constexpr const char* steam_doc = R"(The properties of water or steam that orifice.steam_properties returns.

    density         kg/m3
    viscosity       Pa s (IAPWS R12-08, without the critical enhancement)
    kappa           the isentropic exponent of ISO 5167, w^2 rho / p
    speed_of_sound  m/s
    enthalpy        specific enthalpy, J/kg
    region          1 (liquid water) or 2 (steam) of IAPWS-IF97
    t_sat           the saturation temperature at the pressure, K; None above the critical
                    pressure (22.064 MPa) and below 611.213 Pa)";

}  // namespace

#pragma once
// The texts that help() shows for the module orifice.

namespace {

constexpr const char* module_doc = R"(Orifice-plate bore sizing for a gas flow, ISO 5167-1:1991 and vena-contracta taps,
with the digits of the program's printed report.

    size(...)       sizes one tag from keywords, or many tags in one call
    size_row(row)   sizes one row of the batch form, a mapping of its column names to cells
    rate(...)       rates an installed plate: the DP at a flow, or the flow at a DP
    Result          what both return: floats, the printed fields, the check, the report
    Rating          what rate returns: the solved quantity and the values at the rated point
    Uncertainty     the uncertainty of an ISO 5167-2:2003 flow
    InputError      a condition that the program's question would not accept (a ValueError)
    CalculationError  a calculation that ends as the program ends with a run-time error

A float is taken as the decimal that repr() writes, rounded once to the program's single
precision as its F10.0 field rounds a typed answer: 1.293 means what typing 1.293 means.)";

constexpr const char* size_doc = R"(size(*, tap, qmax, qav, normal_density, temperature, pressure_unit, pressure, compressibility, viscosity, kappa, pipe_material, pipe_bore, plate_material, differential_pressure, gas='dry', humidity=None, tag_no='', seiban='', fluid='', report=False, iso2003=False, uncertainty=False, u_pipe_bore=None, u_bore=None, u_differential_pressure=None, u_density=None, errors='raise')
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
    pressure_unit          IPUNIT "Kg/cm2" 1 (Kg/cm2 gauge) or "mmH2O" 2 (mmH2O gauge)
    pressure               P1     gauge pressure in pressure_unit, any value
    compressibility        K      compressibility factor, > 0
    viscosity              IITA   cP, > 0
    kappa                  KAPPA  ratio of specific heats, > 0
    pipe_material          IMATP  "SS41P" 1, "SCPH2" 2, "FC20" 3, "SUS410" 4, "SUS310" 5,
                                  "SUS304" 6, "SUS316" 7, "HC" 8, "TITAN" 9
    pipe_bore              D20    pipe bore at 20 deg C, mm, > 0
    plate_material         IMATO  as pipe_material
    differential_pressure  DP     at maximum flow, mmH2O, > 0
    gas                    IGAS   "dry" 1 (the default) or "wet" 2
    humidity               PHAI   relative humidity, %, >= 0; needed for a wet gas, unused for a dry one
    tag_no, seiban, fluid  TAGNO, SEIBAN, FLUID: TAG number, manufacturing number, fluid name;
                                  str, at most 20 bytes in code page 932 (a Japanese character
                                  takes two), empty by default
Names of codes are taken in any letter case. A number is a float or an int (numpy's too).

Options:
    report     True: Result.report holds the report page, as the dialogue prints it
    iso2003    True: Result.iso2003 holds the ISO 5167-2:2003 bore beside it
    uncertainty  True with iso2003: Result.iso2003.uncertainty holds the uncertainty of its flow,
               with the instruments' uncertainties u_pipe_bore, u_bore, u_differential_pressure
               and u_density (%, as for rate())
    errors     "raise" (the default): a refused condition raises InputError, a failed
               calculation CalculationError; "keep": the Result is returned all the same, with its
               status and error

Many tags in one call: give any of the conditions as a sequence (a list, a tuple, a numpy array),
all of one length; a condition given once holds for every tag. The tags are sized in order with
the interpreter's lock released, and the list of Results keeps their order. With errors="raise"
the first tag that is not ok raises, its index in the error's attribute index.)";

constexpr const char* size_row_doc = R"(size_row(row, *, report=False, iso2003=False)
--

Sizes one row of the batch form (orifice --batch). row is a mapping of the batch's column names
(TAGNO, SEIBAN, FLUID, IGAS, ITAP, QMAX, QAV, GAMMAN, PHAI, T1, IPUNIT, P1, K, IITA, KAPPA, IMATP,
D20, IMATO, DP; in any letter case) to cell texts, as csv.DictReader gives them; other keys are
ignored, None is an empty cell. Each cell is read by the batch's field rules, so that the Result
equals the batch's for the same row: its status is the batch's STATUS ("ok", "error: ..." or
"failed: ..."). A refused or failed row does not raise: see Result.status and Result.error.)";

constexpr const char* result_doc_text = R"(The sizing of one tag.

The results are floats, each the single-precision number the program computes, and None where
the report has no line (the vapour of a dry gas, the tap positions of corner and flange taps)
or the tag is not ok. printed holds the same results as the report prints them, by the batch's
column names; check, the messages of the range-of-application check.)";

constexpr const char* iso2003_doc = R"(The ISO 5167-2:2003 bore of the same conditions, at maximum flow: the Reader-Harris/Gallagher
discharge coefficient, the 2003 expansibility, and the flow equation solved to convergence in
double precision. Vena-contracta taps are not covered (found is False).)";

constexpr const char* input_error_doc = R"(A condition that the program's question would not accept.

Attributes: field, the batch column ("QMAX"); rule, the reason ("not greater than 0"); keyword,
the keyword of size() ("qmax"), or None; index, the tag's index in a call of many, or None.)";

constexpr const char* calculation_error_doc = R"(A calculation that ends as the program ends with a run-time error.

Attributes: code ("M6201"); lines, the two lines of the program's report
("run-time error M6201: MATH", "- sqrt: DOMAIN error"); cause, the step that failed and the
quantity that made it fail ("density step: the vapour pressure PHAI/100 x PD 5784.52 mmH2O is not
below the absolute pressure P + 10332 5000.00 mmH2O"), the message's third line; exit_status, the
program's exit status after it; index, the tag's index in a call of many, or None.)";

constexpr const char* rate_doc = R"(rate(*, bore, tap, qmax=None, qav=None, normal_density, temperature, pressure_unit, pressure, compressibility, viscosity, kappa, pipe_material, pipe_bore, plate_material, differential_pressure=None, gas='dry', humidity=None, tag_no='', seiban='', fluid='', edition='1991', uncertainty=False, u_pipe_bore=None, u_bore=None, u_differential_pressure=None, u_density=None, errors='raise')

Rates the installed plate of bore `bore` (mm at 20 deg C, the batch's BORE_INSTALLED) for the
conditions of size(), and returns a Rating. Give one of qmax and differential_pressure: without
differential_pressure the DP at qmax is solved (and at qav, when qav is given); without qmax the
flow at differential_pressure.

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
               CalculationError; "keep": the Rating is returned all the same)";

constexpr const char* rating_doc = R"(The rating of one installed plate, as the batch form's rated row: status, the solved DP or
QMAX (dp, dp_av, qmax, and their printed fields), the values at the rated point under the names
of Result, the check there, and for the 2003 edition on request the uncertainty.)";

constexpr const char* join_pages_doc = R"(join_pages(pages) -> bytes

The bytes of PRN that the program writes for these report pages (each a Result.report_cp932,
bytes), printed in this order in one run: a later page begins one line end lower than a first
page, and the run ends with a line end. open("PRN", "ab").write(orifice.join_pages(pages))
appends them as a run of the program would; no pages give b"".)";

constexpr const char* uncertainty_doc = R"(The uncertainty of an ISO 5167-2:2003 flow, %: u_c of C (ISO 5167-2:2003 5.3.3.1), u_eps of
the expansibility (5.3.3.2) and u_qm of the mass flow (ISO 5167-1:2003 clause 8) with the
instruments' uncertainties given: each an expanded uncertainty at a level of confidence of about
95 % (coverage factor k = 2), as ISO 5167-1:2003 clause 8 states it. Outside the limits of use
the standard states none: stated is False and the figures None.)";

}  // namespace

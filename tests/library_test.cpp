// The C++ library in-process: the report pages and digits of golden sessions, the refusals, the
// failures with their reports, and every field of 2,000 rows against the batch form's.
#include <orifice/orifice.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>

#include "sizing/sizing.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

using orifice::Gas;
using orifice::Material;
using orifice::PressureUnit;
using orifice::Tap;

std::string golden(const std::string& session, const char* file) {
    return test::read_file(std::string(ORIFICE_SOURCE_DIR) + "/tests/golden-sessions/" + session + "/" + file);
}

// The worked example's conditions with its flows, humidity, temperature, pressure, viscosity and
// pipe changed; identification TAG, JOB, GAS and both materials SS41P, as the golden sessions
// of the range check type them.
orifice::Conditions worked(Gas gas, Tap tap, double qmax, double qav, double humidity, double t,
                           PressureUnit unit, double p, double viscosity, double pipe, double dp = 2500) {
    orifice::Conditions c = test::worked_example_conditions(tap);
    c.tag_no = "TAG";
    c.seiban = "JOB";
    c.fluid = "GAS";
    c.gas = gas;
    c.qmax = qmax;
    c.qav = qav;
    c.humidity = humidity;
    c.temperature = t;
    c.pressure_unit = unit;
    c.pressure = p;
    c.viscosity = viscosity;
    c.pipe_bore = pipe;
    c.plate_material = Material::SS41P;
    c.differential_pressure = dp;
    return c;
}

struct Golden {
    const char* session;  // tests/golden-sessions/NNNN: one calculation, its report printed
    orifice::Conditions conditions;
};
const Golden kGolden[] = {
    {"0011", worked(Gas::wet, Tap::corner, 161.71526, 129.4146, 40, 35, PressureUnit::mmH2O, 1000, 0.018, 100)},
    {"0037", worked(Gas::dry, Tap::d_and_d2, 250, 200, 0, 20, PressureUnit::mmH2O, 1000, 0.018, 50)},
    {"0017", worked(Gas::wet, Tap::flange, 47.880707, 49.823635, 60, 20, PressureUnit::kg_cm2, 0.1, 0.018, 62.5)},
    {"0038", worked(Gas::dry, Tap::vena_contracta, 57760, 46208, 0, 20, PressureUnit::mmH2O, 1000, 0.018, 760)},
    {"0023", worked(Gas::wet, Tap::vena_contracta, 839.0003, 671.184, 30, 20, PressureUnit::mmH2O, 1000, 0.51405, 100)},
};

// Each tap type, dry and wet: the page is the session's PRN (which the end of the program closes
// with CR LF), and every printed field is the digits of that page; a field without a line there
// is not shown.
TEST(Library, TheReportPageAndEveryPrintedFieldOfAGoldenSession) {
    for (const Golden& g : kGolden) {
        SCOPED_TRACE(g.session);
        const orifice::Result r = orifice::size(g.conditions, {.report = true});
        ASSERT_EQ(r.status, orifice::Status::ok) << r.status_text;
        EXPECT_EQ(r.status_text, "ok");
        const std::string prn = golden(g.session, "prn");
        EXPECT_TRUE(test::SameBytes(r.report_cp932 + "\r\n", test::utf8(prn)));
        EXPECT_EQ(r.report_utf8 + "\r\n", test::utf8(prn));
        const auto numbers = test::report_numbers(prn);
        for (const orifice::Column& column : orifice::kColumns) {
            const orifice::Value& v = r.results.*column.value;
            const auto it = numbers.find(column.name);
            EXPECT_EQ(v.shown, it != numbers.end()) << column.name;
            EXPECT_EQ(v.printed, it != numbers.end() ? it->second : "") << column.name;
        }
    }
}

// The worked example at QMAX 20000 and DP 50 has no plate: the report prints BETA 1.00101, a bore
// of 100.101 mm in the 100 mm pipe (the batch's status of the same row, tests/batch_test.cpp).
TEST(Library, ASizingWithoutAPlateIsNoBoreWithItsFields) {
    orifice::Conditions c = test::worked_example_conditions(orifice::Tap::corner);
    c.qmax = 20000;
    c.qav = 16000;
    c.differential_pressure = 50;
    const orifice::Result r = orifice::size(c, {.report = true, .iso2003 = true});
    EXPECT_EQ(r.status, orifice::Status::no_bore);
    EXPECT_EQ(r.no_bore, "BETA 1.00101 is not below 1");
    EXPECT_EQ(r.status_text, "no bore: BETA 1.00101 is not below 1");
    EXPECT_EQ(r.results.beta.printed, "1.00101");
    EXPECT_EQ(r.results.bore_20.printed, "100.101");
    EXPECT_EQ(r.results.pl.printed, "-46.221");
    EXPECT_FALSE(r.report_cp932.empty());
    ASSERT_TRUE(r.iso2003);
    EXPECT_FALSE(r.iso2003->found);
    c.tap = orifice::Tap::d_and_d2;  // a small BETA, ALPHA in asterisks
    const orifice::Result d = orifice::size(c);
    EXPECT_EQ(d.status_text, "no bore: EAB2 25.40702 is not below 1");
    EXPECT_EQ(d.results.alpha.printed, "********");
}

// The rules of no bore in their order, each with the field as F8.5 or F9.3 prints it: 150 does
// not fit the 8 positions of F8.5 (150.00000 takes 9), 9.5 does.
TEST(Library, TheRulesOfNoBore) {
    const struct {
        float BETA, EAB2, PL, ALPHA;
        const char* reason;
    } cases[] = {
        {0.5f, 0.3f, 100, 0.6f, ""},
        {1.25f, 2, -5, 9.5f, "BETA 1.25000 is not below 1"},
        {0.5f, 1, 0, 4, "EAB2 1.00000 is not below 1"},
        {0.5f, 0.3f, -1.5f, 0.6f, "PL -1.500 is below 0"},
        {0.05f, 0.37f, 10, 150, "ALPHA ******** overflows its printed field"},
        {150, 0.37f, 10, 0.6f, "BETA ******** overflows its printed field"},
    };
    for (const auto& c : cases) {
        State s;
        s.BETA = c.BETA;
        s.EAB2 = c.EAB2;
        s.PL = c.PL;
        s.ALPHA = c.ALPHA;
        EXPECT_EQ(sizing::no_bore(s), c.reason);
    }
}

// A rated figure is its value correctly rounded to 2 decimals, whatever its size (a single-precision
// F9.2 field printed 236880.20 for 236880.161, asterisks from 1e6); a field at the rated point that
// would overflow is written in full with its decimals: PL 123456.5 (exact in binary) is 123456.500,
// beyond the 99999.999 of F9.3.
TEST(Library, RatedFiguresAndFieldsInFull) {
    EXPECT_EQ(sizing::printed_rated(236880.161), "236880.16");
    EXPECT_EQ(sizing::printed_rated(1372800.004272285), "1372800.00");
    EXPECT_EQ(sizing::printed_rated(5840.3249604), "5840.32");
    State s;
    s.PL = 123456.5f;
    s.BETA = 0.5f;
    const auto quantity = [](const char* column) {
        for (const sizing::Quantity& q : sizing::kQuantities)
            if (std::string(q.column) == column) return q;
        return sizing::kQuantities[0];
    };
    sizing::FieldBytes field;
    EXPECT_EQ(sizing::printed(s, quantity("PL"), field), "*********");
    EXPECT_EQ(sizing::printed_rated(s, quantity("PL")), "123456.500");
    EXPECT_EQ(sizing::printed_rated(s, quantity("BETA")), ".50000");
}

// The worked example, corner taps: the report prints BETA .54... and the values are the floats
// that the digits round.
TEST(Library, ValuesAreTheStoredFloats) {
    const orifice::Result r = orifice::size(kGolden[0].conditions);
    ASSERT_EQ(r.status, orifice::Status::ok);
    for (const orifice::Column& column : orifice::kColumns) {
        const orifice::Value& v = r.results.*column.value;
        EXPECT_EQ(v.value, static_cast<double>(static_cast<float>(v.value))) << column.name;
    }
    EXPECT_EQ(r.results.c.printed.substr(0, 1), ".");
}

// The batch form's cells of the worked example, corner taps, dry gas.
std::map<std::string, std::string> worked_cells() {
    return {{"TAGNO", "FT-101"}, {"SEIBAN", "J-1"}, {"FLUID", "AIR"}, {"IGAS", "1"},  {"ITAP", "1"},
            {"QMAX", "1000"},    {"QAV", "800"},    {"GAMMAN", "1.293"}, {"T1", "20"}, {"IPUNIT", "2"},
            {"P1", "1000"},      {"K", "1"},        {"IITA", "0.018"}, {"KAPPA", "1.4"}, {"IMATP", "1"},
            {"D20", "100"},      {"IMATO", "1"},    {"DP", "2500"}};
}

// Every rule of the questions and of the batch's cells, once: the field named, the batch's reason.
TEST(Library, EachRefusalNamesTheFieldAndTheRule) {
    struct Case {
        const char* field;
        const char* cell;  // nullptr: the column is missing
        const char* rule;
        bool wet = false;
    };
    const Case cases[] = {
        {"TAGNO", "\xC3", "not valid UTF-8"},
        {"SEIBAN", "\xF0\x9F\x98\x80", "has a character with no CP932 form"},  // an emoji
        {"FLUID", "ＡＢＣＤＥＦＧＨＩＪＫ", "longer than 20 bytes"},            // 22 bytes in CP932
        {"IGAS", "3", "not 1 (dry) or 2 (wet)"},
        {"ITAP", "0", "not a tap type 1 to 4"},
        {"ITAP", "1 1", "longer than 2 characters"},
        {"ITAP", "x", "not an integer"},
        {"QMAX", "0", "not greater than 0"},
        {"QAV", "", "empty"},
        {"GAMMAN", "1.293000001", "longer than 10 characters"},
        {"PHAI", "-0.1", "negative", true},
        {"PHAI", nullptr, "no such column, and the gas is wet", true},
        {"T1", "1E39", "beyond the range of a real"},
        {"IPUNIT", "3", "not 1 (Kg/cm2 G) or 2 (mmH2O)"},
        {"P1", "1,000", "a comma ends the number early"},
        {"K", "one", "not a number"},
        {"IITA", "０.018", "not a number (full-width characters)"},
        {"IMATO", "10", "not a material 1 to 9"},
        {"DP", nullptr, "no such column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + (c.cell ? c.cell : "(missing)"));
        auto cells = worked_cells();
        if (c.wet) cells["IGAS"] = "2";
        if (c.cell) cells[c.field] = c.cell;
        else cells.erase(c.field);
        const orifice::Result r = orifice::size_row(cells);
        EXPECT_EQ(r.status, orifice::Status::refused);
        EXPECT_EQ(r.refusal.field, c.field);
        EXPECT_EQ(r.refusal.rule, c.rule);
        EXPECT_EQ(r.status_text, std::string("error: ") + c.field + ": " + c.rule);
    }
    // Column names in any letter case, with blanks around them; other keys are ignored.
    auto cells = worked_cells();
    cells.erase("QMAX");
    cells[" qMax "] = "1000";
    cells["NOTE"] = "x";
    EXPECT_EQ(orifice::size_row(cells).status, orifice::Status::ok);
}

// Every condition whose question takes only a value greater than 0 (docs/dialogue.md: QMAX, QAV,
// GAMMAN, K, IITA, KAPPA, D20 and DP) refuses 0, and so does a rating the bore 0 (docs/rating.md).
TEST(Library, EachConditionGreaterThanZeroRefusesZero) {
    for (const char* field : {"QMAX", "QAV", "GAMMAN", "K", "IITA", "KAPPA", "D20", "DP"}) {
        auto cells = worked_cells();
        cells[field] = "0";
        EXPECT_EQ(orifice::size_row(cells).status_text, std::string("error: ") + field + ": not greater than 0");
    }
    const orifice::Conditions c = test::worked_example_conditions(Tap::corner);
    EXPECT_EQ(orifice::rate(c, 0, orifice::Solve::dp).status_text, "error: BORE_INSTALLED: not greater than 0");
}

// The pages of three tags joined are the program's PRN of the same tags: the batch's, which is
// one dialogue session's printing those pages; no pages, no bytes.
TEST(Library, JoinedPagesAreTheProgramsPrn) {
    const std::string header = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP";
    const std::vector<std::string> rows = {
        "FT-101,J-1,AIR," + test::worked_example_cells(),
        "FT-102,J-1,空気,2,2,500,400,1.25,60,40,1,2.5,1,0.017,1.4,6,80,6,1200",
        "FT-103,J-2,N2,1,3,2000,1500,1.2506,,-10,2,5000,1,0.0165,1.4,1,150,7,3000",
    };
    test::Spawn batch;
    batch.args = {"--batch", "-", "--report"};
    const test::Outcome o = test::run_program(header + "\n" + test::joined(rows), batch);
    ASSERT_EQ(o.status, 0) << o.err;
    std::vector<std::string> names;
    std::istringstream in(header);
    for (std::string name; std::getline(in, name, ',');) names.push_back(name);
    std::vector<std::string> pages;
    for (const std::string& row : rows) {
        std::map<std::string, std::string> cells;
        std::istringstream fields(row);
        for (std::size_t k = 0; k < names.size(); ++k) std::getline(fields, cells[names[k]], ',');
        const orifice::Result r = orifice::size_row(cells, {.report = true});
        ASSERT_EQ(r.status_text, "ok");
        pages.push_back(r.report_cp932);
    }
    EXPECT_EQ(orifice::join_pages(pages), o.prn);
    EXPECT_EQ(orifice::join_pages({}), "");
}

// In a file separated by semicolons or tabs, a number with one comma and no point has a decimal
// comma; in a comma-separated file a comma ends the number.
TEST(Library, TheDecimalCommaOfASemicolonFile) {
    float v = 0;
    EXPECT_EQ(sizing::read_real(sizing::GAMMAN, "1,293", v, {sizing::TextForm::utf8, ';'}), nullptr);
    EXPECT_EQ(v, 1.293f);
    EXPECT_STREQ(sizing::read_real(sizing::GAMMAN, "1,293", v, {sizing::TextForm::utf8, ','}),
                 "a comma ends the number early");
    EXPECT_STREQ(sizing::read_real(sizing::GAMMAN, "1,2,3", v, {sizing::TextForm::utf8, '\t'}),
                 "a comma ends the number early");
}

// A double is the decimal of its shortest form: no cut at 10 characters, never a NaN.
TEST(Library, RealsAndCodesOfTheConditions) {
    const orifice::Conditions ok = kGolden[1].conditions;
    struct Case {
        const char* what;
        void (*change)(orifice::Conditions&);
        const char* field;
        const char* rule;
    };
    const Case cases[] = {
        {"NaN", [](orifice::Conditions& c) { c.qmax = std::numeric_limits<double>::quiet_NaN(); }, "QMAX", "not a number"},
        {"infinity", [](orifice::Conditions& c) { c.qav = -std::numeric_limits<double>::infinity(); }, "QAV", "not a number"},
        {"beyond a float", [](orifice::Conditions& c) { c.temperature = 3.5e38; }, "T1", "beyond the range of a real"},
        {"minus zero", [](orifice::Conditions& c) { c.pipe_bore = -0.0; }, "D20", "not greater than 0"},
        {"a tap code", [](orifice::Conditions& c) { c.tap = static_cast<Tap>(5); }, "ITAP", "not a tap type 1 to 4"},
        {"a material code", [](orifice::Conditions& c) { c.plate_material = static_cast<Material>(0); }, "IMATO", "not a material 1 to 9"},
        {"21 bytes", [](orifice::Conditions& c) { c.fluid = "ABCDEFGHIJKLMNOPQRSTU"; }, "FLUID", "longer than 20 bytes"},
        {"no CP932 form", [](orifice::Conditions& c) { c.tag_no = "\xE2\x82\xAC"; }, "TAGNO", "has a character with no CP932 form"},  // the euro sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        orifice::Conditions changed = ok;
        c.change(changed);
        const orifice::Result r = orifice::size(changed);
        EXPECT_EQ(r.status, orifice::Status::refused);
        EXPECT_EQ(r.refusal.field, c.field);
        EXPECT_EQ(r.refusal.rule, c.rule);
    }
    // A humidity is read for a wet gas only.
    orifice::Conditions dry = ok;
    dry.humidity = -5;
    EXPECT_EQ(orifice::size(dry).results.bore_20.value, orifice::size(ok).results.bore_20.value);
    // 1 + 2^-24 lies halfway between the floats 1 and 1 + 2^-23; its shortest form
    // 1.0000000596046448 lies above the tie, so the F10.0 rounding gives 1 + 2^-23, where a cast
    // of the double would round to even, 1.
    orifice::Conditions tie = ok, above = ok;
    tie.kappa = 1 + 0x1p-24;
    above.kappa = 1 + 0x1p-23;
    EXPECT_EQ(orifice::size(tie).results.eps.value, orifice::size(above).results.eps.value);

    // An instrument's uncertainty by the rule of its batch cell, in size() and rate() alike: the
    // status in the column form of the batch.
    const struct {
        double u;
        const char* status;
    } uncertainties[] = {
        {std::numeric_limits<double>::quiet_NaN(), "error: U_BORE: not a number"},
        {std::numeric_limits<double>::infinity(), "error: U_BORE: not a number"},
        {1e300, "error: U_BORE: beyond the range of a real"},
        {-0.5, "error: U_BORE: negative"},
        {0.5, "ok"},
    };
    for (const auto& c : uncertainties) {
        SCOPED_TRACE(c.u);
        orifice::Options options{.iso2003 = true, .uncertainty = true};
        options.instruments.bore = c.u;
        const orifice::Result sized = orifice::size(ok, options);
        EXPECT_EQ(sized.status_text, c.status);
        const double bore = orifice::size(ok).results.bore_20.value;  // the plate of the sizing
        const orifice::Rating rated = orifice::rate(ok, bore, orifice::Solve::dp, orifice::Edition::iso_2003, options);
        EXPECT_EQ(rated.status_text, c.status);
        if (sized.status != orifice::Status::ok) {
            EXPECT_EQ(sized.refusal.field, "U_BORE");
        }
    }
}

// The failures of golden sessions of the worked example: the two lines of standard error and the
// exit status; nothing ends the test.
TEST(Library, AFailedCalculationCarriesTheTwoLinesOfItsReport) {
    struct Case {
        const char* session;
        orifice::Conditions conditions;
        const char* code;
        const char* cause;
    };
    // The causes by hand: P = -99.87499 Kg/cm2 x 10000, the float -998749.9375, + 10332; the DP at
    // QAV, the float 1048576.625 x the float 0.8 squared, 671089.06.
    const Case cases[] = {
        {"0203", worked(Gas::dry, Tap::corner, 1000, 800, 0, 20, PressureUnit::kg_cm2, -99.87499, 0.018, 100), "M6201",
         "density step: the absolute pressure P + 10332 -988417.94 mmH2O is not above 0"},
        {"0200", worked(Gas::dry, Tap::corner, 1000, 800, 0, 20, PressureUnit::mmH2O, 1000, 0.018, 100, 1048576.6), "M6201",
         "expansion step: the DP at QAV 671089.06 mmH2O is not below the absolute pressure P + 10332 11332.00 mmH2O"},
        {"0181", worked(Gas::dry, Tap::corner, 1000, 800, 0, -272.59644, PressureUnit::mmH2O, 1000, 0.018, 100), "M6203",
         "vapour step: the saturated vapour at T1 -272.60 deg C is beyond the range of a real"},
        {"0180", worked(Gas::dry, Tap::corner, 1000, 800, 0, -393.56335, PressureUnit::mmH2O, 1000, 0.018, 100), "M6203",
         "vapour step: the temperature T1 -393.56 deg C is not above -273.16 deg C"},
        {"0056", worked(Gas::dry, Tap::corner, 1000, 800, 0, 14424, PressureUnit::mmH2O, 1000, 0.018, 100), "M6104",
         "vapour step: the saturated vapour at T1 14424.00 deg C is beyond the range of a real"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        const orifice::Result r = orifice::size(c.conditions);
        ASSERT_EQ(r.status, orifice::Status::failed);
        const std::string err = golden(c.session, "err");
        EXPECT_EQ("\r\n" + r.failure.lines[0] + "\r\n" + r.failure.lines[1] + "\r\n", err);
        EXPECT_EQ(r.failure.code, c.code);
        EXPECT_EQ(std::to_string(r.failure.exit_status) + "\n", golden(c.session, "status"));
        EXPECT_EQ(r.failure.cause, c.cause);
        EXPECT_EQ(r.status_text, "failed: " + r.failure.lines[0] + " " + r.failure.lines[1] + "; " + c.cause);
    }
}

// The steps run in the order of the dialogue's questions, the temperature's (after T1) before
// the pressure's (after P1): at T1 -273.15 deg C the vapour pressure's exponential overflows,
// M6203, before a P1 of 1E35 Kg/cm2 G, 1E39 Kg/m2, would overflow its float (M6104). The
// dialogue ends there, after the answer to T1; the sizing and both ratings end as it does.
TEST(Library, TheTemperatureStepComesBeforeThePressureStep) {
    std::vector<std::string> answers = test::worked_example_answers({"2", "TAG", "JOB", "GAS"});
    answers[9] = "-273.15";  // T1
    answers[10] = "1";       // Kg/cm2 G
    answers[11] = "1e35";    // P1
    const test::Outcome dialogue = test::run_program(test::joined(answers));
    EXPECT_EQ(dialogue.status, 1);
    EXPECT_EQ(dialogue.err, "\r\nrun-time error M6203: MATH\r\n- exp: OVERFLOW error\r\n");

    orifice::Conditions c = test::worked_example_conditions(Tap::corner);
    c.temperature = -273.15;
    c.pressure_unit = PressureUnit::kg_cm2;
    c.pressure = 1e35;
    const orifice::Result sized = orifice::size(c);
    ASSERT_EQ(sized.status, orifice::Status::failed);
    EXPECT_EQ(sized.failure.code, "M6203");
    EXPECT_EQ("\r\n" + sized.failure.lines[0] + "\r\n" + sized.failure.lines[1] + "\r\n", dialogue.err);
    for (const orifice::Edition edition : {orifice::Edition::legacy_1991, orifice::Edition::iso_2003}) {
        const orifice::Rating rated = orifice::rate(c, 54.663, orifice::Solve::dp, edition);
        ASSERT_EQ(rated.status, orifice::Status::failed) << rated.status_text;
        EXPECT_EQ(rated.failure.code, "M6203");
    }
}

// ---------------------------------------------------------------------------------------------
// Against the batch form

// A deterministic generator of varied rows (a 64-bit linear congruential generator, the
// constants of Knuth's MMIX).
class Rows {
public:
    unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }
    // A decimal of 5 significant digits between lo and hi, spread over the decades.
    std::string between(double lo, double hi) {
        const double v = lo * std::pow(hi / lo, (next() % 1000000) / 1e6);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.5g", v);
        return buf;
    }
    template <std::size_t N>
    const char* pick(const char* const (&from)[N]) {
        return from[below(N)];
    }

private:
    std::uint64_t next() {
        x_ = x_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return x_ >> 24;
    }
    std::uint64_t x_ = 19;
};

const char* const kHeader[] = {"TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV", "GAMMAN",
                               "PHAI", "T1", "IPUNIT", "P1", "K", "IITA", "KAPPA", "IMATP", "D20",
                               "IMATO", "DP"};
constexpr std::size_t kConditions = std::size(kHeader);

// One row: the worked example's kind of conditions, varied widely; one row in eight has a value
// that makes the calculation fail or leave the range of application, one in sixteen a cell that
// is refused.
std::vector<std::string> row(Rows& g) {
    static const char* const texts[] = {"FT-101", "流量計Ａ", "ｶﾞｽ No.3", "都市ガス１３Ａ", "", "a,b \"c\""};
    static const char* const extremes[] = {"1e-38", "3e38", "-273.15", "-272.59644", "-393.56335", "14424",
                                           "1e10", "-10333", "1e20", "1e-10", "0.001", "99999"};
    static const char* const refused[] = {"0", "-1", "abc", "", "1,5", "12345678901", "1e39", "3"};
    const bool wet = g.below(2) == 1;
    const bool kg_cm2 = g.below(2) == 0;
    const std::string qmax = g.between(1, 100000);
    std::vector<std::string> r = {
        g.pick(texts), g.pick(texts), g.pick(texts), wet ? "2" : "1", std::to_string(1 + g.below(4)),
        qmax, g.between(0.1, 1.2) /* times QMAX below */, g.between(0.07, 2.5), wet ? g.between(1, 100) : "",
        g.between(1, 400), kg_cm2 ? "1" : "2", kg_cm2 ? g.between(0.01, 50) : g.between(10, 50000),
        g.between(0.8, 1.1), g.between(0.008, 0.05), g.between(1.1, 1.67), std::to_string(1 + g.below(9)),
        g.between(20, 1200), std::to_string(1 + g.below(9)), g.between(50, 20000)};
    char qav[32];
    std::snprintf(qav, sizeof qav, "%.5g", std::stod(qmax) * std::stod(r[6]));
    r[6] = qav;
    if (g.below(4) == 0) r[9] = "-" + r[9].substr(0, 4);  // below 0 deg C
    if (g.below(8) == 0) r[5 + g.below(14)] = g.pick(extremes);
    if (g.below(16) == 0) r[3 + g.below(16)] = g.pick(refused);
    return r;
}

std::string csv_field(const std::string& f) {
    if (f.find_first_of(",\"") == std::string::npos) return f;
    std::string q = "\"";
    for (char c : f) (q += c) += c == '"' ? "\"" : "";
    return q + "\"";
}

std::string joined(const std::vector<std::string>& parts) {
    std::string j;
    for (std::size_t k = 0; k < parts.size(); ++k) (j += k ? " / " : "") += parts[k];
    return j;
}

// The conditions of a row whose every number is a number and every code a whole number, as
// doubles and codes; nullopt for a row with a cell that only the cell rules refuse.
std::optional<orifice::Conditions> conditions(const std::vector<std::string>& r) {
    const auto number = [](const std::string& cell, double& v) {
        return !cell.empty() && cell.size() <= 10 && std::from_chars(cell.data(), cell.data() + cell.size(), v).ptr == cell.data() + cell.size();
    };
    double v[kConditions] = {};
    for (std::size_t k = 3; k < kConditions; ++k)
        if (!number(r[k], v[k]) && !(k == 8 && r[3] == "1")) return std::nullopt;
    orifice::Conditions c;
    c.tag_no = r[0];
    c.seiban = r[1];
    c.fluid = r[2];
    c.gas = static_cast<Gas>(v[3]);
    c.tap = static_cast<Tap>(v[4]);
    c.qmax = v[5];
    c.qav = v[6];
    c.normal_density = v[7];
    c.humidity = v[8];
    c.temperature = v[9];
    c.pressure_unit = static_cast<PressureUnit>(v[10]);
    c.pressure = v[11];
    c.compressibility = v[12];
    c.viscosity = v[13];
    c.kappa = v[14];
    c.pipe_material = static_cast<Material>(v[15]);
    c.pipe_bore = v[16];
    c.plate_material = static_cast<Material>(v[17]);
    c.differential_pressure = v[18];
    for (std::size_t k : {3, 4, 10, 15, 17})
        if (r[k].size() > 2 || v[k] != static_cast<int>(v[k])) return std::nullopt;
    return c;
}

// Every printed field, STATUS, CHECK and the ISO 5167-2:2003 columns of a result against the
// batch's output row (its conditions first).
void expect_row(const orifice::Result& r, const std::vector<std::string>& header,
                const std::vector<std::string>& out) {
    std::size_t k = kConditions;
    EXPECT_EQ(r.status_text, out[k++]);
    for (const orifice::Column& column : orifice::kColumns) {
        EXPECT_EQ(header[k], column.name);
        EXPECT_EQ((r.results.*column.value).printed, out[k++]) << column.name;
    }
    EXPECT_EQ(joined(r.check), out[k++]) << "CHECK";
    ASSERT_EQ(r.iso2003.has_value(), r.status == orifice::Status::ok || r.status == orifice::Status::no_bore);
    for (int n = 0; n < 7; ++n) EXPECT_EQ(r.iso2003 ? r.iso2003->printed[n] : "", out[k++]) << header[k - 1];
    EXPECT_EQ(r.iso2003 ? joined(r.iso2003->messages) : "not computed", out[k++]) << "CHECK_2003";
    EXPECT_EQ(k, out.size());
}

TEST(Library, TwoThousandRowsGiveTheBatchsFields) {
    Rows g;
    std::vector<std::vector<std::string>> rows;
    std::string csv;
    for (const char* name : kHeader) (csv += csv.empty() ? "" : ",") += name;
    csv += "\n";
    for (int i = 0; i < 2000; ++i) {
        rows.push_back(row(g));
        for (std::size_t k = 0; k < kConditions; ++k) (csv += k ? "," : "") += csv_field(rows.back()[k]);
        csv += "\n";
    }
    test::Spawn batch;
    batch.args = {"--batch", "-", "--iso2003"};
    const test::Outcome o = test::run_program(csv, batch);
    ASSERT_EQ(o.status, 1) << o.err;  // some rows are refused or fail
    const auto out = test::read_csv(o.out);
    ASSERT_EQ(out.size(), rows.size() + 1);
    std::map<std::string, int> statuses;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::vector<std::string>& cells = rows[i];
        SCOPED_TRACE("row " + std::to_string(i + 1) + ": " + joined(cells));
        std::map<std::string, std::string> by_name;
        for (std::size_t k = 0; k < kConditions; ++k) by_name[kHeader[k]] = cells[k];
        const orifice::Options options{.iso2003 = true};
        expect_row(orifice::size_row(by_name, options), out[0], out[i + 1]);
        if (const auto c = conditions(cells)) expect_row(orifice::size(*c, options), out[0], out[i + 1]);
        ++statuses[out[i + 1][kConditions].substr(0, out[i + 1][kConditions].find(':'))];
    }
    // The rows reach every kind of end: ok, refused and failed.
    EXPECT_GT(statuses["ok"], 0);
    EXPECT_GT(statuses["error"], 0);
    EXPECT_GT(statuses["failed"], 0);
}

}  // namespace

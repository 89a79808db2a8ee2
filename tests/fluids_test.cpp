// Steam, water and liquids by ISO 5167-2:2003: rows against python3-fluids' bore with
// python3-iapws's properties (tests/fluids_reference.py), sizing and rating round trips in each
// tap type, the pipe and plate at T1, the pressure loss of 5.4 and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <orifice/orifice.hpp>

#include "sizing/fluids.hpp"
#include "tests/support.hpp"

namespace {

namespace fl = sizing::fluids;

::testing::AssertionResult Relative(double actual, double expected, double tol) {
    if (std::fabs(actual - expected) <= tol * std::fabs(expected)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected << " (relative " << tol << ")";
}

constexpr double kG = 9.80665;  // Pa per mmH2O

// SS41P's mean linear expansion coefficient at 300 deg C, its table's row (materials_test).
constexpr double kSS41P300 = 1.299e-5;

struct Row {
    const char* name;
    fl::Line line;
    const char* taps;  // as python3-fluids names them
    double expansion;  // of the pipe and the plate (both SS41P) from 20 deg C to T1
};

// A steam line of 10 t/h at 10 kg/cm2 g and 300 deg C in 200 mm; water at 20 deg C, 36 t/h in
// 100 mm; an oil of 850 kg/m3 and 10 cP at 20 deg C, 18 t/h.
const Row kRows[] = {
    {"steam", {fl::Kind::steam, Tap::corner, 1, 1, 10000, 0, 100000, 300, 200, 2500}, "corner", 1 + 280 * kSS41P300},
    {"water", {fl::Kind::water, Tap::flange, 1, 1, 36000, 0, 20000, 20, 100, 3000}, "flange", 1},
    {"oil", {fl::Kind::liquid, Tap::d_and_d2, 1, 1, 18000, 0, 20000, 20, 100, 3000, 850, 10}, "D", 1},
};

// The rows sized against the reference evaluated by the interpreter that has fluids and iapws.
TEST(Fluids, RowsAgreeWithPythonFluidsAndIapws) {
    const std::string python = ORIFICE_FLUIDS_PYTHON;
    if (python.empty())
        GTEST_SKIP() << "no Python interpreter with fluids and iapws (Debian: apt-get install python3-fluids python3-iapws)";
    const std::string path = ::testing::TempDir() + "fluids_rows.txt";
    {
        std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path.c_str(), "w"), std::fclose);
        ASSERT_TRUE(in);
        for (const Row& r : kRows) {
            const fl::Line& l = r.line;
            std::fprintf(in.get(), "%s %s %.17g %.17g %.17g %.17g %.17g %.17g %.17g\n",
                         l.kind == fl::Kind::steam ? "steam" : l.kind == fl::Kind::water ? "water" : "liquid", r.taps,
                         l.QMAX / 3600, (l.P + 10332) * kG, l.DP * kG, l.T1 + 273.15, l.D20 * r.expansion / 1000,
                         l.RHO1, l.IITA * 1e-3);
        }
    }
    const std::string command = python + " " ORIFICE_SOURCE_DIR "/tests/fluids_reference.py < " + path;
    int status = 0;
    const std::string out = test::output_of(command, &status);
    ASSERT_EQ(status, 0) << command;
    std::istringstream lines(out);
    for (const Row& r : kRows) {
        SCOPED_TRACE(r.name);
        double beta, C, eps, rho, mu, kappa;
        ASSERT_TRUE(lines >> beta >> C >> eps >> rho >> mu >> kappa);
        const fl::Result x = fl::size(r.line);
        ASSERT_TRUE(x.ok()) << (x.refused ? x.refused->status() : "no bore");
        EXPECT_TRUE(Relative(x.fluid.rho1, rho, 1e-9));
        EXPECT_TRUE(Relative(x.fluid.mu, mu, 1e-6));
        if (r.line.kind == fl::Kind::steam) {
            EXPECT_TRUE(Relative(x.fluid.kappa, kappa, 1e-9));
        }
        // fluids' solver stops short of the last digits of beta.
        EXPECT_TRUE(Relative(x.beta, beta, 1e-7));
        EXPECT_TRUE(Relative(x.C, C, 1e-7));
        EXPECT_TRUE(Relative(x.eps, eps, 1e-9));
        const double D = r.line.D20 * r.expansion;
        EXPECT_TRUE(Relative(x.pipe_t, D, 1e-9));  // the table holds the coefficient as a float
        EXPECT_TRUE(Relative(x.bore_t, beta * D, 1e-7));
        EXPECT_TRUE(Relative(x.bore_20, beta * D / r.expansion, 1e-7));
        // ISO 5167-2:2003 5.4.1.
        const double b4 = beta * beta * beta * beta, root = std::sqrt(1 - b4 * (1 - C * C));
        EXPECT_TRUE(Relative(x.pl, (root - C * beta * beta) / (root + C * beta * beta) * r.line.DP, 1e-6));
        ASSERT_TRUE(x.uncertainty);
        EXPECT_TRUE(x.uncertainty->stated);
        // 5.3.3.2: 3.5 dp / (kappa p1) for steam, 0 where eps is 1.
        const double U_EPS = r.line.kind == fl::Kind::steam ? 3.5 * r.line.DP / (kappa * (r.line.P + 10332)) : 0;
        EXPECT_NEAR(x.uncertainty->U_EPS, U_EPS, 1e-9);
    }
}

// Size, then rate the bore at 20 deg C back: the DP at QMAX and QMAX at DP are those given.
TEST(Fluids, SizingAndRatingRoundTripInEachTapType) {
    for (fl::Kind kind : {fl::Kind::steam, fl::Kind::water})
        for (std::int32_t taps : {Tap::corner, Tap::d_and_d2, Tap::flange}) {
            fl::Line l = kRows[kind == fl::Kind::steam ? 0 : 1].line;
            l.ITAP = taps;
            SCOPED_TRACE(std::string(fl::kKindNames[int(kind)]) + " taps " + std::to_string(taps));
            const fl::Result sized = fl::size(l);
            ASSERT_TRUE(sized.ok());
            const fl::Result dp = fl::rate(l, sized.bore_20, sizing::SolvedFor::dp);
            ASSERT_TRUE(dp.ok());
            EXPECT_TRUE(Relative(dp.value, l.DP, 1e-9));
            EXPECT_TRUE(Relative(dp.beta, sized.beta, 1e-12));
            fl::Line by_dp = l;
            by_dp.QMAX = 0;
            const fl::Result qmax = fl::rate(by_dp, sized.bore_20, sizing::SolvedFor::qmax);
            ASSERT_TRUE(qmax.ok());
            EXPECT_TRUE(Relative(qmax.value, l.QMAX, 1e-9));
        }
}

TEST(Fluids, RefusalsNameTheFieldAndTheReason) {
    const fl::Line steam = kRows[0].line, water = kRows[1].line, oil = kRows[2].line;
    const auto with = [](fl::Line l, auto change) {
        change(l);
        return l;
    };
    // python3-iapws: T_sat at (100000 + 10332) x 9.80665 Pa = 1.0819873078 MPa is 183.3388 deg C;
    // at 10332 x 9.80665 Pa, 99.9736 deg C.
    const struct {
        fl::Line line;
        const char* status;
    } cases[] = {
        {with(steam, [](auto& l) { l.T1 = 150; }),
         "error: T1: 150 deg C is at or below the saturation temperature 183.3 deg C at P1"},
        {with(water, [](auto& l) { l.T1 = 200.5; l.P = 0; }),
         "error: T1: 200.5 deg C is at or above the saturation temperature 100.0 deg C at P1"},
        {with(steam, [](auto& l) { l.T1 = 900; }),
         "error: T1: in IAPWS-IF97 region 5, above 1073.15 K, which is not covered"},
        {with(steam, [](auto& l) { l.P = -20000; }), "error: P1: the absolute pressure is not greater than 0"},
        {with(oil, [](auto& l) { l.RHO1 = 0; }),
         "error: RHO1: a liquid's density at flowing conditions, greater than 0, is required"},
        {with(oil, [](auto& l) { l.IITA = 0; }), "error: IITA: a liquid's viscosity, greater than 0, is required"},
    };
    for (const auto& c : cases) {
        const fl::Result r = fl::size(c.line);
        ASSERT_TRUE(r.refused) << c.status;
        EXPECT_EQ(r.refused->status(), c.status);
    }
    EXPECT_EQ(fl::legacy_refusal(fl::Kind::steam), "steam is sized by ISO 5167-2:2003 only; give --iso2003");
    EXPECT_EQ(fl::kind_named(" Steam "), fl::Kind::steam);
    EXPECT_EQ(fl::kind_named(""), fl::Kind::gas);
    EXPECT_FALSE(fl::kind_named("oil"));
    // Vena-contracta taps are outside ISO 5167-2:2003.
    EXPECT_EQ(fl::size(with(water, [](auto& l) { l.ITAP = Tap::vena_contracta; })).why, sizing::NoResult::not_covered);
}

// The C++ face: the steam line of kRows in kg/h at 10 kg/cm2 g, its fluid as python3-iapws gives it
// at 1.0819873078 MPa and 573.15 K (4.2031275 kg/m3, 0.0201959 cP, kappa 1.2970570), sized,
// then rated back to its DP and QMAX in the 2003 edition; the 1991 edition refused.
TEST(Fluids, TheCppFaceSizesAndRatesSteam) {
    orifice::Conditions c;
    c.fluid_kind = orifice::FluidKind::steam;
    c.qmax = 10;
    c.temperature = 300;
    c.pressure = 10;  // kg/cm2 g
    c.pipe_bore = 200;
    c.differential_pressure = 2500;
    c.tap = orifice::Tap::corner;
    c.units.flow = "t/h";
    EXPECT_EQ(orifice::size(c).status_text, "error: FLUID_KIND: steam is sized by ISO 5167-2:2003 only; give --iso2003");
    EXPECT_EQ(orifice::rate(c, 120, orifice::Solve::dp).status_text,
              "error: FLUID_KIND: steam is sized by ISO 5167-2:2003 only; give --iso2003");
    const orifice::Result r = orifice::size(c, {.iso2003 = true});
    ASSERT_EQ(r.status, orifice::Status::ok) << r.status_text;
    ASSERT_TRUE(r.fluid && r.iso2003 && r.iso2003->found);
    EXPECT_EQ(r.fluid->printed, (std::array<std::string, 3>{"4.2031", "0.020196", "1.2971"}));
    EXPECT_FALSE(r.results.gamma1.shown);
    const double bore = r.iso2003->bore_20;
    const orifice::Rating dp = orifice::rate(c, bore, orifice::Solve::dp, orifice::Edition::iso_2003);
    ASSERT_EQ(dp.status, orifice::Status::ok) << dp.status_text;
    EXPECT_EQ(dp.dp.printed, "2500.00");
    const orifice::Rating q = orifice::rate(c, bore, orifice::Solve::qmax, orifice::Edition::iso_2003);
    ASSERT_EQ(q.status, orifice::Status::ok) << q.status_text;
    EXPECT_EQ(q.qmax.printed, "10000.00");  // kg/h
    EXPECT_NEAR(q.qmax.in_units, 10, 1e-6);  // t/h, the bore read as a float
    c.units.flow = "Nm3/h";
    EXPECT_EQ(orifice::size(c, {.iso2003 = true}).status_text,
              "error: QMAX: a flow in Nm3/h is no flow of steam; give a mass flow (kg/h, t/h, kg/s) or m3/h at "
              "flowing conditions");
    c.units.flow = "kg/s";
    c.temperature = 150;
    EXPECT_EQ(orifice::size(c, {.iso2003 = true}).status_text,
              "error: T1: 150 deg C is at or below the saturation temperature 183.3 deg C at P1");
}

// The batch form: a steam, a water and an oil row of kRows (whose 2003 numbers
// RowsAgreeWithPythonFluidsAndIapws checks), a rated steam row, and the refusals, to the byte;
// without --iso2003 each steam, water or liquid row is refused; a FLUID_KIND column of empty
// cells leaves a gas row's record as it is without the column.
const char* const kFluidRows =
    "TAGNO,SEIBAN,FLUID,FLUID_KIND,ITAP,QMAX [kg/h],IGAS,T1,IPUNIT,P1,IITA,RHO1,IMATP,D20,IMATO,DP,BORE_INSTALLED\n"
    "FT-1,,STEAM,steam,1,10000,,300,1,10,,,1,200,1,2500,\n"
    "FT-2,,WATER,Water,3,36000,,20,1,2,,,1,100,1,3000,\n"
    "FT-3,,OIL,liquid,2,18000,,20,1,2,10,850,1,100,1,3000,\n"
    "FT-4,,STEAM,steam,1,10000,,150,1,10,,,1,200,1,2500,\n"
    "FT-5,,WATER,water,3,36000,,200.5,2,0,,,1,100,1,3000,\n"
    "FT-6,,OIL,liquid,2,18000,,20,1,2,10,,1,100,1,3000,\n"
    "FT-7,,STEAM,steam,1,,,300,1,10,,,1,200,1,2500,110.6824\n"
    "FT-8,,STEAM,vapour,1,10000,,300,1,10,,,1,200,1,2500,\n";

TEST(Fluids, TheBatchSizesRatesAndRefusesTheRows) {
    test::Spawn batch;
    batch.args = {"--batch", "-", "--iso2003"};
    const test::Outcome r = test::run_program(kFluidRows, batch);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
    "TAGNO,SEIBAN,FLUID,FLUID_KIND,ITAP,QMAX [kg/h],IGAS,T1,IPUNIT,P1,IITA,RHO1,IMATP,D20,IMATO,DP,BORE_INSTALLED,STATUS,GAMMA1,GAMMAD,PD,EPS,EAB2,AB2,BETA,BETA2,C,ALPHA,PIPE_T,BORE_T,BORE_20,XU,XD,PL,REDMX,REDAV,QCAL,E1,E2,CHECK,SOLVED,DP_RATED,DP_AV_RATED,QMAX_RATED,BETA_2003,BORE_T_2003,BORE_20_2003,C_2003,EPS_2003,DELTA_BORE_20_MM,DELTA_BORE_20_PCT,CHECK_2003,DP_RATED_2003,QMAX_RATED_2003,RHO1_CALC,IITA_CALC,KAPPA_CALC,PL_2003\n"
    "FT-1,,STEAM,steam,1,10000,,300,1,10,,,1,200,1,2500,,ok,,,,,,,,,,,,,,,,,,,,,,,BORE,,,,0.553412,111.0850,110.6824,0.605066,0.993288,,,,,,4.2031,0.020196,1.2971,1697.878\n"
    "FT-2,,WATER,Water,3,36000,,20,1,2,,,1,100,1,3000,,ok,,,,,,,,,,,,,,,,,,,,,,,BORE,,,,0.514063,51.4063,51.4063,0.606306,1.000000,,,,,,998.2958,1.001537,7388.3362,2155.159\n"
    "FT-3,,OIL,liquid,2,18000,,20,1,2,10,850,1,100,1,3000,,ok,,,,,,,,,,,,,,,,,,,,,,,BORE,,,,0.381608,38.1608,38.1608,0.611569,1.000000,,,,,,850.0000,10.000000,,2506.322\n"
    "FT-4,,STEAM,steam,1,10000,,150,1,10,,,1,200,1,2500,,error: T1: 150 deg C is at or below the saturation temperature 183.3 deg C at P1,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,not computed,,,,,,\n"
    "FT-5,,WATER,water,3,36000,,200.5,2,0,,,1,100,1,3000,,error: T1: 200.5 deg C is at or above the saturation temperature 100.0 deg C at P1,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,not computed,,,,,,\n"
    "FT-6,,OIL,liquid,2,18000,,20,1,2,10,,1,100,1,3000,,error: RHO1: empty,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,not computed,,,,,,\n"
    "FT-7,,STEAM,steam,1,,,300,1,10,,,1,200,1,2500,110.6824,ok,,,,,,,,,,,,,,,,,,,,,,,QMAX,,,,0.553412,111.0850,110.6824,0.605066,0.993288,,,,,10000.00,4.2031,0.020196,1.2971,1697.878\n"
    "FT-8,,STEAM,vapour,1,10000,,300,1,10,,,1,200,1,2500,,\"error: FLUID_KIND: not one of gas, steam, water, liquid\",,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,,not computed,,,,,,\n");
    EXPECT_EQ(r.err, "8 rows: 4 ok, 4 errors, 0 failed\n");
    batch.args = {"--batch", "-"};
    const test::Outcome legacy = test::run_program(kFluidRows, batch);
    EXPECT_NE(legacy.out.find("FT-1,,STEAM,steam,1,10000,,300,1,10,,,1,200,1,2500,,error: FLUID_KIND: steam is sized by "
                              "ISO 5167-2:2003 only; give --iso2003,"),
              std::string::npos)
        << legacy.out;
    EXPECT_EQ(legacy.err, "8 rows: 0 ok, 8 errors, 0 failed\n");
}

TEST(Fluids, AnEmptyFluidKindIsAGasAsBefore) {
    const std::string without = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n"
                                "FT-1,J-1,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n";
    const std::string with = "TAGNO,SEIBAN,FLUID,FLUID_KIND,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,"
                             "IMATO,DP\nFT-1,J-1,AIR,,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,100,1,2500\n";
    test::Spawn batch;
    batch.args = {"--batch", "-"};
    const test::Outcome a = test::run_program(without, batch), b = test::run_program(with, batch);
    // Each record of b less its fourth field.
    std::string cut;
    for (std::size_t from = 0, end; (end = b.out.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = b.out.substr(from, end + 1 - from);
        std::size_t at = 0;
        for (int k = 0; k < 3; ++k) at = line.find(',', at) + 1;
        cut += line.substr(0, at) + line.substr(line.find(',', at) + 1);
    }
    EXPECT_EQ(cut, a.out);
    EXPECT_EQ(b.status, a.status);
}

// size_row reads a steam row as the batch does: the same 2003 fields as the batch's FT-1 and
// rated FT-7 above; without iso2003 the row is refused first.
TEST(Fluids, SizeRowReadsTheBatchsSteamRow) {
    std::map<std::string, std::string> row = {
        {"TAGNO", "FT-1"}, {"SEIBAN", ""},   {"FLUID", "STEAM"}, {"FLUID_KIND", "steam"}, {"ITAP", "1"},
        {"QMAX [kg/h]", "10000"}, {"IGAS", ""}, {"T1", "300"}, {"IPUNIT", "1"}, {"P1", "10"}, {"IMATP", "1"},
        {"D20", "200"}, {"IMATO", "1"}, {"DP", "2500"}};
    EXPECT_EQ(orifice::size_row(row).status_text,
              "error: FLUID_KIND: steam is sized by ISO 5167-2:2003 only; give --iso2003");
    const orifice::Result sized = orifice::size_row(row, {.iso2003 = true});
    ASSERT_EQ(sized.status, orifice::Status::ok) << sized.status_text;
    EXPECT_EQ(sized.solved, "BORE");
    EXPECT_EQ(sized.iso2003->printed[0], "0.553412");
    EXPECT_EQ(sized.iso2003->printed[2], "110.6824");
    row["QMAX [kg/h]"] = "";
    row["BORE_INSTALLED"] = "110.6824";
    const orifice::Result rated = orifice::size_row(row, {.iso2003 = true});
    ASSERT_EQ(rated.status, orifice::Status::ok) << rated.status_text;
    EXPECT_EQ(rated.solved, "QMAX");
    EXPECT_EQ(rated.qmax_rated_2003.printed, "10000.00");
}

}  // namespace

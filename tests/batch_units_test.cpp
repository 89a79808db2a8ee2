// The batch form with units in its header's brackets: the same conditions in other units give the
// same result block, byte for byte, as the file in the legacy's units.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <orifice/orifice.hpp>

#include "tests/support.hpp"

namespace {

// Legacy rows (SEIBAN J-1, FLUID AIR): TAGNO, IGAS, ITAP, QMAX, QAV, GAMMAN, PHAI, T1, IPUNIT, P1, K, IITA, KAPPA, IMATP,
// D20, IMATO, DP.
struct Row {
    const char* tag;
    int gas, tap;
    double qmax, qav, gamman;
    const char* phai;
    double t1;
    int ipunit;
    double p1, k, iita, kappa;
    int imatp;
    double d20;
    int imato;
    double dp;
};
const Row kRows[] = {
    {"FT-1", 1, 1, 1000, 800, 1.293, "", 20, 2, 1000, 1, 0.018, 1.4, 1, 100, 1, 2500},
    {"FT-2", 1, 2, 1000, 800, 1.293, "", 150, 1, 2.5, 1, 0.018, 1.4, 2, 200, 6, 1200},
    {"FT-3", 2, 3, 520, 500, 1.25, "80", 40, 1, 0.5, 0.98, 0.0175, 1.33, 6, 80.7, 7, 3000},
    {"FT-4", 2, 4, 300, 150, 1.2506, "100", 60, 2, 800, 1, 0.019, 1.4, 8, 150, 9, 500},
    {"FT-5", 1, 1, 50, 40, 1.977, "", -10, 2, -300, 0.99, 0.0138, 1.3, 4, 50, 5, 800},
};

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    return text;
}

const char* const kLegacyHeader = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n";

std::string legacy_line(const Row& r) {
    return std::string(r.tag) + ",J-1,AIR," + std::to_string(r.gas) + "," + std::to_string(r.tap) + "," + number(r.qmax) + "," +
           number(r.qav) + "," + number(r.gamman) + "," + r.phai + "," + number(r.t1) + "," + std::to_string(r.ipunit) +
           "," + number(r.p1) + "," + number(r.k) + "," + number(r.iita) + "," + number(r.kappa) + "," +
           std::to_string(r.imatp) + "," + number(r.d20) + "," + std::to_string(r.imato) + "," + number(r.dp) + "\n";
}

// The same conditions by hand arithmetic: Sm3/h at the base 15 deg C and 101.325 kPa is Nm3/h /
// ((101325 / 101322.3078) (273.15 / 288.15)); M = GAMMAN x 8314.462618 x 273.15 / 101322.3078 kg/kmol; degF
// = t x 9/5 + 32; bar g = kg/cm2 g x 0.980665 = mmH2O g x 0.0000980665; Pa s = cP / 1000; in =
// mm / 25.4; kPa = mmH2O x 0.00980665. IPUNIT is left out: the unit of P1 decides it.
const char* const kUnitsHeader =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX [Sm3/h],QAV [ Sm3/h ],GAMMAN [kg/kmol],PHAI,T1 [degF],P1 [bar g],K,IITA [Pa s],KAPPA,"
    "IMATP,D20 [in],IMATO,DP [kPa]\n";

std::string units_line(const Row& r) {
    const double ratio = (101325 / 101322.3078) * (273.15 / 288.15);
    const double bar = r.ipunit == 1 ? r.p1 * 0.980665 : r.p1 * 0.0000980665;
    return std::string(r.tag) + ",J-1,AIR," + std::to_string(r.gas) + "," + std::to_string(r.tap) + "," +
           number(r.qmax / ratio) + "," + number(r.qav / ratio) + "," +
           number(r.gamman * 8314.462618 * 273.15 / 101322.3078) + "," + r.phai + "," + number(r.t1 * 9 / 5 + 32) + "," +
           number(bar) + "," + number(r.k) + "," + number(r.iita / 1000) + "," + number(r.kappa) + "," +
           std::to_string(r.imatp) + "," + number(r.d20 / 25.4) + "," + std::to_string(r.imato) + "," +
           number(r.dp * 0.00980665) + "\n";
}

// The records' fields from STATUS on.
std::vector<std::vector<std::string>> result_blocks(const std::string& out, std::size_t conditions) {
    std::vector<std::vector<std::string>> blocks;
    for (const auto& record : test::read_csv(out)) blocks.emplace_back(record.begin() + conditions, record.end());
    return blocks;
}

TEST(BatchUnits, BracketedUnitsGiveTheLegacyResults) {
    std::string legacy = kLegacyHeader, in_units = kUnitsHeader;
    for (const Row& r : kRows) {
        legacy += legacy_line(r);
        in_units += units_line(r);
    }
    test::Spawn batch;
    batch.args = {"--batch", "-"};
    const test::Outcome a = test::run_program(legacy, batch);
    batch.args = {"--batch", "-", "--iso2003"};
    const test::Outcome b = test::run_program(in_units, batch);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // The legacy file without --iso2003: the 2003 columns of the other are cut off here.
    auto want = result_blocks(a.out, 19), got = result_blocks(b.out, 18);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        got[i].resize(want[i].size());
        EXPECT_EQ(got[i], want[i]) << "record " << i;
    }
}

TEST(BatchUnits, HeaderRefusals) {
    const struct {
        std::string header;
        std::string err;
    } cases[] = {
        {"TAGNO,IGAS,ITAP,QMAX [scfm]", "orifice: standard input: the column QMAX [scfm]: not one of the units Nm3/h, "
                                        "Sm3/h, kg/h, kg/s, t/h, m3/h, m3/h actual\n"},
        {"K [1],TAGNO", "orifice: standard input: the column K [1]: takes no unit\n"},
        {"QMAX,QMAX [kg/h]", "orifice: standard input: the column QMAX is named twice\n"},
    };
    for (const auto& c : cases) {
        test::Spawn batch;
        batch.args = {"--batch", "-"};
        const test::Outcome o = test::run_program(c.header + "\n", batch);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.err);
    }
}

// A mass flow needs the gas step, which fails for a tag at -273.15 deg C: the row fails as its
// legacy form does, with the program's report in its STATUS, and the batch goes on.
TEST(BatchUnits, AFailingGasStepFailsTheRowAsInLegacyUnits) {
    const std::string tail = ",1.293,,-273.15,2,1000,1,0.018,1.4,1,100,6,2500\n";
    const std::string legacy = std::string("TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n") +
                               "FT-1,,AIR,1,1,1000,800" + tail;
    const std::string mass = std::string("TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX [kg/h],QAV [kg/h],GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n") +
                             "FT-1,,AIR,1,1,1293,1034.4" + tail + "FT-2,,AIR,1,1,1293,1034.4,1.293,,20,2,1000,1,0.018,1.4,1,100,6,2500\n";
    test::Spawn batch;
    batch.args = {"--batch", "-"};
    const test::Outcome a = test::run_program(legacy, batch), b = test::run_program(mass, batch);
    const auto want = test::read_csv(a.out), got = test::read_csv(b.out);
    ASSERT_EQ(got.size(), 3u) << b.err;
    EXPECT_EQ(std::vector<std::string>(got[1].begin() + 19, got[1].end()),
              std::vector<std::string>(want[1].begin() + 19, want[1].end()));
    EXPECT_EQ(got[1][19].rfind("failed: run-time error M6203: MATH - exp: OVERFLOW error", 0), 0u) << got[1][19];
    EXPECT_EQ(got[2][19], "ok");
    EXPECT_EQ(b.status, 1);
}

// The C++ library's size_row reads the same bracketed names as the batch's header: its printed
// fields are the batch's for each row.
TEST(BatchUnits, SizeRowReadsTheBracketedNamesAsTheBatch) {
    std::string in_units = kUnitsHeader;
    for (const Row& r : kRows) in_units += units_line(r);
    test::Spawn batch;
    batch.args = {"--batch", "-"};
    const test::Outcome b = test::run_program(in_units, batch);
    ASSERT_EQ(b.status, 0) << b.err;
    const auto records = test::read_csv(b.out);
    const auto& header = records[0];
    for (std::size_t i = 1; i < records.size(); ++i) {
        std::map<std::string, std::string> cells;
        for (std::size_t k = 0; k < 18; ++k) cells[header[k]] = records[i][k];
        const orifice::Result r = orifice::size_row(cells);
        EXPECT_EQ(r.status_text, records[i][18]);
        for (const orifice::Column& col : orifice::kColumns) {
            const std::size_t at = static_cast<std::size_t>(std::find(header.begin(), header.end(), col.name) - header.begin());
            EXPECT_EQ((r.results.*col.value).printed, records[i][at]) << col.name << " " << i;
        }
    }
    // An unknown unit is refused by its column.
    std::map<std::string, std::string> cells;
    for (std::size_t k = 0; k < 18; ++k) cells[header[k]] = records[1][k];
    cells.erase("D20 [in]");
    cells["D20 [ft]"] = "1";
    EXPECT_EQ(orifice::size_row(cells).status_text, "error: D20 [ft]: not one of the units mm, m, in");
}

// --result-units=si: the same records with the SI columns after them; each against its printed
// field by hand: 1 mm = 0.001 m, 1 mmH2O (kg/m2) = 9.80665 Pa, a dry gas's Nm3/h x GAMMAN / 3600
// = kg/s, within the printed field's last digit. A results file run again is written the same.
TEST(BatchUnits, ResultsInSi) {
    std::string legacy = kLegacyHeader;
    for (const Row& r : kRows) legacy += legacy_line(r);
    test::Spawn batch;
    batch.args = {"--batch", "-"};
    const test::Outcome plain = test::run_program(legacy, batch);
    batch.args = {"--batch", "-", "--result-units=si"};
    const test::Outcome si = test::run_program(legacy, batch);
    ASSERT_EQ(si.status, 0) << si.err;
    const auto plain_records = test::read_csv(plain.out), si_records = test::read_csv(si.out);
    ASSERT_EQ(si_records.size(), plain_records.size());
    const std::vector<std::string> names = {"GAMMA1 [kg/m3]", "GAMMAD [kg/m3]", "PD [Pa]", "PIPE_T [m]",
                                            "BORE_T [m]", "BORE_20 [m]", "XU [m]", "XD [m]",
                                            "PL [Pa]", "QCAL [kg/s]"};
    const auto& header = si_records[0];
    const auto at = [&](const std::string& name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    for (const std::string& name : names) EXPECT_LT(at(name), header.size()) << name;
    EXPECT_EQ(header.size(), plain_records[0].size() + 10);
    const struct {
        const char* legacy;
        const char* si;
        double factor;  // si = legacy x factor
        double digit;   // the legacy field's last digit
    } checks[] = {{"GAMMA1", "GAMMA1 [kg/m3]", 1, 1e-4},   {"PD", "PD [Pa]", 9.80665, 1e-2},
                  {"PIPE_T", "PIPE_T [m]", 1e-3, 1e-3},    {"BORE_20", "BORE_20 [m]", 1e-3, 1e-3},
                  {"XD", "XD [m]", 1e-3, 1e-3},            {"PL", "PL [Pa]", 9.80665, 1e-3}};
    for (std::size_t i = 1; i < si_records.size(); ++i) {
        const auto& p = plain_records[i];
        const auto& r = si_records[i];
        // The records as without the option, then the SI columns.
        EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + p.size()), p);
        for (const auto& c : checks) {
            const std::string printed = p[at(c.legacy)];
            const std::string in_si = r[at(c.si)];
            EXPECT_EQ(printed.empty(), in_si.empty()) << c.si;
            if (printed.empty()) continue;
            EXPECT_NEAR(std::stod(in_si), std::stod(printed) * c.factor, c.digit * c.factor) << c.si << " " << i;
        }
        if (kRows[i - 1].gas == 1) {  // dry: the mass flow is QCAL x GAMMAN
            EXPECT_NEAR(std::stod(r[at("QCAL [kg/s]")]), std::stod(p[at("QCAL")]) * kRows[i - 1].gamman / 3600, 1e-3 / 3600);
        }
    }
    const test::Outcome again = test::run_program(si.out, batch);
    EXPECT_EQ(again.out, si.out);
}

}  // namespace

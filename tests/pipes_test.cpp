// The pipe tables against the tables of tests/data/pipe-tables: every row found by its key with
// the table's OD, wall and ID, the bore that it gives D20, and the pairs that are refused.
#include "sizing/pipes.hpp"

#include <orifice/orifice.hpp>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

using sizing::pipes::Name;

// The rows of a table as its CSV writes them: the standard, the key and the columns by name.
struct TableRow {
    std::string standard, size, schedule, od, wall, id;
    bool confirmed = true;
};

// The standard of the tests: the table's name less its grade ("JIS G 3454 STPG").
std::string number_of(const std::string& name) { return name.starts_with("JIS") ? name.substr(0, 10) : name; }

std::vector<TableRow> table(const char* file) {
    const std::string text = test::read_file(std::string(ORIFICE_SOURCE_DIR) + "/tests/data/pipe-tables/" + file);
    const auto records = test::read_csv(text);
    std::vector<TableRow> rows;
    const std::vector<std::string>& header = records.at(0);
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const bool jis = header.at(1) == "size_a";
    for (std::size_t i = 1; i < records.size(); ++i) {
        const std::vector<std::string>& r = records[i];
        rows.push_back({number_of(r.at(0)), r.at(1), r.at(column("schedule")), r.at(column("od_mm")),
                        r.at(column("wall_mm")), r.at(column("id_mm")), !jis || r.at(column("confirmed")) == "yes"});
    }
    return rows;
}

std::vector<TableRow> all_rows() {
    std::vector<TableRow> rows = table("jis.csv");
    for (TableRow& r : table("asme-b36.csv")) rows.push_back(std::move(r));
    return rows;
}

double number(const std::string& mm) { return std::strtod(mm.c_str(), nullptr); }

std::string label_of(const TableRow& t) {
    std::string refusal;
    const sizing::pipes::Row* row = sizing::pipes::find({t.standard, t.size, t.schedule}, refusal);
    return row ? sizing::pipes::label(*row) : refusal;
}

// Every row of both tables, each by its own key: its lengths, its D20 (the float that typing the
// table's id_mm gives, strtof's), and the check message of a row that rests on one source.
TEST(Pipes, EveryRowOfTheTablesIsFoundByItsKey) {
    const std::vector<TableRow> rows = all_rows();
    ASSERT_EQ(rows.size(), 254u + 382u);  // the tables' lines less their headers
    EXPECT_EQ(sizing::pipes::rows().size(), rows.size()) << "no row beyond the tables'";
    for (const TableRow& t : rows) {
        SCOPED_TRACE(t.standard + " " + t.size + " " + t.schedule);
        std::string refusal;
        const sizing::pipes::Row* row = sizing::pipes::find({t.standard, t.size, t.schedule}, refusal);
        ASSERT_NE(row, nullptr) << refusal;
        EXPECT_EQ(row->od / 100.0, number(t.od));
        EXPECT_EQ(row->wall / 100.0, number(t.wall));
        EXPECT_EQ(sizing::pipes::mm(row->id), t.id);
        float d20 = 0;
        std::string check;
        EXPECT_EQ(sizing::pipes::bore({t.standard, t.size, t.schedule}, false, d20, check), "");
        EXPECT_EQ(d20, std::strtof(t.id.c_str(), nullptr));
        EXPECT_EQ(check, t.confirmed ? "" : "PIPE: " + sizing::pipes::label(*row) + " rests on one source");
    }
}

TEST(Pipes, ALabelNamesTheStandardTheSizeAndTheSchedule) {
    const std::pair<Name, const char*> cases[] = {
        {{"JIS G 3454", "400A", "40"}, "JIS G 3454 400A Sch40"},
        {{"JIS G 3452", "100A", ""}, "JIS G 3452 100A"},
        {{"JIS G 3459", "50A", "10S"}, "JIS G 3459 50A Sch10S"},
        {{"ASME B36.10M", "4", "40"}, "ASME B36.10M NPS 4 Sch40"},
        {{"ASME B36.10M", "1 1/4", "XS"}, "ASME B36.10M NPS 1 1/4 XS"},
        // Names in any letter case, blanks around them ignored.
        {{" jis g 3454 ", "100a ", " 40"}, "JIS G 3454 100A Sch40"},
        {{"asme b36.19m", "2", "10s"}, "ASME B36.19M NPS 2 Sch10S"},
    };
    for (const auto& [name, label] : cases)
        EXPECT_EQ(label_of({std::string(name.standard), std::string(name.size), std::string(name.schedule)}), label);
}

// The one-source row of the task: JIS G 3454 400A Sch40 (355.6-406.4 mm of STPG Sch40 rest on one
// source, E), its ID 406.4 - 2 x 12.7 = 381.0 mm.
TEST(Pipes, AOneSourceRowIsUsedWithItsCheckMessage) {
    float d20 = 0;
    std::string check;
    EXPECT_EQ(sizing::pipes::bore({"JIS G 3454", "400A", "40"}, false, d20, check), "");
    EXPECT_EQ(d20, 381.0f);
    EXPECT_EQ(check, "PIPE: JIS G 3454 400A Sch40 rests on one source");
}

// A pair that its table lacks: each refused with its reason, never answered from the nearest
// size, another schedule or another standard.
TEST(Pipes, APairThatItsTableLacksIsRefused) {
    const std::pair<Name, const char*> cases[] = {
        // 15A is JIS: the ASME tables are by NPS (NPS 1/2 is 21.3 mm, 15A 21.7 mm).
        {{"ASME B36.10M", "15A", "40"}, "ASME B36.10M has no size 15A"},
        {{"ASME B36.19M", "15A", "40S"}, "ASME B36.19M has no size 15A"},
        {{"JIS G 3454", "1/2", "40"}, "JIS G 3454 has no size 1/2"},
        // STPG 550A-650A and 175A, 225A have no source.
        {{"JIS G 3454", "550A", "40"}, "JIS G 3454 has no size 550A"},
        {{"JIS G 3454", "225A", "40"}, "JIS G 3454 has no size 225A"},
        {{"JIS G 3454", "101A", "40"}, "JIS G 3454 has no size 101A"},
        // SUS-TP 350A 5S: the sources disagree, left out.
        {{"JIS G 3459", "350A", "5S"}, "JIS G 3459 350A has no schedule 5S (only 40, 80, 120, 160)"},
        {{"JIS G 3454", "100A", ""}, "JIS G 3454 100A needs a schedule (20, 40, 60, 80)"},
        {{"JIS G 3454", "100A", "Sch40"}, "JIS G 3454 100A has no schedule Sch40 (only 20, 40, 60, 80)"},
        {{"JIS G 3454", "100A", "-"}, "JIS G 3454 100A has no schedule - (only 20, 40, 60, 80)"},
        // SGP has one wall a size.
        {{"JIS G 3452", "100A", "40"},
         "JIS G 3452 (SGP) has one wall a size and no schedule: the schedule is empty or -, not 40"},
        {{"JIS G 3455", "100A", "40"},
         "the standard JIS G 3455 is not one of JIS G 3452, JIS G 3454, JIS G 3459, ASME B36.10M, ASME B36.19M"},
        {{"JIS G 3454 STPG", "100A", "40"},
         "the standard JIS G 3454 STPG is not one of JIS G 3452, JIS G 3454, JIS G 3459, ASME B36.10M, ASME B36.19M"},
        {{"", "100A", "40"},
         "the standard is empty; it is one of JIS G 3452, JIS G 3454, JIS G 3459, ASME B36.10M, ASME B36.19M"},
        {{"JIS G 3454", " ", "40"}, "the size is empty"},
        // Bytes outside printable ASCII are not repeated.
        {{"JIS G 3454", "\xEF\xBC\x91\xEF\xBC\x90\xEF\xBC\x90" "A", "40"}, "JIS G 3454 has no size of that name"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(reason);
        std::string refusal;
        EXPECT_EQ(sizing::pipes::find(name, refusal), nullptr);
        EXPECT_EQ(refusal, reason);
        float d20 = 7;
        std::string check;
        EXPECT_EQ(sizing::pipes::bore(name, false, d20, check), reason);
        EXPECT_EQ(d20, 7.0f);
        EXPECT_EQ(check, "");
    }
}

// SGP 100A: 114.3 - 2 x 4.5 = 105.3 mm, with the schedule empty or "-".
TEST(Pipes, SgpTakesNoScheduleOrADash) {
    for (const char* schedule : {"", "-", " - "}) {
        float d20 = 0;
        std::string check;
        EXPECT_EQ(sizing::pipes::bore({"JIS G 3452", "100A", schedule}, false, d20, check), "");
        EXPECT_EQ(d20, 105.3f);
    }
}

// A D20 given with the pipe (STPG 100A Sch40: 114.3 - 2 x 6.0 = 102.3 mm) is kept when the two
// agree within 0.005 mm, each taken to the nearest micrometre; else refused naming both.
TEST(Pipes, AD20GivenWithThePipeAgreesWithItsIdOrIsRefused) {
    const std::pair<float, const char*> cases[] = {
        {102.3f, ""}, {102.305f, ""}, {102.295f, ""}, {102.3051f, ""},
        {102.306f, "D20 102.306 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm"},
        {102.294f, "D20 102.294 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm"},
        {102.26f, "D20 102.26 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm"},
    };
    for (const auto& [given, reason] : cases) {
        SCOPED_TRACE(given);
        float d20 = given;
        std::string check;
        EXPECT_EQ(sizing::pipes::bore({"JIS G 3454", "100A", "40"}, true, d20, check), reason);
        EXPECT_EQ(d20, given);
    }
}

TEST(Pipes, TheListingHasEveryRowOfAStandardBySize) {
    const std::string stpg = sizing::pipes::listing(sizing::pipes::standard_named("JIS G 3454"));
    std::istringstream lines(stpg);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "standard      size   schedule    OD mm  wall mm    ID mm");
    std::getline(lines, line);
    EXPECT_EQ(line, "JIS G 3454    6A     40          10.50     1.70     7.10");
    int count = 0;
    for (const TableRow& t : table("jis.csv")) count += t.standard == "JIS G 3454";
    EXPECT_EQ(std::count(stpg.begin(), stpg.end(), '\n'), count + 1);
    EXPECT_NE(stpg.find("JIS G 3454    400A   40         406.40    12.70   381.00  one source\n"), std::string::npos);
    EXPECT_EQ(stpg.find("JIS G 3452"), std::string::npos);
    const std::string all = sizing::pipes::listing();
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 254 + 382 + 1);
    EXPECT_NE(all.find("ASME B36.10M  1 1/4  XS          42.20     4.85    32.50\n"), std::string::npos);
}

}  // namespace

namespace {

// The worked example with its pipe left open.
orifice::Conditions air() {
    orifice::Conditions c = test::worked_example_conditions(orifice::Tap::corner);
    c.pipe_bore = 0;
    return c;
}

std::map<std::string, std::string> printed(const orifice::Result& r) {
    std::map<std::string, std::string> p;
    for (const orifice::Column& column : orifice::kColumns) p[column.name] = (r.results.*column.value).printed;
    return p;
}

// Through the library: every row of the tables, a tag sized from its pipe is the tag sized from
// the table's id_mm typed as its pipe_bore, its check led by the message of a one-source row.
TEST(Pipes, EveryRowThroughTheLibraryGivesTheTablesBore) {
    for (const TableRow& t : all_rows()) {
        SCOPED_TRACE(t.standard + " " + t.size + " " + t.schedule);
        orifice::Conditions by_bore = air(), by_pipe = air();
        by_bore.pipe_bore = number(t.id);
        by_pipe.pipe = orifice::Pipe{t.standard, t.size, t.schedule};
        const orifice::Result bore = orifice::size(by_bore), pipe = orifice::size(by_pipe);
        ASSERT_EQ(pipe.status_text, bore.status_text);
        EXPECT_EQ(printed(pipe), printed(bore));
        std::vector<std::string> check = bore.check;
        if (!t.confirmed) check.insert(check.begin(), "PIPE: " + label_of(t) + " rests on one source");
        EXPECT_EQ(pipe.check, check);
    }
}

TEST(Pipes, TheLibraryRefusesAMissingPairAndAD20ThatDisagrees) {
    const std::pair<orifice::Pipe, double> cases[] = {
        {{"ASME B36.10M", "15A", "40"}, 0},
        {{"JIS G 3452", "100A", "40"}, 0},
        {{"JIS G 3454", "100A", "40"}, 102.26},
    };
    const char* const reasons[] = {
        "ASME B36.10M has no size 15A",
        "JIS G 3452 (SGP) has one wall a size and no schedule: the schedule is empty or -, not 40",
        "D20 102.26 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm",
    };
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        orifice::Conditions c = air();
        c.pipe = cases[k].first;
        c.pipe_bore = cases[k].second;
        const orifice::Result r = orifice::size(c);
        EXPECT_EQ(r.status, orifice::Status::refused);
        EXPECT_EQ(r.refusal.field, "PIPE");
        EXPECT_EQ(r.refusal.rule, reasons[k]);
        EXPECT_EQ(r.status_text, std::string("error: PIPE: ") + reasons[k]);
        const orifice::Rating rated = orifice::rate(c, 50, orifice::Solve::dp);
        EXPECT_EQ(rated.status_text, std::string("error: PIPE: ") + reasons[k]);
    }
    // A condition refused before the pipe is read: its own refusal.
    orifice::Conditions c = air();
    c.qmax = 0;
    c.pipe = orifice::Pipe{"ASME B36.10M", "15A", "40"};
    EXPECT_EQ(orifice::size(c).status_text, "error: QMAX: not greater than 0");
}

// A rating of the one-source row: its check led by the pipe's message; the D20 that agrees kept.
TEST(Pipes, ARatingAndSizeRowTakeThePipeToo) {
    orifice::Conditions c = air();
    c.pipe = orifice::Pipe{"JIS G 3454", "400A", "40"};
    orifice::Conditions typed = air();
    typed.pipe_bore = 381.0;
    const orifice::Rating by_pipe = orifice::rate(c, 200, orifice::Solve::dp), by_bore = orifice::rate(typed, 200, orifice::Solve::dp);
    ASSERT_EQ(by_pipe.status_text, "ok");
    EXPECT_EQ(by_pipe.dp_rated.printed, by_bore.dp_rated.printed);
    ASSERT_FALSE(by_pipe.check.empty());
    EXPECT_EQ(by_pipe.check.front(), "PIPE: JIS G 3454 400A Sch40 rests on one source");
    EXPECT_EQ(std::vector(by_pipe.check.begin() + 1, by_pipe.check.end()), by_bore.check);

    std::map<std::string, std::string> row = {
        {"TAGNO", ""}, {"SEIBAN", ""}, {"FLUID", ""}, {"IGAS", "1"}, {"ITAP", "1"}, {"QMAX", "1000"}, {"QAV", "800"},
        {"GAMMAN", "1.293"}, {"T1", "20"}, {"IPUNIT", "2"}, {"P1", "1000"}, {"K", "1"}, {"IITA", "0.018"},
        {"KAPPA", "1.4"}, {"IMATP", "1"}, {"IMATO", "1"}, {"DP", "2500"}, {"pipe_standard", "JIS G 3454"},
        {"PIPE_SIZE", "100A"}, {"PIPE_SCHEDULE", "40"}};
    typed.pipe_bore = 102.3;
    const orifice::Result from_row = orifice::size_row(row);
    ASSERT_EQ(from_row.status_text, "ok");
    EXPECT_EQ(printed(from_row), printed(orifice::size(typed)));
    row["D20"] = "102.304";
    EXPECT_EQ(orifice::size_row(row).status_text, "ok");
    row["D20"] = "102.31";
    EXPECT_EQ(orifice::size_row(row).status_text,
              "error: PIPE: D20 102.31 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm");
    row.erase("PIPE_SIZE");
    EXPECT_EQ(orifice::size_row(row).status_text, "error: PIPE: the size is empty");
}

}  // namespace

namespace {

// The batch's header with the pipe's columns, and the worked example's row with a D20 and a
// pipe of its own.
const std::string kPipeHeader =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP,"
    "PIPE_STANDARD,PIPE_SIZE,PIPE_SCHEDULE\n";
std::string air_row(const std::string& tag, const std::string& d20, const std::string& pipe) {
    return tag + ",J,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1," + d20 + ",1,2500," + pipe + "\n";
}
constexpr std::size_t kD20 = 16, kPipeColumns = 19, kStatus = 22, kCheck = 22 + 22;

test::Outcome batch(const std::string& csv) {
    test::Spawn spawn;
    spawn.args = {"--batch", "-"};
    return test::run_program(csv, spawn);
}

std::string csv_pipe(const TableRow& t) {
    const auto quoted = [](const std::string& s) { return s.find(' ') == std::string::npos ? s : "\"" + s + "\""; };
    return quoted(t.standard) + "," + quoted(t.size) + "," + t.schedule;
}

// Every row of both tables through the program: a row that names its pipe with D20 empty is the
// row with the table's id_mm typed as D20, but for the cells read and the pipe's check message.
TEST(Pipes, EveryRowThroughTheBatchGivesTheTablesBore) {
    const std::vector<TableRow> rows = all_rows();
    std::string by_pipe = kPipeHeader, by_bore = kPipeHeader;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        by_pipe += air_row("P" + std::to_string(i), "", csv_pipe(rows[i]));
        by_bore += air_row("P" + std::to_string(i), rows[i].id, ",,");
    }
    const test::Outcome p = batch(by_pipe), b = batch(by_bore);
    EXPECT_EQ(p.status, b.status);
    EXPECT_EQ(p.err, b.err);
    const auto piped = test::read_csv(p.out), typed = test::read_csv(b.out);
    ASSERT_EQ(piped.size(), rows.size() + 1);
    ASSERT_EQ(typed.size(), rows.size() + 1);
    EXPECT_EQ(piped[0], typed[0]);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TableRow& t = rows[i];
        SCOPED_TRACE(t.standard + " " + t.size + " " + t.schedule);
        std::vector<std::string> expected = typed[i + 1];
        expected[kD20] = "";
        expected[kPipeColumns] = t.standard;
        expected[kPipeColumns + 1] = t.size;
        expected[kPipeColumns + 2] = t.schedule == "-" ? "'-" : t.schedule;  // the formula guard's
        if (!t.confirmed) {
            const std::string message = "PIPE: " + label_of(t) + " rests on one source";
            expected[kCheck] = expected[kCheck].empty() ? message : message + " / " + expected[kCheck];
        }
        ASSERT_EQ(piped[i + 1], expected);
    }
}

// The refusals of the batch, in the status of their rows; a row without a pipe reads its D20.
TEST(Pipes, TheBatchRefusesAMissingPairAndAD20ThatDisagrees) {
    const std::pair<std::string, std::string> cases[] = {
        {air_row("A", "", "ASME B36.10M,15A,40"), "error: PIPE: ASME B36.10M has no size 15A"},
        {air_row("B", "", "JIS G 3454,1/2,40"), "error: PIPE: JIS G 3454 has no size 1/2"},
        {air_row("C", "", "JIS G 3452,100A,40"),
         "error: PIPE: JIS G 3452 (SGP) has one wall a size and no schedule: the schedule is empty or -, not 40"},
        {air_row("D", "102.26", "JIS G 3454,100A,40"),
         "error: PIPE: D20 102.26 and JIS G 3454 100A Sch40 (ID 102.30 mm) differ by more than 0.005 mm"},
        {air_row("E", "", "JIS G 3454,550A,40"), "error: PIPE: JIS G 3454 has no size 550A"},
        {air_row("F", "", ",,"), "error: D20: empty"},
        {air_row("G", "0", "JIS G 3454,100A,40"), "error: D20: not greater than 0"},
        {air_row("H", "102.304", "JIS G 3454,100A,40"), "ok"},
        {air_row("I", "", "JIS G 3452,100A,"), "ok"},
    };
    std::string csv = kPipeHeader;
    for (const auto& c : cases) csv += c.first;
    const test::Outcome o = batch(csv);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "9 rows: 2 ok, 7 errors, 0 failed\n");
    const auto out = test::read_csv(o.out);
    ASSERT_EQ(out.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(out[i + 1][kStatus], cases[i].second);
}

// A file that names its pipes needs no D20 column; a row without a pipe then has none. A pipe
// column named twice is the header's error.
TEST(Pipes, TheBatchHeaderMayLeaveOutD20) {
    const std::string header = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,"
                               "IMATO,DP,PIPE_STANDARD,PIPE_SIZE,PIPE_SCHEDULE\n";
    const std::string row = "X,J,AIR,1,1,1000,800,1.293,,20,2,1000,1,0.018,1.4,1,1,2500,";
    const test::Outcome o = batch(header + row + "JIS G 3454,100A,40\n" + row + ",,\n");
    const auto out = test::read_csv(o.out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1][21], "ok");
    EXPECT_EQ(out[2][21], "error: D20: no such column");
    const auto typed = test::read_csv(batch(kPipeHeader + air_row("X", "102.3", ",,")).out);
    ASSERT_EQ(typed.size(), 2u);
    EXPECT_EQ(std::vector(out[1].begin() + 22, out[1].end()), std::vector(typed[1].begin() + kStatus + 1, typed[1].end()));

    const test::Outcome twice = batch("TAGNO,PIPE_SIZE,pipe_size\n");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err, "orifice: standard input: the column PIPE_SIZE is named twice\n");
}

// orifice --pipes [STANDARD]: the listing on standard output; an unknown standard or another
// option is a usage error.
TEST(Pipes, TheOptionListsTheTables) {
    test::Spawn spawn;
    spawn.args = {"--pipes", "JIS G 3452"};
    const test::Outcome sgp = test::run_program("", spawn);
    EXPECT_EQ(sgp.status, 0);
    EXPECT_EQ(sgp.out, sizing::pipes::listing(sizing::pipes::standard_named("JIS G 3452")));
    // SGP 15A: 21.7 - 2 x 2.8 = 16.1 mm; the last of the 24 rows, 500A, 508.0 - 2 x 7.9 = 492.2 mm.
    EXPECT_NE(sgp.out.find("\nJIS G 3452    15A    -           21.70     2.80    16.10\n"), std::string::npos);
    EXPECT_TRUE(sgp.out.ends_with("\nJIS G 3452    500A   -          508.00     7.90   492.20\n"));
    EXPECT_EQ(std::count(sgp.out.begin(), sgp.out.end(), '\n'), 25);
    spawn.args = {"--pipes"};
    const test::Outcome all = test::run_program("", spawn);
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, sizing::pipes::listing());
    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{"--pipes", "JIS G 3455"},
         "the standard JIS G 3455 is not one of JIS G 3452, JIS G 3454, JIS G 3459, ASME B36.10M, ASME B36.19M"},
        {{"--pipes", "JIS G 3452", "ASME B36.10M"}, "unexpected operand 'ASME B36.10M'"},
        {{"--pipes", "--iso2003"}, "'--iso2003' does not go with '--pipes'"},
        {{"--pipes=JIS G 3452"}, "unrecognized option '--pipes=JIS G 3452'"},
    };
    for (const auto& [args, error] : errors) {
        spawn.args = args;
        const test::Outcome o = test::run_program("", spawn);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(o.err.starts_with("orifice: " + error + "\n")) << o.err;
        EXPECT_EQ(o.out, "");
    }
}

}  // namespace

namespace {

// The batch example of docs/pipes.md, run as it stands there, prints the STATUS, BORE_T and CHECK
// that the page shows for it.
TEST(Pipes, TheBatchExampleOfTheDocsPrintsWhatItShows) {
    const std::string doc = test::read_file(std::string(ORIFICE_SOURCE_DIR) + "/docs/pipes.md");
    const auto block = [&](std::size_t from) {
        std::string lines;
        for (std::size_t at = doc.find("\n    ", from); at != std::string::npos && doc.compare(at, 5, "\n    ") == 0;) {
            const std::size_t end = doc.find('\n', at + 1);
            lines += doc.substr(at + 5, end - at - 5) + "\n";
            at = end;
        }
        return lines;
    };
    const std::string input = block(doc.find("\n    TAGNO,SEIBAN"));
    const std::string shown = block(doc.find("<!-- the batch example's results"));
    ASSERT_FALSE(input.empty());
    const auto out = test::read_csv(batch(input).out);
    ASSERT_GE(out.size(), 2u);
    std::string printed;
    const auto column = [&](const char* name) {
        return static_cast<std::size_t>(std::find(out[0].begin(), out[0].end(), name) - out[0].begin());
    };
    for (std::size_t i = 1; i < out.size(); ++i) {
        printed += out[i][0];
        for (const char* name : {"STATUS", "BORE_T", "CHECK"})
            if (!out[i][column(name)].empty()) printed += "  " + out[i][column(name)];
        printed += "\n";
    }
    EXPECT_EQ(printed, shown);
}

}  // namespace

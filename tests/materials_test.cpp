// Materials: the expansion-coefficient lookup, the catalogue box and the material report lines.
#include <cmath>
#include <string>
#include <vector>

#include "materials/materials.hpp"
#include "tests/support.hpp"

using namespace textio;
using materials::MATEXP;
using test::run_in_process;
using test::SameBytes;

namespace {

struct ExpansionCase {
    std::int32_t code;
    float t;
    float expected;
};

TEST(Expansion, StepLookupWithoutInterpolation) {
    const float just_above_315 = std::nextafter(315.0f, 316.0f);
    const ExpansionCase cases[] = {
        // SS41P: below and at the first row, just above a row, the rows 300/320, between the
        // sparse rows above 340, at and beyond the last row.
        {1, -50.0f, 1.080e-5f}, {1, 0.0f, 1.080e-5f},   {1, 0.5f, 1.096e-5f},
        {1, 20.0f, 1.096e-5f},  {1, 20.5f, 1.110e-5f},  {1, 300.0f, 1.299e-5f},
        {1, 301.0f, 1.313e-5f}, {1, 450.0f, 1.430e-5f}, {1, 600.0f, 1.470e-5f},
        {1, 700.0f, 1.470e-5f},
        // SCPH2: the uneven step 80 -> 100, and the last row without extrapolation.
        {2, 80.0f, 1.281e-5f},  {2, 80.5f, 1.314e-5f},  {2, 350.0f, 1.419e-5f},
        // FC20, SUS410 (uneven step 320 -> 340), SUS310: each code reads its own table.
        {3, 20.0f, 9.90e-6f},   {3, 339.0f, 1.178e-5f}, {4, 320.0f, 1.102e-5f},
        {4, 321.0f, 1.132e-5f}, {5, 160.0f, 1.419e-5f}, {5, -1.0f, 1.355e-5f},
        // SUS304: the negative rows, -17.8 as the float nearest that decimal, 21 and 316 rows.
        {6, -200.0f, 1.33e-5f}, {6, -184.0f, 1.33e-5f}, {6, -100.0f, 1.33e-5f},
        {6, -17.8f, 1.48e-5f},  {6, std::nextafter(-17.8f, 0.0f), 1.57e-5f},
        {6, 0.0f, 1.57e-5f},    {6, 20.0f, 1.57e-5f},   {6, 21.0f, 1.57e-5f},
        {6, 21.5f, 1.73e-5f},   {6, 316.0f, 1.78e-5f},  {6, 317.0f, 1.84e-5f},
        {6, 1000.0f, 1.89e-5f},
        // SUS316.
        {7, -10.0f, 1.58e-5f},  {7, 0.0f, 1.58e-5f},    {7, 0.1f, 1.60e-5f},
        {7, 100.0f, 1.60e-5f},  {7, 315.0f, 1.62e-5f},  {7, 316.0f, 1.75e-5f},
        {7, 900.0f, 2.00e-5f},
        // HC: the two equal first rows.
        {8, 0.0f, 1.13e-5f},    {8, 100.0f, 1.13e-5f},  {8, 100.5f, 1.27e-5f},
        {8, 650.0f, 1.40e-5f},
        // Just above 315: SUS304 still on its 316 row, SUS316 and HC on their next rows.
        {6, just_above_315, 1.78e-5f}, {7, just_above_315, 1.75e-5f},
        {8, just_above_315, 1.31e-5f},
        // TITAN: one coefficient for every temperature.
        {9, -100.0f, 8.4e-6f},  {9, 20.0f, 8.4e-6f},    {9, 1000.0f, 8.4e-6f},
    };
    for (const ExpansionCase& c : cases) {
        float coefficient = -1.0f;
        MATEXP(c.code, c.t, coefficient);
        EXPECT_EQ(coefficient, c.expected) << "code " << c.code << " at " << c.t << " deg C";
    }
}

TEST(Expansion, CodeOutsideOneToNineLeavesTheCoefficient) {
    for (std::int32_t code : {0, 10, -1, 257, INT32_MIN, INT32_MAX}) {
        float coefficient = 123.0f;
        MATEXP(code, 20.0f, coefficient);
        EXPECT_EQ(coefficient, 123.0f) << "code " << code;
    }
}

// The sixteen box lines as the catalogue shows them.
const char* const kBox[] = {
    "********************************************",
    "*                                          *",
    "*  配管・オリフィス・ノズル・ベンチュリ管  *",
    "*  ----------  一  覧  表  --------------  *",
    "*                                          *",
    "*  1･･SS41P (SS41,SGP,STPG etc.)           *",
    "*  2･･SCPH2 (SCPH2,SCPH21,MCB etc.)        *",
    "*  3･･FC20  (FC20,FCBM,SC49,etc.)          *",
    "*  4･･SUS410(SUS410,SUS430,630,440A etc.)  *",
    "*  5･･SUS310(SUS310S,NAR-A,NAR-B etc.)     *",
    "*  6･･SUS304(SUS304,SUS309 etc.)           *",
    "*  7･･SUS316(SUS316,317,SUS347 etc.)       *",
    "*  8･･HC    (H-C etc.)                     *",
    "*  9･･TITAN (Titan etc.)                   *",
    "*                               May.26,92  *",
    "********************************************",
};

// What the box leaves on a unit: each record's line is ended by the advance of the next, the
// empty record's line by the end of the program.
std::string box_on_a_unit() {
    std::string expected;
    for (const char* line : kBox) expected += std::string(" ") + line + "\r\n";
    return expected + "\r\n";
}

TEST(Catalogue, BoxIsSixteenFramedRecordsAndAnEmptyOne) {
    auto o = run_in_process("", [](Io& io) { materials::MATLST(io, kConsole); });
    EXPECT_TRUE(SameBytes(o.out, box_on_a_unit()));

    // 45 CP932 bytes per line (one blank and 44 columns), the frame at both ends.
    std::vector<std::string> records;
    for (std::size_t at = 0, end; (end = o.out.find("\r\n", at)) != std::string::npos; at = end + 2)
        records.push_back(o.out.substr(at, end - at));
    ASSERT_EQ(records.size(), 17u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(records[i].size(), 45u) << "line " << i + 1 << ": " << kBox[i];
        EXPECT_EQ(records[i].substr(0, 2), " *") << "line " << i + 1;
        EXPECT_EQ(records[i].back(), '*') << "line " << i + 1;
    }
    EXPECT_EQ(records[16], "");
    // The middle dots of the entries are half-width (one byte each), the title's are full-width.
    EXPECT_EQ(records[5].substr(4, 3), "1\xa5\xa5");
    EXPECT_EQ(test::sjis("・"), "\x81\x45");
    EXPECT_NE(records[2].find("\x81\x45"), std::string::npos);
}

TEST(Catalogue, BoxGoesToTheUnitGiven) {
    auto o = run_in_process("", [](Io& io) {
        io.connect_printer();
        materials::MATLST(io, kPrinter);
        io.record(kPrinter, '1');  // the printer is written a whole page at a time
    });
    EXPECT_EQ(o.out, "");
    EXPECT_TRUE(SameBytes(o.prn, box_on_a_unit() + "\f\b \r\r\n"));
}

struct ReportCase {
    std::int32_t code;
    const char* text;
};

TEST(Catalogue, ReportLinesNameTheMaterialInColumn36) {
    const ReportCase cases[] = {
        {1, "SS41P(SS41 SGP STPG etc.)"},
        {2, "SCPH2(SCPH2 SCPH21 MCB etc.)"},
        {3, "FC20(FC20 FCBM SC49 etc.)"},
        {4, "SUS410(SUS410 SUS430 SUS630 SUS440A etc.)"},  // catalogue: 630, 440A
        {5, "SUS310(SUS310S NAR-A NAR-B etc.)"},
        {6, "SUS304(SUS304 SUS309 etc.)"},
        {7, "SUS316(SUS316 SUS317 SUS347 etc.)"},  // catalogue: 317
        {8, "HC(H-C etc.)"},
        {9, "TITAN(Titan etc.)"},
    };
    const std::string six(6, ' '), thirteen(13, ' ');
    for (const ReportCase& c : cases) {
        auto o = run_in_process("", [&](Io& io) {
            materials::MATLNP(io, kConsole, c.code);
            materials::MATLNO(io, kConsole, c.code);
        });
        EXPECT_TRUE(SameBytes(o.out, six + "配 管 の 材 質：" + thirteen + c.text + "\r\n" + six +
                                         "オリフィス材質：" + thirteen + c.text + "\r\n"))
            << "code " << c.code;
        // Both labels are 16 columns, so the text starts after 35 bytes on either line.
        const std::size_t second = o.out.find("\r\n") + 2;
        EXPECT_EQ(o.out.substr(35, 4), std::string(c.text, 4));
        EXPECT_EQ(o.out.substr(second + 35, 4), std::string(c.text, 4));
    }
}

TEST(Catalogue, NoReportLineForACodeOutsideOneToNine) {
    for (std::int32_t code : {0, 10, -1, INT32_MIN}) {
        auto o = run_in_process("", [&](Io& io) {
            materials::MATLNP(io, kConsole, code);
            materials::MATLNO(io, kConsole, code);
        });
        EXPECT_EQ(o.out, "") << "code " << code;
    }
}

}  // namespace

// The batch form's workbook options on the command line, and a build without the libraries.
// The workbooks themselves are tested against openpyxl (tests/workbook/test_workbook.py).
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

// Runs the program on command lines that ask for a workbook where none can be had, and expects
// exit status 2 with a fixed message on standard error. Both tests go through one helper, which
// supplies the same one-row input under a CSV and an .xlsx name. The row has 19 cells to match the
// header: the tag, two empty ones, and 16 from IGAS to DP.
const std::string kConditions =
    "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n"
    "FT-101,,," + test::worked_example_cells() + "\n";

test::Outcome batch(std::vector<std::string> args) {
    test::Spawn s;
    s.args = std::move(args);
    s.prepare = [](const std::string& dir) {
        // The stream is a temporary, so the file is flushed and closed when this statement ends.
        std::ofstream(dir + "/in.csv") << kConditions;
        std::ofstream(dir + "/in.xlsx") << kConditions;  // no ZIP: never opened without the libraries
    };
    return test::run_program("", s);
}

TEST(Workbook, SheetAndOutputFormatAreUsageErrorsWhereTheyCannotApply) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--batch", "in.csv", "--sheet", "S"}, "orifice: '--sheet' names a sheet of an .xlsx input, and 'in.csv' is none\n"},
        {{"--batch", "in.csv", "--output-format=xlsx"},
         "orifice: '--output-format=xlsx' needs '--output FILE': a workbook is never written to standard output\n"},
        {{"--batch", "in.csv", "--output-format=ods", "--output", "x"},
         "orifice: invalid argument 'ods' for '--output-format'\n"},
        {{"--sheet", "S"}, "orifice: '--sheet' goes with '--batch'\n"},
    };
    for (const auto& c : cases) {
        const test::Outcome o = batch(c.args);
        EXPECT_EQ(o.status, 2) << c.message;
        // Only the first line is compared, line feed included; without a line feed, npos + 1 wraps
        // to 0 and the empty result fails the comparison.
        EXPECT_EQ(o.err.substr(0, o.err.find('\n') + 1), c.message);
    }
}

TEST(Workbook, AProgramBuiltWithoutTheLibrariesSaysWhichPackagesBringThem) {
    if (ORIFICE_WORKBOOKS) GTEST_SKIP() << "this build has workbooks";
    const char* const message =
        "orifice: this orifice was built without workbooks (.xlsx): they need libxlsxwriter, libzip and "
        "expat (Debian: libxlsxwriter-dev libzip-dev libexpat1-dev)\n";
    // A workbook is asked for by the output's name, by the input's name, and by the option alone
    // with a name that has no extension.
    for (const auto& args : {std::vector<std::string>{"--batch", "in.csv", "--output", "out.xlsx"},
                             std::vector<std::string>{"--batch", "in.xlsx"},
                             std::vector<std::string>{"--batch", "in.csv", "--output-format=xlsx", "--output", "o"}}) {
        const test::Outcome o = batch(args);
        EXPECT_EQ(o.status, 2) << args[1];
        EXPECT_EQ(o.err, message) << args[1];
    }
}

}  // namespace

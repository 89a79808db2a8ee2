// The text layer: number output and input, records and their advances, PAUSE, STOP and the
// orderly stops.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "textio/console.hpp"
#include "tests/support.hpp"

using namespace textio;
using test::run_in_process;

namespace {

struct FCase {
    float v;
    int w, d;
    const char* shown;
};

TEST(FixedPoint, RoundsTheExactDecimalHalfUpToSevenDigits) {
    const FCase cases[] = {
        {0.5f, 8, 5, "  .50000"},         {-5.5f, 7, 2, "  -5.50"},
        {-0.001f, 7, 2, "    .00"},        {0.000033f, 9, 6, "  .000033"},
        {1000000.0f, 8, 5, "********"},    {0.125f, 5, 2, "  .13"},  // exact tie rounds up
        {12345.678f, 11, 3, "  12345.680"},  // eighth digit written as 0
        {20000.0f, 9, 2, " 20000.00"},      {0.3f, 5, 0, "   0."},
        {0.006f, 7, 2, "    .01"},          {-0.004f, 7, 2, "    .00"},
        {999.9996f, 8, 3, "1000.000"},      {9999999.0f, 12, 1, "   9999999.0"},
        {1.0e38f, 12, 1, "************"},   {254560.0f, 12, 1, "    254560.0"},
        {1.0f, 9, 6, " 1.000000"},          {-123.456f, 7, 2, "-123.46"},
        {-1234.56f, 7, 2, "*******"},       {0.0f, 8, 5, "  .00000"},
        {1.5f, 7, 2, "   1.50"},            {INFINITY, 6, 2, "******"},
    };
    for (const FCase& c : cases) {
        EXPECT_EQ(format_f(c.v, c.w, c.d), c.shown) << c.v << " F" << c.w << "." << c.d;
        // The same field without its leading blanks, as a result column holds it.
        const std::string_view shown = c.shown;
        char field[16];
        EXPECT_EQ(format_f_trimmed(c.v, c.w, c.d, field), shown.substr(shown.find_first_not_of(' ')))
            << c.v << " F" << c.w << "." << c.d;
    }
}

TEST(FixedPoint, EveryPrintedValueReadsBackToItsDigits) {
    // What F9.3 shows is the value rounded to its shown digits: reading it back and showing it
    // again gives the same field.
    for (int i = 0; i < 20000; ++i) {
        const float v = -1234.5f + static_cast<float>(i) * 7.77f;
        const std::string shown = format_f(v, 12, 3);
        float back = 0;
        ASSERT_EQ(parse_real(shown, 12, back), Conv::ok) << shown;
        EXPECT_EQ(format_f(back, 12, 3), shown);
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * 1e-6f + 0.0005f) << shown;
    }
}

// %.df of a double, against printf's own digits (the C library's exact expansion, rounded to
// the nearest, ties to even) and against hand-written fields.
TEST(FixedPoint, ADoubleAsPrintfWritesIt) {
    const struct {
        double v;
        int d;
        const char* shown;
    } cases[] = {
        {0.5, 0, "0"},        {1.5, 0, "2"},          {2.5, 0, "2"},  // exact ties go to the even digit
        {0.125, 2, "0.12"},   {0.375, 2, "0.38"},     {-0.0, 3, "-0.000"},
        {-0.0004, 3, "-0.000"}, {0.1, 6, "0.100000"}, {0.7, 20, "0.69999999999999995559"},
        {999.99995, 4, "1000.0000"},  // the double is 999.99995000000001255..., above the tie
        {0.99999996, 7, "1.0000000"}, {123456789012.0, 4, "123456789012.0000"},
        {1e22, 1, "10000000000000000000000.0"}, {4.9e-324, 6, "0.000000"},
        {INFINITY, 3, "inf"}, {-INFINITY, 3, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_fixed(c.v, c.d), c.shown) << c.v << " %." << c.d << "f";
    // Random bits, values from 2^-140 to 2^20 and points next to dyadic ties, at 0 to 13 decimals.
    std::uint64_t x = 88172645463325252u;
    const auto next = [&] { return x ^= x << 13, x ^= x >> 7, x ^= x << 17; };
    for (int i = 0; i < 300000; ++i) {
        const int d = static_cast<int>(next() % 14);
        double v = 0;
        switch (next() % 3) {
            case 0: v = std::bit_cast<double>(next()); break;
            case 1: v = std::ldexp(static_cast<double>(next() >> 11), static_cast<int>(next() % 160) - 192); break;
            default: {
                const double tie = std::ldexp(static_cast<double>(next() % 2000000), -static_cast<int>(next() % 30));
                v = next() % 3 == 0 ? tie : std::nextafter(tie, next() % 2 ? 1e300 : -1e300);
            }
        }
        if (next() % 2) v = -v;
        char want[400];
        std::snprintf(want, sizeof want, "%.*f", d, v);
        ASSERT_EQ(format_fixed(v, d), want) << std::hexfloat << v << " %." << d << "f";
    }
}

struct IntCase {
    const char* line;
    Conv conv;
    std::int32_t v;
};

TEST(InputFields, IntegerFieldI2) {
    const IntCase cases[] = {
        {"", Conv::ok, 0},        {"   ", Conv::ok, 0},       {" 3", Conv::ok, 3},
        {"3 ", Conv::ok, 3},      {"123", Conv::ok, 12},      {"-1", Conv::ok, -1},
        {"+2", Conv::ok, 2},      {"1,5", Conv::ok, 1},       {"\t4", Conv::ok, 4},
        {"a", Conv::invalid_integer, 0},  {"1a", Conv::invalid_integer, 0},
        {"-", Conv::invalid_integer, 0},  {"1.", Conv::invalid_integer, 0},
        {"1a999", Conv::invalid_integer, 0},  // only the field's two bytes count
    };
    for (const IntCase& c : cases) {
        std::int32_t v = 77;
        EXPECT_EQ(parse_integer(c.line, 2, v), c.conv) << '"' << c.line << '"';
        if (c.conv == Conv::ok) EXPECT_EQ(v, c.v) << '"' << c.line << '"';
        else EXPECT_EQ(v, 77) << "a failed conversion leaves the variable";
    }
    std::int32_t v = 0;
    EXPECT_EQ(parse_integer(std::string("\0" "1", 2), 2, v), Conv::invalid_integer);
    EXPECT_EQ(parse_integer("\x93\xfa", 2, v), Conv::invalid_integer);
    EXPECT_EQ(parse_integer("2147483647", 10, v), Conv::ok);
    EXPECT_EQ(v, 2147483647);
    EXPECT_EQ(parse_integer("-2147483648", 11, v), Conv::ok);
    EXPECT_EQ(v, INT32_MIN);
    EXPECT_EQ(parse_integer("2147483648", 10, v), Conv::integer_overflow);
}

struct RealCase {
    const char* line;
    Conv conv;
    float v;
};

TEST(InputFields, RealFieldF10) {
    const RealCase cases[] = {
        {"", Conv::ok, 0.0f},          {"1.5E3", Conv::ok, 1500.0f},  {"1.5e3", Conv::ok, 1500.0f},
        {"1.5D3", Conv::ok, 1500.0f},  {"1.5d3", Conv::ok, 1500.0f},  {"1.5+3", Conv::ok, 1500.0f},
        {"15+2", Conv::ok, 1500.0f},   {"-.5", Conv::ok, -0.5f},      {"1 2", Conv::ok, 12.0f},
        {"0.018", Conv::ok, 0.018f},   {"1.", Conv::ok, 1.0f},        {"1,5", Conv::ok, 1.0f},
        {"1.5E-3", Conv::ok, 0.0015f}, {"1E-50", Conv::ok, 0.0f},     {"+7", Conv::ok, 7.0f},
        {"12345678901", Conv::ok, 1234567890.0f},  // ten bytes of the field
        {"1000     2", Conv::ok, 10002.0f},
        // 7.038531E-26 lies 0.4999999999999999995 of a unit in the last place above the float
        // 0x1.5c87fap-84 (exact rational arithmetic); the double nearest to it lies exactly
        // halfway, 0x1.5c87fbp-84, and rounds on to the even 0x1.5c87fcp-84.
        {"7038531-32", Conv::ok, 0x1.5c87fap-84f},
        {"abc", Conv::invalid_real, 0},  {".", Conv::invalid_real, 0},  {"1.2.3", Conv::invalid_real, 0},
        {"1E", Conv::invalid_real, 0},   {"E5", Conv::invalid_real, 0}, {"1E+", Conv::invalid_real, 0},
        {"1-", Conv::invalid_real, 0},   {"--1", Conv::invalid_real, 0},
        {"1E39", Conv::real_overflow, 0}, {"-9E99", Conv::real_overflow, 0},
    };
    for (const RealCase& c : cases) {
        float v = 77;
        EXPECT_EQ(parse_real(c.line, 10, v), c.conv) << '"' << c.line << '"';
        if (c.conv == Conv::ok) EXPECT_EQ(v, c.v) << '"' << c.line << '"';
        else EXPECT_EQ(v, 77.0f);
    }
    float v = 0;
    EXPECT_EQ(parse_real("0.1", 10, v), Conv::ok);
    EXPECT_EQ(v, 0.1f) << "one rounding, to the nearest float";
    EXPECT_EQ(parse_real("\x82\x50", 10, v), Conv::invalid_real);
}

TEST(InputFields, TextFieldA20) {
    struct Case {
        const char* typed;
        const char* field;  // the 20 bytes kept
    };
    // CP932: \x93\xfa is one double-byte character, \xb1 half-width katakana, \x81\x40 a
    // full-width blank.
    const Case cases[] = {
        {"0123456789012345678901234", "01234567890123456789"},
        {"abc", "abc                 "},
        {"", "                    "},
        // A lead byte at byte 20 has lost its trail byte: a blank.
        {"1234567890123456789\x93\xfa", "1234567890123456789 "},
        // A valid pair at bytes 19 and 20 is kept.
        {"123456789012345678\x93\xfa", "123456789012345678\x93\xfa"},
        // Half-width katakana at byte 20 is one whole character.
        {"1234567890123456789\xb1", "1234567890123456789\xb1"},
        // A lead byte before a blank, or at the end of the answer.
        {"ab\x93 cd", "ab  cd              "},
        {"ab\x93", "ab                  "},
        // A trail byte that is also a lead byte is never taken as one: pairs from the start.
        {"a\x81\x81\x81", "a\x81\x81                 "},
    };
    for (const Case& c : cases) {
        const Text20 t = take_a20(c.typed);
        EXPECT_EQ(std::string(t.data(), 20), c.field) << c.typed;
    }
}

// ---- Records and their advances

TEST(Records, AdvanceByCarriageControlAndLineState) {
    auto o = run_in_process("", [](Io& io) {
        io.record(kConsole, ' ', {Text("a")});   // no line open: nothing before it
        io.record(kConsole, ' ', {Text("b")});   // CR LF
        io.record(kConsole, '0', {Text("c")});   // CR LF CR LF
        io.record(kConsole, '1', {Text("d")});   // new page
        io.record(kConsole, ' ', {X{3}, F{6, 2, 1.5f}, Text("|")});
        io.stop();
    });
    EXPECT_EQ(o.out, "a\r\nb\r\n\r\nc\r\n\f\b \rd\r\n     1.50|\r\nStop - Program terminated.\r\n\r\n");
    EXPECT_EQ(o.status, 0);
}

TEST(Records, ClearScreenThenRecordsStartOnLinesTwoAndThree) {
    auto o = run_in_process("", [](Io& io) {
        io.clear_screen();
        io.record(kConsole, ' ', {Text("x")});
        io.clear_screen();
        io.record(kConsole, '0', {Text("y")});
        io.stop();
    });
    EXPECT_EQ(o.out, "\x1b[2J\r\nx\r\n\x1b[2J\r\n\r\ny\r\nStop - Program terminated.\r\n\r\n");
}

TEST(Records, PromptAnswerAndTheLinesAfterIt) {
    auto o = run_in_process("5\nx\n7\n", [](Io& io) {
        std::int32_t v = 0;
        io.prompt(" A: ");
        EXPECT_TRUE(io.try_read_i2(v));
        io.record(kConsole, '0', {Text("after ok")});  // exactly one empty line above
        io.prompt(" B: ");
        EXPECT_FALSE(io.try_read_i2(v));
        EXPECT_EQ(v, 5);
        io.text_line("after error");  // one empty line between the answer and this record
        io.empty_line();
        EXPECT_EQ(io.read_i2(), 7);  // a plain read after a record: CR LF first
        io.stop();
    });
    EXPECT_EQ(o.out,
              "A: \r\nafter ok\r\nB: \r\nafter error\r\n\r\nStop - Program terminated.\r\n");
}

TEST(Records, PromptThenPauseSendsTheNextRecordWhole) {
    auto o = run_in_process("\n", [](Io& io) {
        io.empty_line();
        io.prompt(" P: ");
        io.pause();
        io.clear_screen();
        io.record(kConsole, ' ', {Text("r")});
        io.stop();
    });
    EXPECT_EQ(o.out, "\r\nP: \r\nPause - Please enter a blank line (to continue) or a DOS command.\r\n"
                     " \x1b[2J\r\nr\r\nStop - Program terminated.\r\n\r\n");
}

TEST(Records, ProgramTextsAreWrittenInCp932) {
    auto o = run_in_process("", [](Io& io) {
        io.text_line("入力エラーです");
        io.record(kConsole, ' ', {Text("｢"), Text("･"), Text("―"), Text("－")});
        io.stop();
    });
    EXPECT_EQ(o.out, "\x93\xfc\x97\xcd\x83\x47\x83\x89\x81\x5b\x82\xc5\x82\xb7\r\n"
                     "\xa2\xa5\x81\x5c\x81\x7c\r\nStop - Program terminated.\r\n\r\n");
}

// ---- Line input

TEST(LineInput, LinesEndAtLfWithOneCrDroppedAndALastLineWithoutLf) {
    auto o = run_in_process("ab\r\ncd\r\r\nef", [](Io& io) {
        EXPECT_EQ(std::string(io.read_a20().data(), 4), "ab  ");
        EXPECT_EQ(std::string(io.read_a20().data(), 4), "cd\r ");
        EXPECT_EQ(std::string(io.read_a20().data(), 4), "ef  ");
        io.read_a20();
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

TEST(LineInput, ALongLineKeepsOnlyWhatTheFieldUses) {
    std::string line(5'000'000, '7');
    line += "\n42\n";
    auto o = run_in_process(line, [](Io& io) {
        EXPECT_EQ(io.read_i2(), 77);
        EXPECT_EQ(io.read_i2(), 42);
        io.stop();
    });
    EXPECT_EQ(o.status, 0);
}

struct StopCase {
    const char* input;
    const char* report;
};

TEST(LineInput, WithoutErrorReturnAFailureEndsTheProgram) {
    const StopCase cases[] = {
        {"a\n", "F6101: READ(CON)\r\n- invalid INTEGER"},
        {"", "F6501: READ(CON)\r\n- end of file encountered"},
        {"\x1a\n", "F6501: READ(CON)\r\n- end of file encountered"},
    };
    for (const StopCase& c : cases) {
        auto o = run_in_process(c.input, [](Io& io) {
            io.prompt(" Q: ");
            io.read_i2();
        });
        EXPECT_EQ(o.status, 1) << c.input;
        EXPECT_EQ(o.err, std::string("\r\nrun-time error ") + c.report + "\r\n");
        EXPECT_EQ(o.out, "Q: \r\n") << "the open line is ended at program end";
    }
    const StopCase reals[] = {
        {"x\n", "F6103: READ(CON)\r\n- invalid REAL"},
        {"1e40\n", "F6104: READ(CON)\r\n- REAL math overflow"},
    };
    for (const StopCase& c : reals) {
        auto o = run_in_process(c.input, [](Io& io) { io.read_f10(); });
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.err, std::string("\r\nrun-time error ") + c.report + "\r\n");
    }
}

TEST(LineInput, WithErrorReturnCode26FailsAndTheEndOfInputStops) {
    auto o = run_in_process("\x1a\r\n", [](Io& io) {
        float v = 3;
        EXPECT_FALSE(io.try_read_f10(v));
        EXPECT_EQ(v, 3.0f);
        io.try_read_f10(v);  // the input has ended
        ADD_FAILURE() << "not reached";
    });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

// ---- PAUSE and STOP

TEST(Pause, RunsARepliedCommandOfTwoOrMoreCharacters) {
    test::InProcess opt;
    auto o = run_in_process("\n  \nx \t\nls -l  \n", [](Io& io) {
        io.empty_line();
        for (int i = 0; i < 4; ++i) io.pause();
        io.stop();
    }, &opt);
    ASSERT_EQ(opt.commands.size(), 1u);
    EXPECT_EQ(opt.commands[0], "ls -l");
    const std::string msg = "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
    EXPECT_EQ(o.out, "\r\n" + msg + "\r\n" + msg + "\r\n" + msg + "\r\n" + msg +
                         "\r\nStop - Program terminated.\r\n\r\n");
}

// A reply is run whole or not at all; when it is not, a line says why and the pause ends as
// after a command.
TEST(Pause, ARepliedCommandThatCannotRunWhole) {
    const std::string msg = "Pause - Please enter a blank line (to continue) or a DOS command.\r\n";
    struct Case {
        std::string reply;
        std::string fails;   // why the command cannot be started
        std::string shown;   // after the pause message
        std::vector<std::string> run;
    };
    const std::string c128 = "echo " + std::string(123, 'x');
    const Case cases[] = {
        {c128 + " \t ", "", "", {c128}},  // 128 bytes once the blanks and tabs are off
        {c128 + "y", "", "Pause - command not run: longer than 128 bytes.\r\n", {}},
        {c128 + std::string(1000, ' ') + "y", "", "Pause - command not run: longer than 128 bytes.\r\n", {}},
        {c128 + "\r", "", "", {c128}},  // the CR before the LF is no byte of the reply
        {std::string("rm x\0y", 6), "", "Pause - command not run: it holds a NUL byte.\r\n", {}},
        {"ls", "Resource temporarily unavailable",
         "Pause - command not run: Resource temporarily unavailable\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.reply));
        test::InProcess opt;
        opt.command_fails = c.fails;
        auto o = run_in_process(c.reply + "\n", [](Io& io) {
            io.pause();
            io.stop();
        }, &opt);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.out, msg + c.shown + "Stop - Program terminated.\r\n");
        EXPECT_EQ(opt.commands, c.run);
    }
}

TEST(Pause, EndOfInputStops) {
    auto o = run_in_process("", [](Io& io) { io.pause(); });
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
}

// ---- The printer

TEST(Printer, RecordsGoToUnit6AndTheOpenLineIsEndedAtProgramEnd) {
    test::InProcess opt;
    opt.prn = "old\r\n";
    auto o = run_in_process("", [](Io& io) {
        io.connect_printer();
        io.record(kPrinter, '0', {Text("r1")});
        io.connect_printer();  // already connected: nothing changes
        io.record(kPrinter, '1');
        io.stop();
    }, &opt);
    EXPECT_EQ(o.prn, "old\r\n\r\nr1\r\n\f\b \r\r\n");
    EXPECT_EQ(o.out, "Stop - Program terminated.\r\n");
}

// A report reaches the printer whole, in one write as its new-page record is written, or not
// at all; the end of the program then finds the printer as it was before the report began.
TEST(Printer, AReportIsWrittenWholeOrNotAtAll) {
    struct Case {
        const char* end;
        bool after_a_report;  // a whole report first
        bool full;            // the printer refuses the write
        std::string prn;
    };
    const std::string r1 = "\r\nr1\r\n\f\b \r";
    const Case cases[] = {
        {"math failure within the first report", false, false, "old\r\n"},
        {"math failure within the second report", true, false, "old\r\n" + r1 + "\r\n"},
        // Reported as the new-page record is written: nothing after it is shown.
        {"printer full", false, true, "old\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        test::InProcess opt;
        opt.prn = "old\r\n";
        opt.prn_full = c.full;
        auto o = run_in_process("", [&](Io& io) {
            io.connect_printer();
            if (c.after_a_report) {
                io.record(kPrinter, '0', {Text("r1")});
                io.record(kPrinter, '1');
            }
            io.record(kPrinter, '0', {Text("r2")});
            io.record(kPrinter, ' ', {Text("more of r2")});
            if (c.full) io.record(kPrinter, '1');
            io.text_line("after the report");
            textio::math_error("SQRT", MathFailure::domain);
        }, &opt);
        EXPECT_EQ(o.status, 1);
        EXPECT_EQ(o.prn, c.prn);
        if (c.full) {
            EXPECT_EQ(o.err, "\r\nrun-time error F6422: WRITE(PRN)\r\n- cannot write: No space left on device\r\n");
            EXPECT_EQ(o.out, "");
        }
    }
}

TEST(Printer, AnUnopenablePrinterIsAnOutputFailure) {
    test::InProcess opt;
    opt.prn_fails = true;
    auto o = run_in_process("", [](Io& io) { io.connect_printer(); }, &opt);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "\r\nrun-time error F6422: WRITE(PRN)\r\n- cannot open: Permission denied\r\n");
}

}  // namespace

namespace {

// ---- The edge of a UTF-8 console

// An answers stream read one byte at a time, the hardest split of a byte order mark.
class OneByteAtATime : public ByteSource {
public:
    explicit OneByteAtATime(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t read(char* buf, std::size_t n) override {
        if (at_ == bytes_.size() || n == 0) return 0;
        *buf = bytes_[at_++];
        return 1;
    }

private:
    std::string bytes_;
    std::size_t at_ = 0;
};

TEST(LineInput, AByteOrderMarkStartsOnlyAUtf8StreamAndIsSkipped) {
    struct Case {
        const char* what;
        std::string input;
        ConsoleEncoding keyboard;
        bool read;  // the first answer reads as 12
    };
    const Case cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" "12\n", ConsoleEncoding::utf8, true},
        {"UTF-8 without one", "12\n", ConsoleEncoding::utf8, true},
        {"UTF-8 with the mark's first two bytes only", "\xEF\xBB" "12\n", ConsoleEncoding::utf8, false},
        {"CP932, never touched", "\xEF\xBB\xBF" "12\n", ConsoleEncoding::cp932, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneByteAtATime keyboard(c.input);
        Devices d;
        d.keyboard = &keyboard;
        d.keyboard_encoding = c.keyboard;
        Io io(d);
        std::int32_t v = 0;
        EXPECT_EQ(io.try_read_i2(v), c.read);
        EXPECT_EQ(v, c.read ? 12 : 0);
    }
}

TEST(Utf8Console, ScreensAndAnswersConvertCharacterByCharacter) {
    struct Case {
        std::string from, to;
    };
    const Case screens[] = {
        {"\x1b[2J\r\n\f\b \r", "\x1b[2J\r\n\f\b \r"},  // control bytes pass
        {"\x82\xa0", "あ"},                          // two columns either way
        {"\x83\xc1\x81\x5c", "γ ― "},                // one column in UTF-8: a blank keeps the second
        {"\xb1\xdf", "ｱﾟ"},                          // half-width katakana stay one column
        {"\x85\x40", "??"},                          // an unassigned pair keeps its two columns
        {"a\x93", "a?"},                             // a lead byte without its trail byte
        {"\x93 ", "? "},
        {"\xfd\xa0", "??"},
    };
    for (const Case& c : screens) EXPECT_EQ(textio::screen_utf8(c.from), c.to) << c.to;
    const Case answers[] = {
        {"abc 1.5", "abc 1.5"},
        {"流量計", "\x97\xac\x97\xca\x8c\x76"},
        {"ｱ", "\xb1"},  // one byte, as A20 counts it
        {"é", "?"},     // no CP932 form
        {"\xe6\xb5", "?"},  // a character cut short
        {"\xc0\xaf", "??"},  // an overlong form
        {"\xed\xa0\x80", "???"},  // a surrogate
    };
    for (const Case& c : answers) EXPECT_EQ(textio::typed_cp932(c.from), c.to) << c.from;
}

}  // namespace

// Whatever is typed, the program stays within bounded memory and time: lines of any length,
// any byte values, and any number of refused answers in a row.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "dialogue/dialogue.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

using test::run_in_process;
using test::run_program;

namespace {

// A whole session, one answer per line: console report, dry gas, corner taps, then STOP.
std::vector<std::string> session() {
    return test::worked_example_answers({"2", "TAG-1", "JOB-2", "AIR"}, {"", "1", "", "3"});
}
enum Line : std::size_t { kPrint = 0, kTag = 1, kQmax = 6, kCheckPause = 19, kNextMenu = 20 };

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the shadow memory of the sanitizer dwarfs the program's own
#else
constexpr bool kSanitized = false;
#endif
constexpr long kMemoryLimitKb = 16 * 1024;

// Writes the lines before, one line of `length` bytes (head, then filler), and the lines after,
// a megabyte at a time.
void write_long_line(const std::string& path, const std::string& before, const std::string& head,
                     char filler, std::size_t length, const std::string& after) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(before.data(), 1, before.size(), f);
    std::fwrite(head.data(), 1, head.size(), f);
    const std::string chunk(1u << 20, filler);
    for (std::size_t n = head.size(); n < length; n += chunk.size())
        std::fwrite(chunk.data(), 1, std::min(chunk.size(), length - n), f);
    std::fputc('\n', f);
    std::fwrite(after.data(), 1, after.size(), f);
    ASSERT_EQ(std::fclose(f), 0);
}

// A line of 100 MB where one answer is expected is read in bounded memory, and only the bytes
// its field takes count: the run goes exactly as with those bytes alone.
TEST(Resources, AHundredMegabyteLineUsesOnlyWhatItsFieldTakes) {
    constexpr std::size_t kLong = 100u << 20;
    struct Case {
        const char* where;
        std::size_t line;
        std::string head;
        char filler;
        std::size_t field;  // bytes of the line the field takes
        std::string shows;  // what the run shows of those bytes
    };
    const Case cases[] = {
        {"print question (I2)", kPrint, "2 ", 'x', 2, test::sjis("（乾燥・湿りガス） (Ver 4.61)")},
        {"identification (A20)", kTag, "", 'T', 20, std::string(20, 'T') + "\r\n"},
        {"flow question (F10.0)", kQmax, "1234.5", '9', 10, "QMAX     1234.60"},
        // Only blanks after the command: a longer reply is not run at all.
        {"PAUSE (128 bytes)", kCheckPause, "echo paused #", ' ', 128, "paused\n"},
    };
    const auto baseline = run_program(test::joined(session()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        std::vector<std::string> lines = session();
        const std::string before = test::joined({lines.begin(), lines.begin() + c.line});
        const std::string after = test::joined({lines.begin() + c.line + 1, lines.end()});
        std::string short_line = c.head;
        short_line.resize(c.field, c.filler);
        lines[c.line] = short_line;
        const auto expected = run_program(test::joined(lines));

        const auto o = run_program("", {.prepare =
                                            [&](const std::string& dir) {
                                                write_long_line(dir + "/long", before, c.head,
                                                                c.filler, kLong, after);
                                            },
                                        .stdin_file = "long"});
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, expected.err);
        EXPECT_EQ(o.out, expected.out);
        EXPECT_NE(o.out.find(c.shows), std::string::npos);
        if (kSanitized) {
            EXPECT_LT(o.peak_rss_kb, baseline.peak_rss_kb + 4096);
        } else {
            EXPECT_LT(o.peak_rss_kb, kMemoryLimitKb);
        }
    }
}

// NUL, the end-of-file character inside a line and bytes 0x80-0xFF are no digits: a numeric
// field that holds one is a conversion error like a letter; a text field keeps them as typed.
TEST(Resources, NulAndEightBitBytesInNumericFieldsAreConversionErrors) {
    const std::string bad[] = {std::string("\0", 1), std::string("1\0", 2), "\x80", "\xff", "1\x1a",
                               "\x81\x40", "\x82\x4f"};  // a full-width blank and zero in CP932
    for (const std::string& b : bad) {
        SCOPED_TRACE(::testing::PrintToString(b));
        for (std::size_t line : {static_cast<std::size_t>(kPrint), static_cast<std::size_t>(kQmax)}) {
            // With error return: "入力エラーです" and the same question again, as after a letter.
            std::vector<std::string> with = session(), letter = session();
            with.insert(with.begin() + line, b);
            letter.insert(letter.begin() + line, "x");
            const auto o = run_in_process(test::joined(with), [](textio::Io& io) { dialogue::program(io, {}); });
            const auto x = run_in_process(test::joined(letter), [](textio::Io& io) { dialogue::program(io, {}); });
            EXPECT_EQ(o.status, 0);
            EXPECT_EQ(o.out, x.out);
            EXPECT_NE(o.out.find(test::sjis("入力エラーです")), std::string::npos);
        }
        // Without error return (a menu, a real of the amendment menu): the conversion report.
        std::vector<std::string> menu = session();
        menu[kNextMenu] = b;
        const auto m = run_in_process(test::joined(menu), [](textio::Io& io) { dialogue::program(io, {}); });
        EXPECT_EQ(m.status, 1);
        EXPECT_EQ(m.err, "\r\nrun-time error F6101: READ(CON)\r\n- invalid INTEGER\r\n");
        std::vector<std::string> amend = session();
        amend[kNextMenu] = "3";
        amend.insert(amend.begin() + kNextMenu + 1, {"2", b});
        const auto a = run_in_process(test::joined(amend), [](textio::Io& io) { dialogue::program(io, {}); });
        EXPECT_EQ(a.status, 1);
        EXPECT_EQ(a.err, "\r\nrun-time error F6103: READ(CON)\r\n- invalid REAL\r\n");
    }
}

TEST(Resources, TextFieldsKeepEveryByteAndTheReportShowsItUnchanged) {
    const std::string typed("\0\x80\xff\x1a\x81\x40 ab\x9f\xfc\0z", 13);
    std::vector<std::string> lines = session();
    lines[kTag] = typed;
    const auto o = run_in_process(test::joined(lines), [](textio::Io& io) { dialogue::program(io, {}); });
    EXPECT_EQ(o.status, 0);
    const std::string tag_line = test::sjis("\r\n      ＴＡＧ Ｎｏ：") + std::string(16, ' ') + typed +
                                 std::string(7, ' ') + "\r\n";
    EXPECT_NE(o.out.find(tag_line), std::string::npos);
}

// A refused answer costs the same whether it is the first or the hundred-thousandth: no buffer
// grows with the answers, no work is repeated over what went before.
TEST(Resources, ARefusedAnswerCostsTheSameTimeAndMemoryEveryTime) {
    const std::string question =
        "\r\n計算結果は、プリンターに印字しますか？\r\n1...印字する　　2...印字しない。: ";
    auto refused = [&](int n) {
        std::string answers;
        for (int i = 0; i < n; ++i) answers += "0\n";
        // The sanitizer holds freed memory back in a quarantine: without it, its heap shows what
        // the program keeps.
        return run_program(answers, {.env = {"ASAN_OPTIONS=quarantine_size_mb=0"}});
    };
    // The least of a few runs, to see through the noise of a busy machine.
    auto least = [&](int n, int runs) {
        test::Outcome best = refused(n);
        for (int i = 1; i < runs; ++i) {
            test::Outcome o = refused(n);
            if (o.cpu_seconds < best.cpu_seconds) best = std::move(o);
        }
        return best;
    };
    const auto few = least(1000, 5);
    const auto many = least(100000, 2);
    ASSERT_EQ(many.status, 1);
    ASSERT_EQ(many.err, "\r\nrun-time error F6501: READ(CON)\r\n- end of file encountered\r\n");
    std::string expected;
    for (int i = 0; i < 100000 + 1; ++i) expected += question;
    const std::string start = few.out.substr(0, few.out.find(test::sjis(question)));
    EXPECT_EQ(many.out, start + test::sjis(expected) + "\r\n");
    // The sanitizer's allocator takes some memory once while it warms up.
    EXPECT_LE(many.peak_rss_kb, few.peak_rss_kb + (kSanitized ? 4096 : 512));
    // 100 times the answers in at most 100 times the time of the short run, start-up included.
    EXPECT_LT(many.cpu_seconds, 100 * few.cpu_seconds + 0.05)
        << "1,000 refused answers: " << few.cpu_seconds << " s, 100,000: " << many.cpu_seconds << " s";
}

}  // namespace

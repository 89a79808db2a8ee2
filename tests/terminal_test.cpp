// The program on a UTF-8 terminal (a pseudo-terminal with LC_ALL=C.UTF-8): its screens arrive
// as UTF-8 with every record in the columns of its CP932 bytes, what is typed in UTF-8 reaches
// the report as CP932, backspace erases a whole Japanese character, and the terminal's settings
// are restored at the end. Also the command line and the console's encoding when forced.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

const std::vector<std::string> kAnswers =
    test::worked_example_answers({"1", "流量計器\x7f", "J-1", "空気"}, {"", "1", "", "3"});

struct Terminal {
    std::string out;  // everything the program wrote to the terminal
    std::string prn;
    int status = -1;
    bool iutf8_after = true;  // the terminal's IUTF8 flag once the program has ended
};

// Runs the program on a new pseudo-terminal without IUTF8, echo and output processing, in a
// fresh directory; the answers are typed once the first screen has arrived, so that the
// program's own terminal settings apply to them. 20 s at most.
Terminal run_on_terminal(const std::string& typed, std::vector<std::string> args = {}) {
    char templ[] = "/tmp/orifice-pty-XXXXXX";
    const std::string dir = mkdtemp(templ);
    termios t{};
    cfmakeraw(&t);
    t.c_lflag |= ICANON | ISIG | IEXTEN;
    t.c_iflag &= ~IUTF8;
    t.c_cc[VERASE] = 0x7f;
    t.c_cc[VEOF] = 4;
    t.c_cc[VMIN] = 1;
    Terminal r;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, &t, nullptr);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("LC_ALL", "C.UTF-8", 1);
        std::vector<char*> argv{const_cast<char*>(ORIFICE_BINARY)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(ORIFICE_BINARY, argv.data());
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool typed_in = false;
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buf[4096];
            const ssize_t n = read(master, buf, sizeof buf);
            if (n <= 0) break;  // EIO: the program has closed the terminal
            r.out.append(buf, static_cast<std::size_t>(n));
        }
        if (!typed_in && !r.out.empty()) {
            typed_in = write(master, typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    termios after{};
    if (tcgetattr(master, &after) == 0) r.iutf8_after = (after.c_iflag & IUTF8) != 0;
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    close(master);
    r.prn = test::read_file(dir + "/PRN");
    std::filesystem::remove_all(dir);
    return r;
}

std::vector<std::string> records(std::string s) {
    for (std::size_t at; (at = s.find("\x1b[H")) != std::string::npos;) s.erase(at, 3);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at; (at = s.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(s.substr(start, at - start));
    lines.push_back(s.substr(start));
    return lines;
}

// The ASCII characters of a CP932 record by byte offset (trail bytes skipped) ...
std::map<int, char> ascii_by_offset(const std::string& cp932) {
    std::map<int, char> m;
    for (std::size_t i = 0; i < cp932.size(); ++i) {
        const auto c = static_cast<unsigned char>(cp932[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) ++i;
        else if (c < 0x80) m[static_cast<int>(i)] = static_cast<char>(c);
    }
    return m;
}

// ... and of a UTF-8 record by display column, as the C.UTF-8 locale measures it; the blank that
// follows a one-column non-ASCII character fills its second column.
std::map<int, char> ascii_by_column(const std::string& utf8) {
    const locale_t c_utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    const locale_t old = uselocale(c_utf8);
    std::map<int, char> m;
    int column = 0;
    bool filler = false;
    std::mbstate_t st{};
    for (std::size_t i = 0; i < utf8.size();) {
        wchar_t wc;
        const std::size_t n = std::mbrtowc(&wc, utf8.data() + i, utf8.size() - i, &st);
        if (n == 0 || n > 4) break;
        if (wc < 0x80 && !(filler && wc == ' ')) m[column] = static_cast<char>(wc);
        const int w = wc < 0x20 ? 1 : wcwidth(wc);
        filler = wc >= 0x80 && w == 1 && !(wc >= 0xFF61 && wc <= 0xFF9F);  // not half-width katakana
        column += w;
        i += n;
    }
    uselocale(old);
    freelocale(c_utf8);
    return m;
}

TEST(Terminal, Utf8ScreensKeepTheColumnsAndTypedJapaneseReachesTheReport) {
    const std::string answers = test::joined(kAnswers);
    const Terminal term = run_on_terminal(answers);
    EXPECT_EQ(term.status, 0);
    EXPECT_FALSE(term.iutf8_after) << "the terminal's settings are restored";
    // The banner and the check screen, readable; each screen starts at the top.
    EXPECT_NE(term.out.find("\x1b[H\x1b[2J"), std::string::npos);
    EXPECT_NE(term.out.find("*   ｢オリフィスの絞り径」の計算     *"), std::string::npos);
    EXPECT_NE(term.out.find("*    適用範囲のチェック    *"), std::string::npos);
    EXPECT_NE(term.out.find("*  1･･･再計算( デ― タ入力 )   *"), std::string::npos)
        << "a one-column double-byte character is followed by a blank";
    // The same session redirected gives the CP932 screens; record by record, every ASCII
    // character stands in the column of its CP932 byte offset.
    std::string redirected_answers = answers;
    redirected_answers.replace(redirected_answers.find("流量計器\x7f"), std::strlen("流量計器\x7f"),
                               test::sjis("流量計"));
    redirected_answers.replace(redirected_answers.find("空気"), std::strlen("空気"), test::sjis("空気"));
    const test::Outcome file = test::run_program(redirected_answers);
    ASSERT_EQ(file.status, 0);
    const std::vector<std::string> shown = records(term.out), bytes = records(file.out);
    ASSERT_EQ(shown.size(), bytes.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(ascii_by_column(shown[i]), ascii_by_offset(bytes[i])) << "record " << i << ": " << shown[i];
    // Backspace took the whole 器; the report holds the CP932 bytes of what was typed.
    EXPECT_EQ(term.prn, file.prn);
    EXPECT_NE(term.prn.find(test::sjis("流量計") + std::string(14, ' ')), std::string::npos);
}

TEST(Terminal, SettingsAreRestoredAfterAFailureEnd) {
    const Terminal term = run_on_terminal("1\nTAG\n\x04");  // end of input at a question
    EXPECT_EQ(term.status, 1);
    EXPECT_NE(term.out.find("run-time error F6501"), std::string::npos);
    EXPECT_FALSE(term.iutf8_after);
}

TEST(Terminal, ForcedEncodingsApplyToRedirectedStreams) {
    const char* const answers[] = {"1", "流量計", "J-1", "AIR"};
    test::Spawn utf8;
    utf8.args = {"--encoding=utf-8"};
    const test::Outcome o = test::run_program(test::joined({std::begin(answers), std::end(answers)}), utf8);
    EXPECT_EQ(o.status, 1);  // the end of input after the fluid name
    EXPECT_NE(o.out.find("計算結果は、プリンターに印字しますか？"), std::string::npos);
    EXPECT_EQ(o.out.find("\x1b[H"), std::string::npos) << "a file is no terminal";
    test::Spawn cp932;
    cp932.args = {"--encoding", "cp932"};
    cp932.env = {"LC_ALL=C.UTF-8"};
    EXPECT_EQ(test::run_program("", cp932).out.substr(0, 4), "\x1b[2J");
    EXPECT_NE(test::run_program("", cp932).out.find(test::sjis("｢オリフィスの絞り径」")), std::string::npos);
}

// An answers file saved as UTF-8 and read without --encoding: one note on standard error, the
// screens and PRN as --encoding=cp932 gives them; none for CP932 or ASCII answers, or an encoding
// given.
TEST(Terminal, UTF8AnswersReadAsCP932AreNamedOnce) {
    const std::string note = "orifice: the answers look like UTF-8; give --encoding=utf-8 to read them so\n";
    const auto run = [](const std::string& tag, const std::string& fluid, std::vector<std::string> args) {
        test::Spawn s;
        s.args = std::move(args);
        return test::run_program(test::worked_example_text({"1", tag, "J-1", fluid}, {"", "1", "", "3"}), s);
    };
    const test::Outcome utf8 = run("FT-101 空気ライン", "空気", {});
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(utf8.err, note) << "once, for two answers";
    const test::Outcome forced = run("FT-101 空気ライン", "空気", {"--encoding=cp932"});
    EXPECT_EQ(forced.err, "");
    EXPECT_EQ(utf8.out, forced.out);
    EXPECT_EQ(utf8.prn, forced.prn);
    EXPECT_NE(utf8.prn.find("FT-101 \xE7\xA9\xBA"), std::string::npos) << "the UTF-8 bytes as they came";
    EXPECT_EQ(run(test::sjis("FT-101 空気ライン"), test::sjis("空気"), {}).err, "");
    EXPECT_EQ(run("FT-101", "AIR", {}).err, "");
    const test::Outcome read_so = run("FT-101 空気ライン", "空気", {"--encoding=UTF-8"});
    EXPECT_EQ(read_so.err, "");
    EXPECT_NE(read_so.prn.find(test::sjis("FT-101 空気ライン")), std::string::npos);
}

// The encodings in any letter case and by their common names: the screen of --encoding, the
// TAGNO in CP932 bytes that --input-encoding reads or refuses.
TEST(Terminal, EncodingsAreNamedInAnyCaseAndByTheirAliases) {
    const std::string sjis_screen = test::sjis("｢オリフィスの絞り径」");
    const std::string utf8_screen = "計算結果は、プリンターに印字しますか？";
    const std::string row = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,"
                            "D20,IMATO,DP\n" + test::sjis("空気") +
                            ",J,AIR," + test::worked_example_cells() + "\n";
    for (const char* name : {"UTF-8", "utf8", "Utf-8", "UTF8", "CP932", "sjis", "SJIS", "Shift_JIS", "shift_jis",
                             "Windows-31J", "windows-31j"}) {
        SCOPED_TRACE(name);
        const bool utf8 = std::tolower(name[0]) == 'u';
        test::Spawn console;
        console.args = {std::string("--encoding=") + name};
        const test::Outcome o = test::run_program("", console);
        EXPECT_NE(o.out.find(utf8 ? utf8_screen : sjis_screen), std::string::npos);
        test::Spawn batch;
        batch.args = {"--batch=-", std::string("--input-encoding=") + name};
        const test::Outcome b = test::run_program(row, batch);
        EXPECT_EQ(b.status, utf8 ? 1 : 0) << b.err;
        EXPECT_EQ(b.out.find("error: TAGNO: not valid UTF-8") != std::string::npos, utf8) << b.out;
    }
    for (const char* separator : {"TAB", "Tab", "tab"}) {
        test::Spawn batch;
        batch.args = {"--batch=-", std::string("--separator=") + separator};
        std::string tabs = row;
        std::replace(tabs.begin(), tabs.end(), ',', '\t');
        EXPECT_EQ(test::run_program(tabs, batch).status, 0) << separator;
    }
}

// The help names every option of the command line and the modes, in lines of at most 79
// columns (it is ASCII); -h is --help.
TEST(Terminal, TheHelpNamesEveryOptionInEightyColumns) {
    test::Spawn h;
    h.args = {"-h"};
    const test::Outcome o = test::run_program("", h);
    EXPECT_EQ(o.status, 0);
    test::Spawn help;
    help.args = {"--help"};
    EXPECT_EQ(o.out, test::run_program("", help).out);
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    // The long options as the parser's table has them: {"name", ...
    const std::string file = test::read_file(ORIFICE_SOURCE_DIR "/options.cpp");
    const std::size_t table = file.find("longs[] = {");
    ASSERT_NE(table, std::string::npos);
    const std::string source = file.substr(table, file.find("{nullptr", table) - table);
    int options = 0;
    for (std::size_t at = 0; (at = source.find("{\"", at)) != std::string::npos; ++options) {
        at += 2;
        const std::string name = source.substr(at, source.find('"', at) - at);
        EXPECT_NE(o.out.find("--" + name), std::string::npos) << name;
    }
    EXPECT_GE(options, 13);
    for (const char* mode : {"BORE_INSTALLED", "-h, --help", "ISO 5167-2:2003", "k = 2"})
        EXPECT_NE(o.out.find(mode), std::string::npos) << mode;
}

struct CommandLine {
    std::vector<std::string> args;
    int status;
    bool usage_on_stdout, usage_on_stderr;
    const char* stdout_text;
    const char* error = nullptr;  // a line of standard error
};

TEST(Terminal, CommandLine) {
    const CommandLine cases[] = {
        {{"--version"}, 0, false, false, "orifice 4.61\n"},
        {{"--help"}, 0, true, false, nullptr},
        {{"--bogus"}, 2, false, true, ""},
        {{"--encoding=latin1"}, 2, false, true, ""},
        {{"--encoding"}, 2, false, true, ""},
        {{"foo"}, 2, false, true, ""},
        {{"--", "foo"}, 2, false, true, ""},
        // The first of --help and --version wins and the rest is not read, as in GNU programs.
        {{"--help", "--version"}, 0, true, false, nullptr},
        {{"--version", "--help"}, 0, false, false, "orifice 4.61\n"},
        {{"--help", "--bogus"}, 0, true, false, nullptr},
        {{"--bogus", "--help"}, 2, false, true, ""},
        // -h is --help; another letter is refused by its name, as GNU programs say it.
        {{"-h"}, 0, true, false, nullptr},
        {{"-x"}, 2, false, true, "", "orifice: invalid option -- 'x'\n"},
        {{"-hx"}, 0, true, false, nullptr},
        // The options of the batch form need it.
        {{"--output=out.csv"}, 2, false, true, "", "orifice: '--output' goes with '--batch'\n"},
        {{"--report"}, 2, false, true, "", "orifice: '--report' goes with '--batch'\n"},
        {{"--input-encoding=utf-8"}, 2, false, true, "",
         "orifice: '--input-encoding' goes with '--batch'\n"},
        {{"--jobs=4"}, 2, false, true, "", "orifice: '--jobs' goes with '--batch'\n"},
        // A number of threads: decimal digits, 0 to 1024.
        {{"--batch=-", "--jobs=four"}, 2, false, true, "",
         "orifice: invalid argument 'four' for '--jobs': a number of threads from 0 to 1024\n"},
        {{"--batch=-", "--jobs=-1"}, 2, false, true, "", "invalid argument '-1' for '--jobs'"},
        {{"--batch=-", "--jobs=1025"}, 2, false, true, "", "invalid argument '1025' for '--jobs'"},
        {{"--batch=-", "--jobs=99999999999999999999"}, 2, false, true, "",
         "invalid argument '99999999999999999999' for '--jobs'"},
        {{"--batch=-", "--jobs="}, 2, false, true, "", "invalid argument '' for '--jobs'"},
    };
    for (const CommandLine& c : cases) {
        test::Spawn s;
        s.args = c.args;
        const test::Outcome o = test::run_program("", s);
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.out.find("Usage: orifice") == 0, c.usage_on_stdout);
        EXPECT_EQ(o.err.find("Usage: orifice") != std::string::npos, c.usage_on_stderr);
        if (c.stdout_text) {
            EXPECT_EQ(o.out, c.stdout_text);
        }
        if (c.error) {
            EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
        }
    }
}

}  // namespace

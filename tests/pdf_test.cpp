// The printed report as a PDF: the printer file read back into pages, records and characters,
// and `orifice --pdf` run on the README session's PRN and on a 20-page batch report, its pages
// checked with poppler's tools against the PRN converted by iconv(1).
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pdf/pdf.hpp"
#include "tests/support.hpp"
#include "tests/worked_example.hpp"

namespace {

// ---- The printer file read back ----

struct PagesCase {
    const char* what;
    std::string file;
    std::vector<std::vector<std::string>> pages;  // the records of each page
};

TEST(PrinterFile, SplitsIntoPagesAtTheNewPageAdvanceAndIntoRecordsAtTheLineEnds) {
    // The advances as textio writes them: ' ' CR LF; '0' CR LF CR LF (CR LF after a connect);
    // '1' CR LF FF BS SP CR; the program's end CR LF.
    const PagesCase cases[] = {
        {"one report", "\r\nA\r\n\r\nB\r\n\r\n\f\b \r\r\n", {{"", "A", "", "B", ""}}},
        {"two reports of one run: the second after the '1' record's line",
         "\r\nA\r\n\f\b \r\r\n\r\nB\r\n\f\b \r\r\n", {{"", "A"}, {"", "", "B"}}},
        {"a form feed and an escape inside a record end no page", "\r\nT\fA\x1bG\r\n\f\b \r\r\n",
         {{"", "T\fA\x1bG"}}},
        {"a last page of line ends only is left out", "\r\nA\r\n\f\b \r\r\n\r\n\r\n", {{"", "A"}}},
        {"an empty page between two is kept", "A\r\n\f\b \r\r\n\f\b \rB\r\n\f\b \r", {{"A"}, {""}, {"B"}}},
        {"a record of 200 bytes", std::string(200, 'x') + "\r\n\f\b \r", {{std::string(200, 'x')}}},
        {"bytes that are no CP932 text within 20 bytes, as a typed text may hold",
         "TAG \xFF" + std::string(18, 'y') + "\xFF\r\n\f\b \r", {{"TAG \xFF" + std::string(18, 'y') + "\xFF"}}},
        {"an empty file", "", {}},
        {"line ends only", "\r\n\r\n", {}},
    };
    for (const PagesCase& c : cases) {
        std::vector<pdf::Page> pages;
        std::string why;
        ASSERT_TRUE(pdf::read_pages(c.file, pages, why)) << c.what << ": " << why;
        std::vector<std::vector<std::string>> records;
        for (const pdf::Page& page : pages) records.push_back(page.records);
        EXPECT_EQ(records, c.pages) << c.what;
    }
}

TEST(PrinterFile, RefusesWhatNoPrinterFileHolds) {
    const struct {
        const char* what;
        std::string file;
        const char* why;
    } cases[] = {
        {"a record of 201 bytes", "\r\n" + std::string(201, 'x'), "record 2 of page 1 is longer than 200 bytes"},
        {"a CSV file with line feeds alone", std::string(150, 'a') + "\n" + std::string(150, 'b') + "\n",
         "record 1 of page 1 is longer than 200 bytes"},
        {"bytes that are no CP932 text 21 bytes apart", "A\r\n\f\b \rTAG \xFF" + std::string(19, 'y') + "\xFF",
         "record 1 of page 2 holds bytes that are not CP932 text"},
        {"a last page without its new page", "\r\nA\r\n\f\b \r\r\nB", "ends inside page 2 (a torn page)"},
        {"a page cut after a CP932 lead byte", "\r\nA\r\n\f\b \r\r\n\x83\x49\x83", "ends inside page 2 (a torn page)"},
        {"a page cut inside its new-page advance", "\r\nA\r\n\f\b", "ends inside page 1 (a torn page)"},
        {"no new-page advance at all", "\r\nA\r\n", "ends inside page 1 (a torn page)"},
    };
    for (const auto& c : cases) {
        std::vector<pdf::Page> pages;
        std::string why;
        EXPECT_FALSE(pdf::read_pages(c.file, pages, why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
}

TEST(PrinterFile, CharactersKeepTheColumnsOfTheirBytes) {
    // CP932: 0x8160 is U+FF5E, 0xB1 half-width katakana a, 0xED95 the NEC-selected 﨑 (U+FA11);
    // 0x8540 is a pair with no character, 0xFF no byte of CP932.
    const auto got = pdf::cells("A\x81\x60\xB1\x1b\xED\x95\x85\x40\xFF ");
    const std::vector<std::tuple<std::string, int, int, bool>> expected = {
        {"A", 0, 1, false},      {"～", 1, 2, false},      {"ｱ", 3, 1, false},
        {"\uFFFD", 4, 1, true},  {"﨑", 5, 2, false},      {"\uFFFD", 7, 1, true},
        {"\uFFFD", 8, 1, true},  {"\uFFFD", 9, 1, true},  {" ", 10, 1, false},
    };
    std::vector<std::tuple<std::string, int, int, bool>> cells;
    for (const pdf::Cell& c : got) cells.emplace_back(c.utf8, c.column, c.width, c.mark);
    EXPECT_EQ(cells, expected);
}

TEST(PrinterFile, TheTagNumberIsTheTypedTextAfterItsLabel) {
    const std::string label = test::sjis("      ＴＡＧ Ｎｏ：") + std::string(16, ' ');
    const struct {
        std::string record;
        std::string tag;
    } cases[] = {
        {label + "FT-101" + std::string(14, ' '), "FT-101"},
        {label + "  " + test::sjis("流量計") + " 1" + std::string(10, ' '), "流量計 1"},
        {label + std::string(20, ' '), ""},
        {label + "FT", "FT"},  // cut short
        {test::sjis("      製　番：") + std::string(21, ' ') + "J-1", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pdf::tag_number({{"", c.record}}), c.tag) << test::utf8(c.record);
}

// ---- orifice --pdf ----

using test::output_of;

bool have_poppler() {
    return std::system("{ command -v pdftotext && command -v pdfinfo && command -v pdffonts; } >/dev/null 2>&1") == 0;
}
#define NEEDS_POPPLER()                                                                                    \
    if (!have_poppler()) GTEST_SKIP() << "poppler's tools (Debian: poppler-utils) are not installed: skipped"

constexpr bool kPdfOutput = ORIFICE_PDF_OUTPUT;
#define NEEDS_PDF_OUTPUT() \
    if (!kPdfOutput) GTEST_SKIP() << "this build has no PDF output (cairo, pango): skipped"

// The files of a directory, but the test's own (.input, .stdout, .stderr, .rusage); a hidden
// temporary file of the program is among them.
std::vector<std::string> files_of(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename();
        if (name != ".input" && name != ".stdout" && name != ".stderr" && name != ".rusage") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// orifice --pdf run in a directory holding PRN (when `prn` is set) with its modification time
// `mtime`; what it wrote to out.pdf, and the files it left.
struct PdfRun {
    test::Outcome outcome;
    std::string pdf;
    bool written = false;
    std::vector<std::string> files;
};
PdfRun make_pdf(const std::string* prn, std::vector<std::string> args = {"--pdf", "out.pdf"},
                std::vector<std::string> env = {}, std::time_t mtime = 1600000000) {
    PdfRun r;
    test::Spawn s;
    s.args = std::move(args);
    s.env = std::move(env);
    s.prepare = [&](const std::string& dir) {
        if (!prn) return;
        std::ofstream(dir + "/PRN", std::ios::binary) << *prn;
        const utimbuf times{mtime, mtime};
        utime((dir + "/PRN").c_str(), &times);
    };
    s.inspect = [&](const std::string& dir) {
        r.pdf = test::read_file(dir + "/out.pdf", &r.written);
        r.files = files_of(dir);
    };
    r.outcome = test::run_program("", s);
    return r;
}

// The README session's answers: FT-101, corner taps, the report printed. `tag` and `fluid`
// replace its TAG number and fluid name.
std::string readme_answers(const std::string& tag = "FT-101", const std::string& fluid = "AIR") {
    return test::worked_example_text({"1", tag, "J-2024-07", fluid}, {"", "1", "", "3"});
}
std::string readme_prn() { return test::run_program(readme_answers()).prn; }

// Twenty report pages (or `rows`) from --batch --report: tags FT-101 to FT-120, the three ISO
// tap types, dry and wet gas.
std::string batch_prn(int rows = 20) {
    std::string csv = "TAGNO,SEIBAN,FLUID,IGAS,ITAP,QMAX,QAV,GAMMAN,PHAI,T1,IPUNIT,P1,K,IITA,KAPPA,IMATP,D20,IMATO,DP\n";
    for (int i = 1; i <= rows; ++i)
        csv += "FT-" + std::to_string(100 + i) + ",J-1,AIR," + (i % 2 ? "1" : "2") + "," +
               std::to_string(1 + i % 3) + "," + std::to_string(1000 + 50 * i) + ",800,1.293," +
               (i % 2 ? "" : "60") + ",20,2,1000,1,0.018,1.4,1,100,1,2500\n";
    test::Spawn s;
    s.args = {"--batch", "-", "--report"};
    return test::run_program(csv, s).prn;
}

// A temporary file holding `bytes`, removed with the object.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string& bytes) {
        char templ[] = "/tmp/orifice-pdf-XXXXXX";
        const int fd = mkstemp(templ);
        path = templ;
        std::ofstream(path, std::ios::binary) << bytes;
        close(fd);
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// The pages of a printer file in UTF-8 by iconv(1), each as its lines (split at CR LF). The
// form feeds start the pages; the last, which holds only the final line end, is left out.
std::vector<std::vector<std::string>> iconv_pages(const std::string& prn) {
    const TempFile file(prn);
    const std::string utf8 = test::output_of("iconv -f CP932 -t UTF-8 " + file.path);
    std::vector<std::vector<std::string>> pages(1);
    std::size_t from = 0;
    for (std::size_t end; (end = utf8.find("\r\n", from)) != std::string::npos; from = end + 2) {
        std::string line = utf8.substr(from, end - from);
        if (line.rfind("\f\b \r", 0) == 0) {
            pages.emplace_back();
            line.erase(0, 4);
        }
        pages.back().push_back(line);
    }
    pages.pop_back();
    return pages;
}

// The words of a line: what lies between blanks (ASCII, and the ideographic U+3000 of 製　番,
// which pdftotext takes as a blank).
std::vector<std::string> words(std::string line) {
    for (std::size_t at; (at = line.find("\u3000")) != std::string::npos;) line.replace(at, 3, " ");
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The columns of a UTF-8 text in CP932: one for ASCII and half-width katakana, two for the rest.
int cp932_columns(const std::string& utf8) {
    int columns = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        const bool half_width = n == 3 && utf8.compare(i, 3, "\uFF61") >= 0 && utf8.compare(i, 3, "\uFF9F") <= 0;
        columns += n == 1 || half_width ? 1 : 2;
        i += n;
    }
    return columns;
}

// Whether each character of a UTF-8 text is of three bytes and two columns, as the report's kanji,
// kana and full-width forms are.
bool full_width_only(const std::string& utf8) {
    for (std::size_t i = 0; i < utf8.size(); i += 3)
        if ((static_cast<unsigned char>(utf8[i]) & 0xF0) != 0xE0 || cp932_columns(utf8.substr(i, 3)) != 2) return false;
    return !utf8.empty();
}

// A word as pdftotext -bbox gives it: its text, left and right edges and top.
struct BoxedWord {
    std::string text;
    double x, right, y;
};
std::vector<BoxedWord> boxed_words(const std::string& pdf_path, int page) {
    const std::string html = test::output_of("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                       std::to_string(page) + " " + pdf_path + " -");
    std::vector<BoxedWord> out;
    // <word xMin="X" yMin="Y" xMax="R" yMax="..">TEXT</word>
    for (std::size_t at = 0; (at = html.find("<word xMin=\"", at)) != std::string::npos;) {
        const double x = std::strtod(html.c_str() + at + 12, nullptr);
        const double right = std::strtod(html.c_str() + html.find("xMax=\"", at) + 6, nullptr);
        const double y = std::strtod(html.c_str() + html.find("yMin=\"", at) + 6, nullptr);
        const std::size_t from = html.find('>', at) + 1, to = html.find("</word>", from);
        std::string text = html.substr(from, to - from);
        for (const auto& [entity, c] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
            for (std::size_t e; (e = text.find(entity)) != std::string::npos;) text.replace(e, std::strlen(entity), c);
        out.push_back({text, x, right, y});
        at = to;
    }
    // In reading order: line by line (a point apart at least), each from the left.
    std::sort(out.begin(), out.end(), [](const BoxedWord& a, const BoxedWord& b) {
        return std::fabs(a.y - b.y) > 1 ? a.y < b.y : a.x < b.x;
    });
    return out;
}

// The checks of a PDF made of `prn` by poppler's tools: one page for each report page; on each,
// the words of the PRN page's lines in order, each at its column times one pitch (within half a
// column), a word of full-width characters as wide as their columns (IPAGothic's full-width
// character is 1 em, two pitches); every font an embedded subset of IPAGothic.
void check_pages(const std::string& prn, const std::string& pdf, std::size_t expected_pages) {
    const TempFile file(pdf);
    const std::vector<std::vector<std::string>> pages = iconv_pages(prn);
    ASSERT_EQ(pages.size(), expected_pages);
    EXPECT_NE(test::output_of("pdfinfo " + file.path).find("\nPages:           " + std::to_string(expected_pages) + "\n"),
              std::string::npos);

    // Each word with its column, and where pdftotext finds it; the words of full-width characters
    // alone with their columns and their width.
    std::vector<std::pair<int, double>> placed, full_width;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string page_number = std::to_string(p + 1);
        std::vector<std::string> expected_lines, text_lines;
        std::vector<std::pair<std::string, int>> expected_words;
        for (const std::string& line : pages[p]) {
            std::string joined;
            for (const std::string& w : words(line)) joined += (joined.empty() ? "" : " ") + w;
            if (!joined.empty()) expected_lines.push_back(joined);
            std::string spaced = line;
            for (std::size_t at; (at = spaced.find("\u3000")) != std::string::npos;) spaced.replace(at, 3, "  ");
            for (std::size_t at = 0; (at = spaced.find_first_not_of(' ', at)) != std::string::npos;) {
                const std::size_t end = std::min(spaced.find(' ', at), spaced.size());
                expected_words.emplace_back(spaced.substr(at, end - at), cp932_columns(spaced.substr(0, at)));
                at = end;
            }
        }
        std::istringstream text(test::output_of("pdftotext -layout -f " + page_number + " -l " + page_number + " " +
                                          file.path + " -"));
        for (std::string line; std::getline(text, line);) {
            std::string joined;
            for (const std::string& w : words(line)) joined += (joined.empty() ? "" : " ") + w;
            if (!joined.empty() && joined != "\f") text_lines.push_back(joined);
        }
        EXPECT_EQ(text_lines, expected_lines) << "page " << page_number;

        const std::vector<BoxedWord> boxed = boxed_words(file.path, static_cast<int>(p + 1));
        ASSERT_EQ(boxed.size(), expected_words.size()) << "page " << page_number;
        for (std::size_t w = 0; w < boxed.size(); ++w) {
            EXPECT_EQ(boxed[w].text, expected_words[w].first) << "page " << page_number;
            placed.emplace_back(expected_words[w].second, boxed[w].x);
            if (full_width_only(boxed[w].text))
                full_width.emplace_back(cp932_columns(boxed[w].text), boxed[w].right - boxed[w].x);
        }
    }
    // x = left + column * pitch by least squares over every word of the file; then every word
    // lies within half a column of its place.
    double n = 0, sc = 0, sx = 0, scc = 0, scx = 0;
    for (const auto& [c, x] : placed) n += 1, sc += c, sx += x, scc += double(c) * c, scx += c * x;
    const double pitch = (n * scx - sc * sx) / (n * scc - sc * sc);
    const double left = (sx - pitch * sc) / n;
    ASSERT_GT(pitch, 4.0);  // points: 80 columns fill most of an A4 width
    for (const auto& [c, x] : placed)
        EXPECT_LT(std::fabs(x - (left + c * pitch)), pitch / 2) << "column " << c << " at x " << x;
    EXPECT_FALSE(full_width.empty());
    for (const auto& [columns, width] : full_width)
        EXPECT_NEAR(width, columns * pitch, pitch / 200) << columns << " columns of full-width characters";

    std::istringstream fonts(test::output_of("pdffonts " + file.path));
    std::string line;
    std::getline(fonts, line);
    std::getline(fonts, line);  // the heading and its rule
    int listed = 0;
    for (; std::getline(fonts, line); ++listed) {
        // name, type, encoding, then emb sub uni and the object's number and generation
        const std::vector<std::string> f = words(line);
        ASSERT_GE(f.size(), 8u) << line;
        const std::string name = f[0];
        EXPECT_TRUE(name.size() == 16 && name.substr(6) == "+IPAGothic" &&
                    std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
            << line;
        EXPECT_EQ(f[f.size() - 5], "yes") << "embedded: " << line;
        EXPECT_EQ(f[f.size() - 4], "yes") << "a subset: " << line;
    }
    EXPECT_GT(listed, 0);
}

TEST(Pdf, TheReadmeSessionAndATwentyPageBatchReportAreSearchableAlignedPages) {
    NEEDS_PDF_OUTPUT();
    NEEDS_POPPLER();
    const struct {
        const char* what;
        std::string prn;
        std::size_t pages;
        std::string title, subject;  // the start of the subject
    } cases[] = {
        {"the README session", readme_prn(), 1, "FT-101", "1: FT-101"},
        {"twenty rows of --batch --report", batch_prn(), 20,
         "FT-101, FT-102, FT-103, FT-104, FT-105, FT-106, FT-107, FT-108, FT-109, FT-110, FT-111, FT-112, "
         "FT-113, FT-114, FT-115, FT-116, FT-117, FT-118, FT-119, FT-120",
         "1: FT-101; 2: FT-102; 3: FT-103;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PdfRun r = make_pdf(&c.prn);
        ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
        EXPECT_EQ(r.outcome.err, "");
        EXPECT_EQ(r.files, (std::vector<std::string>{"PRN", "out.pdf"}));
        check_pages(c.prn, r.pdf, c.pages);
        const TempFile file(r.pdf);
        const std::string info = test::output_of("pdfinfo " + file.path);
        EXPECT_EQ(info.rfind("Title:           " + c.title + "\nSubject:         " + c.subject, 0), 0u) << info;
        EXPECT_NE(test::output_of("pdftotext " + file.path + " -").find("オリフィス"), std::string::npos);
    }
}

TEST(Pdf, ControlBytesOfATypedTextAreMarksAndTheTildeIsTheFullWidthOne) {
    NEEDS_PDF_OUTPUT();
    NEEDS_POPPLER();
    // A form feed and an escape typed into TAGNO; 0x8160 typed before the fluid name.
    const std::string prn = test::run_program(readme_answers("FT\f1\x1b", "\x81\x60" "AIR")).prn;
    const PdfRun r = make_pdf(&prn);
    ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
    const TempFile file(r.pdf);
    EXPECT_NE(test::output_of("pdfinfo " + file.path).find("\nPages:           1\n"), std::string::npos);
    const std::string text = test::output_of("pdftotext " + file.path + " -");
    EXPECT_NE(text.find("FT\uFFFD1\uFFFD"), std::string::npos) << text;
    EXPECT_NE(text.find("\uFF5EAIR"), std::string::npos) << text;
}

TEST(Pdf, TheSameFileGivesTheSameBytesDatedBySourceDateEpochOrItsModificationTime) {
    NEEDS_PDF_OUTPUT();
    NEEDS_POPPLER();
    const std::string prn = readme_prn();
    const PdfRun first = make_pdf(&prn, {"--pdf", "out.pdf"}, {"SOURCE_DATE_EPOCH="});
    const PdfRun second = make_pdf(&prn, {"--pdf", "out.pdf"}, {"SOURCE_DATE_EPOCH="});
    ASSERT_TRUE(first.written && second.written);
    EXPECT_TRUE(first.pdf == second.pdf);
    // 1600000000 s after the epoch is 2020-09-13 12:26:40 UTC; 1700000000 is 2023-11-14 22:13:20.
    const struct {
        std::vector<std::string> env;
        const char* date;
    } cases[] = {
        {{"SOURCE_DATE_EPOCH="}, "Sun Sep 13 12:26:40 2020 UTC"},
        {{"SOURCE_DATE_EPOCH=1700000000"}, "Tue Nov 14 22:13:20 2023 UTC"},
    };
    for (const auto& c : cases) {
        const PdfRun r = make_pdf(&prn, {"--pdf", "out.pdf"}, c.env);
        const TempFile file(r.pdf);
        const std::string info = test::output_of("TZ=UTC pdfinfo " + file.path);
        EXPECT_NE(info.find(std::string("\nCreationDate:    ") + c.date + "\n"), std::string::npos) << info;
    }
}

TEST(Pdf, EachFaultIsOneLineExitStatusTwoAndNoFileLeft) {
    NEEDS_PDF_OUTPUT();
    const std::string readme = readme_prn(), empty, csv = std::string(150, 'a') + "\n" + std::string(150, 'b') + "\n";
    const struct {
        const char* what;
        const std::string* prn;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string err;
    } cases[] = {
        {"a missing file", nullptr, {"--pdf", "out.pdf"}, {}, "orifice: PRN: No such file or directory\n"},
        {"an empty file", &empty, {"--pdf", "out.pdf"}, {}, "orifice: PRN holds no report page\n"},
        {"a file that is no printer file", &csv, {"--pdf", "out.pdf"}, {},
         "orifice: PRN is not a printer file: record 1 of page 1 is longer than 200 bytes\n"},
        {"an OUT in a missing directory", &readme, {"--pdf", "no/out.pdf"}, {},
         "orifice: cannot write no/out.pdf: No such file or directory\n"},
        {"an OUT that is a directory", &readme, {"--pdf", "."}, {}, "orifice: cannot write .: Is a directory\n"},
        {"an OUT that is the printer file", &readme, {"--pdf", "./PRN", "PRN"}, {},
         "orifice: cannot write ./PRN: it is the printer file itself\n"},
        {"a font that is not installed", &readme, {"--pdf", "out.pdf"}, {"ORIFICE_PDF_FONT=No Such Gothic"},
         "orifice: the font No Such Gothic is not installed (Debian: apt-get install fonts-ipafont-gothic)\n"},
    };
    for (const auto& c : cases) {
        const PdfRun r = make_pdf(c.prn, c.args, c.env);
        EXPECT_EQ(r.outcome.status, 2) << c.what;
        EXPECT_EQ(r.outcome.err, c.err) << c.what;
        EXPECT_EQ(r.files, c.prn ? std::vector<std::string>{"PRN"} : std::vector<std::string>{}) << c.what;
    }
}

// The faults of a real machine: what each run says and leaves. old.pdf holds "old" before each.
TEST(Pdf, AFaultLeavesTheOldPdfAndNoTemporaryFile) {
    NEEDS_PDF_OUTPUT();
    const std::string readme = readme_prn(), pages = batch_prn(), many = batch_prn(400);
    // Page 8 cut right after the lead byte of its first double-byte character.
    std::size_t page_8 = 0;
    for (int n = 0; n < 7; ++n) page_8 = pages.find("\r\n\f\b \r", page_8) + 6;
    std::size_t lead = page_8;
    while (static_cast<unsigned char>(pages[lead]) < 0x81) ++lead;
    const std::string torn = pages.substr(0, lead + 1);
    const auto link_to_old = [](const std::string& dir) {
        std::ofstream(dir + "/old.pdf") << "old";
        symlink("old.pdf", (dir + "/out.pdf").c_str());
    };
    // Sends SIGTERM to the program once its temporary file is there: a watcher forked just before
    // the program starts, which gives up after 10 s.
    const auto terminate_while_written = [] {
        const pid_t program = getpid();
        if (fork() != 0) return;
        for (int fd = 0; fd < 3; ++fd) close(fd);
        for (int tries = 0; tries < 10000; ++tries, usleep(1000))
            for (const auto& e : std::filesystem::directory_iterator("."))
                if (e.path().filename().string().rfind(".old.pdf.", 0) == 0) {
                    kill(program, SIGTERM);
                    _exit(0);
                }
        _exit(0);
    };
    const struct {
        const char* what;
        const std::string* prn;
        test::Spawn spawn;
        int status;
        std::string err;
        std::vector<std::string> files;
        const char* old;  // what old.pdf holds at the end: "old", or a PDF
    } cases[] = {
        {"OUT a link to a regular file: its target replaced, the link kept", &readme,
         {.prepare = link_to_old, .args = {"--pdf", "out.pdf"}}, 0, "", {"PRN", "old.pdf", "out.pdf"}, "%PDF-"},
        {"SIGTERM while OUT, a link, is written", &many,
         {.prepare = link_to_old, .args = {"--pdf", "out.pdf"}, .in_child = terminate_while_written}, 1000 + SIGTERM,
         "", {"PRN", "old.pdf", "out.pdf"}, "old"},
        {"OUT /dev/full", &readme, {.prepare = link_to_old, .args = {"--pdf", "/dev/full"}}, 2,
         "orifice: cannot write /dev/full: No space left on device\n", {"PRN", "old.pdf", "out.pdf"}, "old"},
        {"a file-size limit of 4 KiB", &readme,
         {.prepare = link_to_old,
          .args = {"--pdf", "out.pdf"},
          .in_child = [] {
              const rlimit limit{4096, 4096};
              setrlimit(RLIMIT_FSIZE, &limit);
          }},
         2, "orifice: cannot write out.pdf: File too large\n", {"PRN", "old.pdf", "out.pdf"}, "old"},
        {"a PRN torn inside page 8", &torn, {.prepare = link_to_old, .args = {"--pdf", "out.pdf"}}, 2,
         "orifice: PRN ends inside page 8 (a torn page): no PDF written\n", {"PRN", "old.pdf", "out.pdf"}, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::Spawn s = c.spawn;
        std::string old;
        bool still_a_link = false;
        s.prepare = [&](const std::string& dir) {
            std::ofstream(dir + "/PRN", std::ios::binary) << *c.prn;
            c.spawn.prepare(dir);
        };
        std::vector<std::string> files;
        s.inspect = [&](const std::string& dir) {
            old = test::read_file(dir + "/old.pdf");
            struct stat st {};
            still_a_link = lstat((dir + "/out.pdf").c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            files = files_of(dir);
        };
        const test::Outcome o = test::run_program("", s);
        EXPECT_EQ(o.status, c.status);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(old.substr(0, 5), std::string(c.old).substr(0, 5));
        EXPECT_TRUE(std::string(c.old) != "old" || old == "old") << old.substr(0, 40);
        EXPECT_TRUE(still_a_link);
    }
}

// The PDF of 40 report pages (108,532 bytes of PRN, beyond one 64 KiB read of the page reader)
// as the build that read the whole file at once made it, with the libraries and font it was made
// with: its SHA-256, by sha256sum(1).
TEST(Pdf, FortyPagesReadAsAStreamGiveTheBytesOfTheWholeFileRead) {
    NEEDS_PDF_OUTPUT();
    constexpr const char* kSha256 = "c6bdba25f6af1e02ebeaecd50cb7d21982cf4892de5a17378aa5b51fc6ee088a";
    const std::string font = test::output_of("fc-match -f '%{file} %{fontversion}' IPAGothic");
    if (std::string(ORIFICE_CAIRO_VERSION) != "1.16.0" || std::string(ORIFICE_PANGO_VERSION) != "1.50.12" ||
        font != "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf 198574")
        GTEST_SKIP() << "the bytes were made with cairo 1.16.0, pango 1.50.12 and IPAGothic 198574; this build has "
                     << ORIFICE_CAIRO_VERSION << ", " << ORIFICE_PANGO_VERSION << " and " << font << ": skipped";
    const std::string prn = batch_prn(40);
    ASSERT_EQ(prn.size(), 108532u);
    const PdfRun r = make_pdf(&prn, {"--pdf", "out.pdf"}, {"SOURCE_DATE_EPOCH=1600000000"});
    ASSERT_EQ(r.outcome.status, 0) << r.outcome.err;
    const TempFile file(r.pdf);
    EXPECT_EQ(test::output_of("sha256sum " + file.path).substr(0, 64), kSha256);
}

// A report that a writer is appending under its exclusive lock is read once it is whole: --pdf
// started between the two halves of a page waits for the lock and makes the PDF of both pages.
TEST(Pdf, ThePrinterFileIsReadUnderASharedLock) {
    NEEDS_PDF_OUTPUT();
    const std::string prn = readme_prn();
    const std::string whole = prn + prn;
    const std::size_t half = prn.size() + prn.size() / 2;
    const PdfRun both = make_pdf(&whole, {"--pdf", "out.pdf"}, {"SOURCE_DATE_EPOCH=1600000000"});
    ASSERT_EQ(both.outcome.status, 0) << both.outcome.err;
    test::Spawn s;
    s.args = {"--pdf", "out.pdf"};
    s.env = {"SOURCE_DATE_EPOCH=1600000000"};
    int lock = -1;
    s.prepare = [&](const std::string& dir) {
        std::ofstream(dir + "/PRN", std::ios::binary) << whole.substr(0, half);
        lock = open((dir + "/PRN").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        // The rest of the page once the program has started, then the lock let go: a child of
        // the test that outlives the start.
        if (fork() == 0) {
            usleep(300000);
            if (write(lock, whole.data() + half, whole.size() - half) < 0) _exit(1);
            flock(lock, LOCK_UN);
            _exit(0);
        }
    };
    std::string pdf;
    s.inspect = [&](const std::string& dir) { pdf = test::read_file(dir + "/out.pdf"); };
    const test::Outcome o = test::run_program("", s);
    close(lock);
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(pdf == both.pdf);
}

TEST(Pdf, AnOutThatIsNoRegularFileIsWrittenInPlace) {
    NEEDS_PDF_OUTPUT();
    const std::string prn = readme_prn();
    const PdfRun r = make_pdf(&prn, {"--pdf", "/dev/stdout"});
    EXPECT_EQ(r.outcome.status, 0) << r.outcome.err;
    EXPECT_EQ(r.outcome.out.substr(0, 5), "%PDF-");
    EXPECT_EQ(r.outcome.out.substr(r.outcome.out.size() - 6), "%%EOF\n");
}

TEST(Pdf, ThePdfFormTakesNoOtherOptionAndOneFileAtMost) {
    const std::string prn = readme_prn();
    const struct {
        std::vector<std::string> args;
        const char* first_line;
    } cases[] = {
        {{"--pdf", "out.pdf", "PRN", "PRN"}, "orifice: unexpected operand 'PRN'\n"},
        {{"--pdf", "out.pdf", "--iso2003"}, "orifice: '--iso2003' does not go with '--pdf'\n"},
        {{"--batch=x.csv", "--pdf=out.pdf"}, "orifice: '--batch' does not go with '--pdf'\n"},
        {{"--pdf="}, "orifice: '--pdf' needs the name of the PDF file\n"},
        {{"--pdf"}, "orifice: option '--pdf' requires an argument\n"},
    };
    for (const auto& c : cases) {
        const PdfRun r = make_pdf(&prn, c.args);
        EXPECT_EQ(r.outcome.status, 2);
        EXPECT_EQ(r.outcome.err.substr(0, r.outcome.err.find('\n') + 1), c.first_line);
        EXPECT_FALSE(r.written);
    }
}

TEST(Pdf, AProgramBuiltWithoutCairoAndPangoSaysWhichPackagesBringIt) {
    if (kPdfOutput) GTEST_SKIP() << "this build has PDF output";
    const std::string prn = readme_prn();
    const PdfRun r = make_pdf(&prn);
    EXPECT_EQ(r.outcome.status, 2);
    EXPECT_EQ(r.outcome.err,
              "orifice: this build has no PDF output: it needs pkg-config, cairo and pango (Debian: apt-get "
              "install pkg-config libcairo2-dev libpango1.0-dev), then a new build (remove build-program/)\n");
}

}  // namespace

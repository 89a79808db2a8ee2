// The CSV reader and writer of the batch mode. The first byte chooses a forced encoding (or none)
// and the next four the sizes of the reads, used in turn; the rest is the file.
//
// Checked: reading ends, with records numbered 1, 2, ... on non-decreasing lines and an
// unterminated quote only on the last; reads of any sizes give the records of one read; the
// encoding is UTF-8 after a UTF-16 byte order mark, or the forced one, or UTF-8 after a UTF-8 byte
// order mark, or that of the first record with a byte above 0x7F; the records written and read back have the same fields, no flags, quotes
// only where the writer needs them, and write again to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv.hpp"
#include "fuzz/csv_records.hpp"

namespace {

using fuzz::File;
using fuzz::Record;

std::string_view input;

bool utf16(std::string_view bytes) {
    return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "broken invariant: %s\nfile (%zu bytes): ", what, input.size());
    for (unsigned char c : input) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

File read_all(std::string_view bytes, const std::vector<std::size_t>& sizes,
              batch::Encoding forced) {
    batch::Reader reader(fuzz::pieces_of(bytes, sizes), forced);
    const std::size_t most = bytes.size() + 1;  // every record but an empty last one takes a byte
    File f;
    batch::Row row;
    while (reader.next(row)) {
        if (f.records.size() == most) fail("more records than bytes");
        Record r = fuzz::record_of(row);
        if (r.fields.empty()) fail("a record without fields");
        if (r.number != f.records.size() + 1) fail("record numbers");
        if (!f.records.empty() && r.line < f.records.back().line) fail("lines go back");
        if (!f.records.empty() && f.records.back().unterminated_quote)
            fail("a record after an unterminated quote");
        f.records.push_back(std::move(r));
    }
    if (reader.next(row)) fail("a record after the end");
    f.encoding = reader.encoding();
    f.bom = reader.bom();
    return f;
}

batch::Encoding expected_encoding(const File& f, batch::Encoding forced) {
    if (utf16(input)) return batch::Encoding::utf8;
    if (forced != batch::Encoding::unknown) return forced;
    if (f.bom) return batch::Encoding::utf8;
    for (const Record& r : f.records) {
        bool high = false, utf8 = true;
        for (const std::string& s : r.fields) {
            for (unsigned char c : s) high = high || c >= 0x80;
            utf8 = utf8 && batch::valid_utf8(s);
        }
        if (high) return utf8 ? batch::Encoding::utf8 : batch::Encoding::cp932;
    }
    return batch::Encoding::unknown;
}

std::string write_all(const File& f) {
    std::string out;
    batch::Writer w(
        [&](const char* p, std::size_t n) {
            out.append(p, n);
            return 0;
        },
        f.bom);
    for (const Record& r : f.records) {
        for (const std::string& s : r.fields) w.field(s);
        w.end_record();
    }
    if (!w.flush()) fail("writing to memory failed");
    return out;
}

bool needs_quotes(const std::string& s, bool first_of_output) {
    return s.find_first_of(",\"\r\n") != std::string::npos ||
           (first_of_output && (s.starts_with("\xEF\xBB\xBF") || utf16(s)));
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const batch::Encoding forced = static_cast<batch::Encoding>(data[0] % 3);
    std::vector<std::size_t> sizes;
    for (int i = 1; i <= 4; ++i) sizes.push_back(1 + data[i] * (data[i] > 200 ? 300 : 1));
    input = std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5);

    const File chunked = read_all(input, sizes, forced);
    const File whole = read_all(input, {batch::Reader::buffer_size}, forced);
    if (chunked.records != whole.records) fail("small reads give other records");
    if (chunked.encoding != whole.encoding || chunked.bom != whole.bom)
        fail("small reads give another encoding");
    if (whole.encoding != expected_encoding(whole, forced)) fail("encoding");
    if (whole.bom != (input.starts_with("\xEF\xBB\xBF") || utf16(input))) fail("byte order mark");

    const std::string written = write_all(whole);
    const File back = read_all(written, sizes, utf16(input) ? batch::Encoding::unknown : forced);
    if (back.records.size() != whole.records.size()) fail("written records read back");
    for (std::size_t i = 0; i < back.records.size(); ++i) {
        const Record& b = back.records[i];
        const Record& w = whole.records[i];
        if (b.fields != w.fields) fail("written fields read back");
        if (b.unterminated_quote || b.stray_quote) fail("written record has flags");
        for (std::size_t j = 0; j < b.fields.size(); ++j) {
            const bool lone_empty = b.fields.size() == 1 && b.fields[0].empty();
            const bool quote = lone_empty || needs_quotes(b.fields[j], i == 0 && j == 0);
            if (b.quoted[j] != quote) fail("writer quoted a field it need not, or missed one");
        }
    }
    if (back.encoding != whole.encoding || back.bom != whole.bom)
        fail("written file decides another encoding");
    if (write_all(back) != written) fail("writing again gives other bytes");
    return 0;
}

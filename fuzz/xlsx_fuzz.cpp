// The .xlsx reader of the batch form: the bytes as a workbook's ZIP. The seeds are stored
// (not deflated), so that mutations reach the XML of the parts: a sheet, shared strings, styles.
//
// Checked: reading ends, in order: every row is as wide as the header or wider, with a kind for
// each cell and a number's field a decimal; no row follows a failure.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batch/workbook.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto rows = batch::open_sheet_bytes(std::string(reinterpret_cast<const char*>(data), size), "", error);
    if (!rows) {
        if (error.empty()) fail("a workbook refused without a reason");
        return 0;
    }
    batch::Row row;
    std::size_t header = 0;
    std::uint64_t records = 0;
    while (rows->next(row)) {
        if (++records == 1) header = row.size();
        if (row.number != records) fail("rows numbered out of order");
        if (row.size() < header && !row.too_long) fail("a row narrower than the header");
        for (std::size_t i = 0; i < row.size(); ++i)
            if (row.kind(i) == batch::CellKind::number) {
                double v = 0;
                const auto [end, e] = std::from_chars(row[i].data(), row[i].data() + row[i].size(), v);
                if (e != std::errc() || end != row[i].data() + row[i].size()) fail("a number cell that is no decimal");
            }
    }
    if (rows->next(row)) fail("a row after the end");
    return 0;
}

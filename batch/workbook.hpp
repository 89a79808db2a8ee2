#pragma once
// The batch form on .xlsx workbooks: the rows of one sheet read through libzip and expat, and the
// results written as a workbook by libxlsxwriter. Optional: without the three libraries both
// say which packages bring them.

#include <strings.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/batch.hpp"
#include "batch/csv.hpp"

namespace batch {

// Whether this build reads and writes workbooks, and the line that says why not.
extern const bool kWorkbooks;
extern const char* const kWorkbooksMissing;

// A file name ending in .xlsx, in any letter case.
inline bool workbook_name(std::string_view file) {
    return file.size() > 5 && strncasecmp(file.data() + file.size() - 5, ".xlsx", 5) == 0;
}

// The bounds of a sheet read: Excel's own rows and columns and characters of a cell, and the
// bytes that one entry of the ZIP may inflate to (the sheet is read as it inflates, the other
// entries as they inflate, and of them only the shared strings are held).
constexpr std::uint64_t kSheetRows = 1048576;
constexpr std::uint64_t kSheetColumns = 16384;
constexpr std::size_t kCellCharacters = 32767;
constexpr std::uint64_t kSheetBytes = std::uint64_t(4) << 30;
constexpr std::uint64_t kEntryBytes = std::uint64_t(256) << 20;
// The shared strings held, their texts and a 4-byte end each.
constexpr std::uint64_t kStringsBytes = std::uint64_t(64) << 20;

// The rows of a sheet, one at a time, empty rows skipped; each cell's field is UTF-8 text, or a
// number's shortest round-trip decimal (its kind number). A row is as wide as the header, or
// as far as its last cell that holds something.
class SheetRows {
public:
    virtual ~SheetRows() = default;
    // The next row into `row`; false at the end of the sheet or when reading failed.
    virtual bool next(Row& row) = 0;
    // Why reading failed, or empty.
    virtual const std::string& failure() const = 0;
};

// The sheet named `sheet` (empty: the first) of the workbook in `file`; null with the reason.
std::unique_ptr<SheetRows> open_sheet(const std::string& file, const std::string& sheet, std::string& error);
// The same from the bytes of a workbook in memory (the fuzz target's).
std::unique_ptr<SheetRows> open_sheet_bytes(std::string bytes, const std::string& sheet, std::string& error);

// A workbook of results: the sheet results as the records come (the first the header), then the
// sheet summary. `cp932` tells whether a text is CP932 bytes (the CSV input's encoding).
class WorkbookRecords : public Records {
public:
    // Writes the sheet summary and the file; false with error() when that fails.
    virtual bool close(const std::vector<std::pair<std::string, std::uint64_t>>& counts) = 0;
};
// The workbook at `path` of the batch of `options` on the input `input` (its descriptor `fd`):
// its summary names them; its date is SOURCE_DATE_EPOCH, else the input's modification time, so
// that the same input gives the same bytes.
std::unique_ptr<WorkbookRecords> open_workbook(const std::string& path, const Options& options,
                                               const std::string& input, int fd, std::function<bool()> cp932,
                                               std::string& error);

// Why a workbook's cell in a condition column is refused, or nullptr.
inline const char* kind_refused(CellKind kind) {
    switch (kind) {
        case CellKind::date: return "a date cell";
        case CellKind::boolean: return "a boolean cell";
        case CellKind::formula_without_value: return "a formula without a cached value";
        default: return nullptr;
    }
}

}  // namespace batch

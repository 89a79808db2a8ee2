// A build without libxlsxwriter, libzip or expat: a workbook is neither read nor written, and
// the batch says which packages bring them.

#include "batch/workbook.hpp"

namespace batch {

const bool kWorkbooks = false;
const char* const kWorkbooksMissing =
    "this orifice was built without workbooks (.xlsx): they need libxlsxwriter, libzip and expat "
    "(Debian: libxlsxwriter-dev libzip-dev libexpat1-dev)";

std::unique_ptr<SheetRows> open_sheet(const std::string&, const std::string&, std::string& error) {
    error = kWorkbooksMissing;
    return nullptr;
}

std::unique_ptr<SheetRows> open_sheet_bytes(std::string, const std::string&, std::string& error) {
    error = kWorkbooksMissing;
    return nullptr;
}

std::unique_ptr<WorkbookRecords> open_workbook(const std::string&, const Options&, const std::string&, int,
                                               std::function<bool()>, std::string& error) {
    error = kWorkbooksMissing;
    return nullptr;
}

}  // namespace batch

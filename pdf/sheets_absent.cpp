// The pages that the program describes, in a build without PDF output.
#include "pdf/sheets.hpp"

namespace pdf {

bool SheetsHelper::start(const std::string&, std::string& why) {
    why = "this build has no PDF output: it needs pkg-config, cairo and pango (Debian: apt-get install "
          "pkg-config libcairo2-dev libpango1.0-dev), then a new build (remove build-program/)";
    return false;
}
bool SheetsHelper::write(const char*, std::size_t) { return false; }
int SheetsHelper::finish() { return 2; }

}  // namespace pdf

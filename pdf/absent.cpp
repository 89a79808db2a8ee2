// orifice --pdf in a program built where pkg-config, cairo or pango was missing.
#include <cstdio>
#include <string>

#include "pdf/pdf.hpp"

namespace pdf {

int start(const std::string&, const std::string&) {
    std::fputs("orifice: this build has no PDF output: it needs pkg-config, cairo and pango (Debian: apt-get "
               "install pkg-config libcairo2-dev libpango1.0-dev), then a new build (remove build-program/)\n",
               stderr);
    return 2;
}

}  // namespace pdf

// orifice --pdf in a program built with PDF output: the PDF is made by the program orifice-pdf
// beside it, so that cairo, pango and their libraries are loaded only by the runs that need them
// and the dialogue starts as fast as a program linked with the C library alone.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "pdf/pdf.hpp"

namespace pdf {

std::string helper_path() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return kHelper;
    const std::string path(self, static_cast<std::size_t>(n));
    return path.substr(0, path.rfind('/') + 1) + kHelper;
}

int start(const std::string& out, const std::string& file) {
    const std::string helper = helper_path();
    const char* argv[] = {kHelper, out.c_str(), file.c_str(), nullptr};
    execv(helper.c_str(), const_cast<char* const*>(argv));
    std::fprintf(stderr, "orifice: cannot start %s: %s\n", helper.c_str(), std::strerror(errno));
    return 2;
}

}  // namespace pdf

// orifice-pdf OUT FILE: the PDF of the printer file FILE, started by orifice --pdf.
#include <cstdio>
#include <cstring>

#include "pdf/pdf.hpp"
#include "pdf/sheets.hpp"

int main(int argc, char** argv) {
    // orifice-pdf --sheets OUT: the pages that the program describes on standard input.
    if (argc == 3 && std::strcmp(argv[1], "--sheets") == 0) return pdf::run_sheets(argv[2], 0);
    if (argc != 3) {
        std::fputs("orifice-pdf: started by orifice --pdf OUT.pdf [FILE]\n", stderr);
        return 2;
    }
    return pdf::run(argv[1], argv[2]);
}

#if defined(__SANITIZE_ADDRESS__)
// Under LeakSanitizer: fontconfig, pango and glib keep their caches to the end of the process;
// what they hold is theirs, not a leak of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

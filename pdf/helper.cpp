// orifice-pdf OUT FILE: the PDF of the printer file FILE, started by orifice --pdf.
#include <cstdio>

#include "pdf/pdf.hpp"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("orifice-pdf: started by orifice --pdf OUT.pdf [FILE]\n", stderr);
        return 2;
    }
    return pdf::run(argv[1], argv[2]);
}

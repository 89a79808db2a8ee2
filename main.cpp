// The orifice-bore program: the dialogue on the console, the report on the console or on PRN;
// or the batch form over a CSV file of conditions; or the PDF of the printed reports; or the
// listing of the pipe tables.
#include <cstdio>
#include <string>

#include "dialogue/dialogue.hpp"
#include "options.hpp"
#include "sizing/pipes.hpp"
#include "sizing/sizing.hpp"
#include "batch/reports.hpp"
#include "pdf/pdf.hpp"
#include "pdf/sheets.hpp"
#include "textio/devices.hpp"
#include "textio/io.hpp"

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64,
              "formulas are evaluated in x87 extended precision (64-bit significand)");

// The datasheets or the migration report, their pages drawn by the PDF helper.
static int reports(const Options& options) {
    batch::ReportOptions r;
    r.batch = options.batch_options;
    r.batch.iso2003 = options.iso2003;
    r.batch.uncertainty = options.uncertainty;
    r.program = "orifice " ORIFICE_VERSION;
    r.pdf = options.reports() && !options.datasheet.empty() ? options.datasheet : options.migration;
    r.csv = options.migration_csv;
    r.threshold = options.threshold;
    pdf::SheetsHelper helper;
    batch::PageSink sink{[&](std::string& why) { return helper.start(r.pdf, why); },
                         [&](std::string_view lines) { return helper.write(lines.data(), lines.size()); },
                         [&] { return helper.finish(); }};
    if (!options.datasheet.empty()) return batch::datasheets(r, sink);
    return batch::migration(r, r.pdf.empty() ? nullptr : &sink);
}

int main(int argc, char** argv) {
    Options options;
    std::string error;
    switch (parse_options(argc, argv, options, error)) {
        case Command::help:
            std::fputs(usage().c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Command::version:
            std::fputs("orifice " ORIFICE_VERSION "\n", stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        case Command::usage_error:
            std::fprintf(stderr, "orifice: %s\n%s", error.c_str(), usage().c_str());
            return 2;
        case Command::run:
            break;
    }
    if (options.pdf) return pdf::start(options.pdf_output, options.pdf_input);
    if (options.pipes) {
        std::fputs(sizing::pipes::listing(options.pipes_standard).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    int status = 0;
    if (options.batch || options.reports()) {
        options.batch_options.iso2003 = options.iso2003;
        options.batch_options.uncertainty = options.uncertainty;
        {
            // The standard streams and signals as the dialogue has them: closed descriptors read
            // /dev/null, a failed write is reported instead of a silent death (a closed pipe, a
            // file-size limit), and a termination signal stops the batch after its row.
            textio::SystemDevices system(textio::ConsoleChoice::cp932);
            try {
                if (options.reports()) status = reports(options);
                else status = batch::run(options.batch_options, sizing::report);
            } catch (const textio::ProgramEnd& e) {  // the C library has no CP932 converter
                std::fputs(e.report.c_str(), stderr);
                status = e.status;
            }
        }
        textio::raise_caught_signal();
        return status;
    }
    {
        textio::SystemDevices system(options.encoding);
        const dialogue::Settings settings{options.iso2003, options.uncertainty};
        status = textio::run(system.devices(), [&](textio::Io& io) { dialogue::program(io, settings); });
    }
    // With the devices gone and all they changed restored, a signal that ended the run ends
    // the process, so that its parent sees it.
    textio::raise_caught_signal();
    return status;
}

// One row of the batch form through the library, as the Python face hands it over: the input is
// the cells of the nineteen conditions in their order, BORE_INSTALLED and the pipe's three
// (PIPE_STANDARD, PIPE_SIZE, PIPE_SCHEDULE), separated by the byte 0x1F (missing ones are missing
// columns), and the last byte chooses the options.
//
// Checked: size_row returns, never throws; a refused row names a condition and its rule, and its
// status is "error: FIELD: rule"; a failed row has the two lines of a report in its status, and
// the step that failed after them where it is known; an
// ok row has every shown field printed and every other field empty; the same row sized again
// gives the same status.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include <orifice/orifice.hpp>

namespace {

const char* const kNames[] = {"TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV", "GAMMAN",
                              "PHAI", "T1", "IPUNIT", "P1", "K", "IITA", "KAPPA", "IMATP", "D20",
                              "IMATO", "DP", "BORE_INSTALLED", "PIPE_STANDARD", "PIPE_SIZE",
                              "PIPE_SCHEDULE"};

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "broken invariant: %s\nrow (%zu bytes): ", what, input.size());
    for (unsigned char c : input) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty()) return 0;
    const orifice::Options options{.report = (input.back() & 1) != 0, .iso2003 = (input.back() & 2) != 0};
    std::map<std::string, std::string> cells;
    std::string_view rest = input.substr(0, input.size() - 1);
    for (const char* name : kNames) {
        if (rest.empty()) break;
        const std::size_t end = rest.find('\x1f');
        cells[name] = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    const orifice::Result r = orifice::size_row(cells, options);
    switch (r.status) {
        case orifice::Status::refused:
            if (r.refusal.field.empty() || r.refusal.rule.empty()) fail("a refusal without its field and rule", input);
            if (r.status_text != "error: " + r.refusal.field + ": " + r.refusal.rule) fail("the status of a refusal", input);
            break;
        case orifice::Status::failed:
            if (r.failure.lines[0].rfind("run-time error M", 0) != 0 || r.failure.lines[1].rfind("- ", 0) != 0)
                fail("a failure without the two lines of its report", input);
            if (r.status_text != "failed: " + r.failure.lines[0] + " " + r.failure.lines[1] +
                                     (r.failure.cause.empty() ? "" : "; " + r.failure.cause))
                fail("the status of a failure", input);
            if (!r.failure.cause.empty() && r.failure.cause.find(" step: ") == std::string::npos)
                fail("a failure's cause without its step", input);
            break;
        case orifice::Status::ok:
        case orifice::Status::no_bore:
            if (r.status_text != (r.status == orifice::Status::ok ? "ok" : "no bore: " + r.no_bore) ||
                (r.status == orifice::Status::no_bore) == r.no_bore.empty())
                fail("the status of a sized row", input);
            for (const orifice::Column& column : orifice::kColumns) {
                const orifice::Value& v = r.results.*column.value;
                if (v.shown == v.printed.empty()) fail("a printed field shown empty, or not shown but printed", input);
            }
            // A rated row has no report page, as the batch's has none.
            if (options.report && r.solved == "BORE" && r.report_cp932.empty()) fail("no report page", input);
            if (r.solved != "BORE" && r.solved != "DP" && r.solved != "QMAX") fail("the question of an ok row", input);
            if (options.iso2003 != r.iso2003.has_value()) fail("the ISO 5167-2:2003 block", input);
            break;
    }
    if (orifice::size_row(cells, options).status_text != r.status_text) fail("the same row sized again", input);
    return 0;
}

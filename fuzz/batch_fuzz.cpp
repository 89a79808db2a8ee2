// The batch form as a whole, header, fields and results, on the fuzzer's bytes as its file of
// conditions. The first byte picks the options: bit 0 --iso2003; bits 1-2 the input encoding (as
// the file shows, --input-encoding=utf-8, --input-encoding=cp932, or UTF-16 with its byte order
// mark, each byte one code unit, big endian when bit 7 is set); bits 3-4 the separator (found
// from the header, --separator=, ; or tab); bit 5 --report; bit 6 --no-formula-guard; bits 0 and
// 7 together --uncertainty.
//
// Checked: the exit status is 0, 1 or 2; every record of the results has the width of their
// header, whose last field is CHECK (CHECK_2003 with --iso2003, U_GIVEN with --uncertainty; the
// rated QMAX_RATED or QMAX_RATED_2003 of a file with BORE_INSTALLED; PL_2003 with --iso2003 in a
// file with FLUID_KIND); and batch::run leaves no file
// descriptor open. The run takes place in a directory of its own, where PRN is written.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "batch/batch.hpp"
#include "sizing/sizing.hpp"

namespace {

std::string input;
std::string directory;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "broken invariant: %s\nfile (%zu bytes): ", what, input.size());
    for (unsigned char c : input) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

std::set<int> open_descriptors() {
    std::set<int> fds;
    DIR* d = opendir("/proc/self/fd");
    if (!d) return fds;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') fds.insert(std::atoi(e->d_name));
    fds.erase(dirfd(d));
    closedir(d);
    return fds;
}

void write_file(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0)
        fail("cannot write the input file");
}

std::string read_file(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

batch::Source memory(std::string_view bytes) {
    return [bytes](char* buf, std::size_t n) mutable {
        const std::size_t k = std::min(n, bytes.size());
        bytes.copy(buf, k);
        bytes.remove_prefix(k);
        return k;
    };
}

// The records of the results read with each separator in turn: the one whose first record ends
// in `last` is theirs (the byte before it is the separator written, so only one can).
void check_results(const std::string& results, std::string_view last, std::string_view rated_last,
                   std::string_view fluid_last = "CHECK") {
    int found = 0;
    for (const char separator : {',', ';', '\t'}) {
        batch::Dialect d;
        d.separator = separator;
        batch::Reader reader(memory(results), d);
        batch::Row row;
        if (!reader.next(row) ||
            (row.fields().back() != last && row.fields().back() != rated_last && row.fields().back() != fluid_last))
            continue;
        ++found;
        const std::size_t width = row.size();
        while (reader.next(row)) {
            if (row.size() != width) fail("a results record without the header's width");
            if (row.unterminated_quote || row.too_long) fail("a results record that does not read back");
        }
    }
    if (found != 1) fail("results whose header does not end in CHECK");
}

// The directory of the runs, removed when the fuzzer ends.
void remove_directory() {
    for (const char* file : {"conditions.csv", "results.csv", "PRN"}) unlink((directory + "/" + file).c_str());
    rmdir(directory.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/fuzz_batch.XXXXXX";
    if (!mkdtemp(name) || chdir(name) != 0) std::abort();
    directory = name;
    std::atexit(remove_directory);
    // The sanitizers' reports go to the standard error of the fuzzer, the batch's messages not.
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(dup(2))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t pick = data[0];
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    input.assign(reinterpret_cast<const char*>(data), size);

    batch::Options options;
    options.input = directory + "/conditions.csv";
    options.output = directory + "/results.csv";
    options.iso2003 = pick & 1;
    options.uncertainty = (pick & 1) && (pick & 0x80);
    std::string bytes(file);
    switch ((pick >> 1) & 3) {
        case 1: options.input_encoding = batch::Encoding::utf8; break;
        case 2: options.input_encoding = batch::Encoding::cp932; break;
        case 3: {
            const bool big = pick & 0x80;
            bytes = big ? "\xFE\xFF" : "\xFF\xFE";
            for (char c : file) bytes += big ? std::string{'\0', c} : std::string{c, '\0'};
            break;
        }
        default: break;
    }
    constexpr char separators[] = {0, ',', ';', '\t'};
    options.separator = separators[(pick >> 3) & 3];
    options.report = pick & 0x20;
    options.formula_guard = !(pick & 0x40);

    write_file(options.input, bytes);
    unlink(options.output.c_str());
    unlink("PRN");
    const std::set<int> before = open_descriptors();

    // The batch's messages go nowhere.
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    int status;
    try {
        status = batch::run(options, sizing::report);
    } catch (const textio::ProgramEnd& e) {  // the C library has no CP932 converter
        status = e.status;
    }
    dup2(saved, 2);
    close(saved);

    if (status != 0 && status != 1 && status != 2) fail("exit status");
    if (open_descriptors() != before) fail("a file descriptor left open");
    const std::string results = read_file(options.output);
    if (!results.empty() && options.uncertainty) check_results(results, "U_GIVEN", "U_GIVEN", "PL_2003");
    else if (!results.empty() && options.iso2003) check_results(results, "CHECK_2003", "QMAX_RATED_2003", "PL_2003");
    else if (!results.empty()) check_results(results, "CHECK", "QMAX_RATED");
    else if (status != 2) fail("no results without a failure");
    return 0;
}

// The migration report's CSV on the fuzzer's bytes as the index of installed plates: each row
// sized or rated by ISO 5167-2:2003 at its design DP and QMAX, written to a file.
//
// Checked: the exit status is 0, 1 or 2; after 0 or 1 every record of the CSV has the width of
// its header, which begins TAGNO,STATUS,BORE_20; no file descriptor is left open, and no
// temporary file beside the CSV.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "batch/csv.hpp"
#include "batch/reports.hpp"

namespace {

std::string g_input;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "broken invariant: %s\nfile (%zu bytes): ", what, g_input.size());
    for (unsigned char c : g_input) std::fprintf(stderr, "%02x", c);
    std::fprintf(stderr, "\n");
    std::abort();
}

std::set<std::string> entries(const char* dir) {
    std::set<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (const dirent* e = readdir(d)) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

char g_dir[] = "/tmp/fuzz_migration.XXXXXX";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string dir = [] {
        if (!mkdtemp(g_dir)) fail("no directory for the runs");
        std::atexit([] {
            for (const char* name : {"/index.csv", "/out.csv"}) unlink((std::string(g_dir) + name).c_str());
            rmdir(g_dir);
        });
        return std::string(g_dir);
    }();
    g_input.assign(reinterpret_cast<const char*>(data), size);
    std::ofstream(dir + "/index.csv", std::ios::binary) << g_input;
    unlink((dir + "/out.csv").c_str());

    const std::set<std::string> fds_before = entries("/proc/self/fd");
    batch::ReportOptions options;
    options.batch.input = dir + "/index.csv";
    options.batch.iso2003 = true;
    options.program = "orifice";
    options.csv = dir + "/out.csv";
    // The run's messages go nowhere; the sanitizers' reports still reach standard error.
    std::fflush(stderr);
    const int saved = dup(2), null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    dup2(null, 2);
    close(null);
    const int status = batch::migration(options, nullptr);
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    if (status < 0 || status > 2) fail("an exit status neither 0, 1 nor 2");
    if (entries("/proc/self/fd") != fds_before) fail("a file descriptor left open");
    const std::set<std::string> names = entries(dir.c_str());
    for (const std::string& n : names)
        if (n != "." && n != ".." && n != "index.csv" && n != "out.csv") fail("a temporary file left behind");
    if (status == 2) return 0;
    std::ifstream in(dir + "/out.csv", std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string csv = all.str();
    std::size_t at = 0;
    // The separator is the index's, which the CSV keeps: the byte after its first name.
    const std::size_t first = csv.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    if (csv.compare(first, 5, "TAGNO") != 0 || csv.size() < first + 6) fail("a header that does not begin with TAGNO");
    batch::Dialect dialect;
    dialect.separator = csv[first + 5];
    batch::Reader reader([&](char* buf, std::size_t n) {
        const std::size_t k = std::min(n, csv.size() - at);
        csv.copy(buf, k, at);
        at += k;
        return k;
    }, dialect);
    batch::Row row;
    if (!reader.next(row)) fail("no header written");
    if (row.size() < 3 || row[0] != "TAGNO" || row[1] != "STATUS" || row[2] != "BORE_20")
        fail("a header that does not begin TAGNO,STATUS,BORE_20");
    const std::size_t width = row.size();
    while (reader.next(row))
        if (row.size() != width) fail("a record of another width than the header's");
    return 0;
}

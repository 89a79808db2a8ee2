// --pdf's whole output path on any printer file: the fuzzer's bytes are FILE, made into a PDF by
// pdf::run twice (built as fuzz_sheets: the bytes are the pages' description that --datasheet and
// --migration write to orifice-pdf --sheets, drawn by pdf::run_sheets), into a regular file that holds an old PDF and into /dev/full, which fails every
// write.
//
// Checked: the exit status is 0 or 2; standard error is empty after 0 and one line
// "orifice: ..." after 2; a PDF written is whole (from "%PDF-" to "%%EOF"); a failed run leaves
// the old file as it was; no run leaves a temporary file; /dev/full takes no PDF, and its failure
// is named: the same input refusal as the file's, or "No space left on device".
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/pdf.hpp"
#include "pdf/sheets.hpp"

namespace {

int g_stderr = -1;  // the real standard error, while a run's is captured

[[noreturn]] void fail(const char* what, const std::string& detail = "") {
    if (g_stderr >= 0) dup2(g_stderr, 2);
    std::fprintf(stderr, "broken invariant: %s\n%s\n", what, detail.c_str());
    std::abort();
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The directory of the runs, made once and removed with what it holds when the fuzzer ends (its
// name in a plain array, which outlives every destructor).
char g_dir[] = "/tmp/fuzz_pdf.XXXXXX";

const std::string& directory() {
    static const std::string dir = [] {
        if (!mkdtemp(g_dir)) fail("no directory for the runs");
        std::atexit([] {
            for (const char* name : {"/PRN", "/out.pdf", "/stderr"}) unlink((std::string(g_dir) + name).c_str());
            rmdir(g_dir);
        });
        return std::string(g_dir);
    }();
    return dir;
}

// pdf::run on FILE into `out`, standard error captured: the exit status and the line written.
int run(const std::string& out, std::string& err) {
    const std::string capture = directory() + "/stderr";
    const int fd = open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    std::fflush(stderr);
    g_stderr = dup(2);
    dup2(fd, 2);
    close(fd);
#if defined(ORIFICE_FUZZ_SHEETS)
    const int in = open((directory() + "/PRN").c_str(), O_RDONLY | O_CLOEXEC);
    const int status = pdf::run_sheets(out, in);
    close(in);
#else
    const int status = pdf::run(out, directory() + "/PRN");
#endif
    std::fflush(stderr);
    dup2(g_stderr, 2);
    close(g_stderr);
    g_stderr = -1;
    err = read_file(capture);
    unlink(capture.c_str());
    if (status != 0 && status != 2) fail("an exit status neither 0 nor 2", std::to_string(status));
    if (status == 0 && !err.empty()) fail("a message after a PDF written", err);
    if (status == 2 && (err.rfind("orifice: ", 0) != 0 || err.find('\n') != err.size() - 1))
        fail("a failure that is not one line \"orifice: ...\"", err);
    return status;
}

// The files of the directory but FILE and OUT: what a run left behind.
std::string leftovers() {
    std::string names;
    if (DIR* d = opendir(directory().c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != ".." && name != "PRN" && name != "out.pdf") names += name + " ";
        }
        closedir(d);
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& dir = directory();
    std::ofstream(dir + "/PRN", std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string out = dir + "/out.pdf", old = "%PDF- an old one";
    std::ofstream(out, std::ios::binary) << old;

    std::string err;
    const int status = run(out, err);
    const std::string pdf = read_file(out);
    if (status == 0 && (pdf.rfind("%PDF-", 0) != 0 || pdf.size() < 6 || pdf.substr(pdf.size() - 6) != "%%EOF\n"))
        fail("a PDF that is not whole");
    if (status == 2 && pdf != old) fail("a failed run that changed the old PDF", err);
    if (!leftovers().empty()) fail("files left behind", leftovers());

    std::string full_err;
    if (run("/dev/full", full_err) != 2) fail("a PDF written to /dev/full");
    const std::string expected =
        status == 0 || err.find("cannot write " + out + ": ") != std::string::npos
            ? "orifice: cannot write /dev/full: No space left on device\n"
            : err;
    if (full_err != expected) fail("a failure into /dev/full that is not the expected one", full_err + expected);
    if (!leftovers().empty()) fail("files left behind by /dev/full", leftovers());
    return 0;
}

// Under LeakSanitizer: fontconfig, pango and glib keep their caches to the end of the process;
// what they hold is theirs, not a leak of this program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpango\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\nleak:libharfbuzz.so\n";
}
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

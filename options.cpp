/*
 * Turns the command line into a filled Options and a Command, and builds the help text.
 * parse_options first has parse scan the arguments one by one with getopt_long, storing values in
 * Options and noting in Seen which options turned up. Only when that scan ends without help,
 * version or an error does check look at the combination and take the operands from where the scan
 * stopped. A refusal comes back as usage_error with its message in error, and nothing is printed
 * here. The path helpers serve one test in check: that the results file is not also the printer
 * file PRN.
 */
#include "options.hpp"
#include "batch/workbook.hpp"
#include "sizing/units.hpp"

#include <getopt.h>
#include <limits.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

// A path with its links resolved, a dangling one's too: the file it names, or would create. The
// links of the name itself are followed (at most 40), then the longest leading part that exists
// is made absolute with its links resolved (realpath), and the rest is appended as written, its
// "." dropped and each ".." taking back the name before it.
std::string resolved(std::string path) {
    // The links must be followed before realpath is called, because realpath fails on a link whose
    // target does not exist, and the link's own name would then be kept instead of the file it
    // would create. The bound ends the loop when links point at each other in a circle.
    for (int links = 0; links < 40; ++links) {
        struct stat st;
        char target[PATH_MAX];
        // lstat looks at the link itself, where stat would look through it. A name that does not
        // exist or is no link ends the search with the path reached so far.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
        // A result that fills the whole buffer may have been cut short, so it is not used and the
        // path stays at this link.
        if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) break;
        // readlink writes no terminating zero, so the length has to come from n.
        const std::string t(target, static_cast<std::size_t>(n));
        const std::size_t slash = path.rfind('/');
        // A relative target counts from the directory that holds the link, not from the current
        // one: the link out/last with target a.csv gives out/a.csv. An absolute target replaces
        // the whole path, as does the target of a link written without a directory.
        path = t[0] == '/' || slash == std::string::npos ? t : path.substr(0, slash + 1) + t;
    }
    std::vector<std::string> rest;  // the names that do not exist, the last first
    std::string head = path;
    char* real = nullptr;
    // Each failed pass moves the last name of head into rest and tries the shorter path. With only
    // /w/a in existence and /w the current directory, a/new/f.csv leaves rest as f.csv, new and
    // head as a, which realpath turns into /w/a. An empty head stands for the current directory.
    while (!(real = ::realpath(head.empty() ? "." : head.c_str(), nullptr))) {
        // Nothing is left to shorten here, so the path goes back as it stands and the loop cannot
        // run on for ever.
        if (head.empty() || head == "/") return path;
        while (head.size() > 1 && head.back() == '/') head.pop_back();
        const std::size_t slash = head.rfind('/');
        rest.push_back(slash == std::string::npos ? head : head.substr(slash + 1));
        // Three cases: a bare name leaves an empty head, the current directory; a name directly
        // under the root leaves the root; otherwise everything before the slash is kept.
        head = slash == std::string::npos ? "" : slash == 0 ? "/" : head.substr(0, slash);
    }
    std::string out = real;
    // realpath was given no buffer, so it allocated the string with malloc and the caller has to
    // free it.
    std::free(real);
    // rest was filled from the end of the path, so it is read backwards to put the names in their
    // written order.
    for (auto name = rest.rbegin(); name != rest.rend(); ++name) {
        if (name->empty() || *name == ".") continue;
        if (*name == "..") {
            const std::size_t slash = out.rfind('/');
            // Cuts the last name off: /w/a becomes /w, and /w becomes / because the root's own
            // slash is kept. A further .. at the root changes nothing.
            out.resize(slash == 0 ? 1 : slash);
            continue;
        }
        // Only the root already ends in a slash here; without the test a name under it would start
        // with two.
        if (out.back() != '/') out += '/';
        out += *name;
    }
    // A name written with a slash at its end is a directory's, not the file's.
    if (!rest.empty() && path.size() > 1 && path.back() == '/') out += '/';
    return out;
}

// Whether `path` names the file PRN of the current directory: the same file, or the same path
// once the links are resolved.
bool names_printer(const std::string& path) {
    struct stat a, b;
    // Device and inode together identify a file, so a hard link to PRN under another name is
    // caught as well. This needs both files to exist; when either is absent, the comparison of
    // resolved paths below decides.
    const bool same_file = ::stat(path.c_str(), &a) == 0 && ::stat("PRN", &b) == 0 && a.st_dev == b.st_dev &&
                           a.st_ino == b.st_ino;
    return same_file || resolved(path) == resolved("PRN");
}

// The value of an option that takes one of a few words, in any letter case: `chosen` set from
// its word, or false with the usage message.
template <class T>
bool choose(const char* arg, std::initializer_list<std::pair<const char*, T>> words, const char* name,
            T& chosen, std::string& error) {
    // The first word that matches wins, and several words may carry the same value, which is how
    // the aliases of an encoding work. When none matches, chosen keeps the value it had.
    for (const auto& [word, value] : words)
        if (strcasecmp(arg, word) == 0) {
            chosen = value;
            return true;
        }
    error = std::string("invalid argument '") + arg + "' for '" + name + "'";
    return false;
}

// The number of --jobs: decimal digits, at most batch::kMostJobs.
bool jobs(const char* arg, unsigned& n, std::string& error) {
    unsigned long v = 0;
    const char* p = arg;
    // The loop stops as soon as v passes the limit, so a very long row of digits cannot overflow
    // it. With a limit of 64, for instance, 6400 stops at 640 with one digit unread.
    for (; *p >= '0' && *p <= '9' && v <= batch::kMostJobs; ++p) v = v * 10 + static_cast<unsigned long>(*p - '0');
    // p still at arg means that no digit was read, which refuses an empty argument, a sign and a
    // leading blank. The test of v itself is still needed: with a limit of 64, 640 is read to its
    // end and only its value is too large.
    if (p == arg || *p != '\0' || v > batch::kMostJobs) {
        error = std::string("invalid argument '") + arg + "' for '--jobs': a number of threads from 0 to " +
                std::to_string(batch::kMostJobs);
        return false;
    }
    n = static_cast<unsigned>(v);
    return true;
}

}  // namespace

namespace {

// The fixed part of the help; usage() adds the unit names after it. The defaults quoted here are
// plain text that nothing ties to the values in Options, and the option names are repeated in the
// table in parse, so a change in one place needs the same change in the other.
const char* const kOptions =
    "Usage: orifice [OPTION]...\n"
    "  or:  orifice --batch=FILE [OPTION]...\n"
    "  or:  orifice --pdf=OUT.pdf [FILE]\n"
    "  or:  orifice --datasheet=OUT.pdf [--iso2003 [--uncertainty]] FILE\n"
    "  or:  orifice [--migration=OUT.pdf] [--migration-csv=OUT.csv] FILE\n"
    "  or:  orifice --pipes [STANDARD]\n"
    "Computes the bore of a square-edged orifice plate for a dry or wet gas flow\n"
    "(ISO 5167-1:1991 and vena-contracta taps), in a dialogue on the console.\n"
    "\n"
    "  --encoding=auto|cp932|utf-8\n"
    "                        the console's encoding (default auto: a terminal\n"
    "                        follows its locale, a file or a pipe is CP932)\n"
    "  --iso2003             also the ISO 5167-2:2003 bore for the same conditions,\n"
    "                        on a screen of its own after the check screen, or in\n"
    "                        the batch results\n"
    "  --uncertainty         with --iso2003: the uncertainty of the 2003 flow\n"
    "                        (expanded, about 95 %, k = 2)\n"
    "\n"
    "  --batch=FILE          size every row of a CSV file or .xlsx workbook of\n"
    "                        conditions (- for standard input, read as CSV) and\n"
    "                        write the rows with their results; a row with a\n"
    "                        BORE_INSTALLED value rates that plate instead: the DP\n"
    "                        at QMAX, or QMAX at DP\n"
    "  --output=FILE         the results to FILE instead of standard output\n"
    "  --output-format=csv|xlsx\n"
    "                        the results as CSV or as a workbook (default: a\n"
    "                        workbook when FILE ends in .xlsx)\n"
    "  --sheet=NAME          the sheet of an .xlsx FILE to read (default: the first)\n"
    "  --input-encoding=utf-8|cp932\n"
    "                        the CSV file's encoding (default: as the file shows)\n"
    "  --separator=,|;|tab   the CSV file's separator (default: as its header shows)\n"
    "  --decimal=point|comma\n"
    "                        the CSV results' decimal mark (default: a comma once a\n"
    "                        semicolon or tab file has a decimal comma)\n"
    "  --no-formula-guard    write text cells as read, even those a spreadsheet\n"
    "                        would run as formulas (= + - @ first)\n"
    "  --report              append each sized ok row's report page to PRN\n"
    "  --result-units=si     also each result that has a unit in SI, after the\n"
    "                        others, its unit in its header: BORE_20 [m]\n"
    "  --jobs=N              size the rows on N threads (default 1; 0: one for each\n"
    "                        core this process may run on), written in their order\n"
    "\n"
    "  --pdf=OUT.pdf [FILE]  the report pages of the printer file FILE (default PRN)\n"
    "                        as a PDF, one A4 page each; no other option\n"
    "  --pipes [STANDARD]    list the pipe tables whose pipe gives D20 (the batch's\n"
    "                        PIPE_STANDARD, PIPE_SIZE, PIPE_SCHEDULE), or the table\n"
    "                        of STANDARD (JIS G 3452, JIS G 3454, JIS G 3459,\n"
    "                        ASME B36.10M, ASME B36.19M); no other option\n"
    "\n"
    "  --datasheet=OUT.pdf FILE\n"
    "                        one data sheet per row of the CSV file FILE, sized as\n"
    "                        --batch sizes it, one A4 page each\n"
    "  --migration=OUT.pdf FILE\n"
    "  --migration-csv=OUT.csv FILE\n"
    "                        the ISO 5167-2:2003 rating of each installed plate of\n"
    "                        FILE (BORE_INSTALLED, or the bore sized) at its design\n"
    "                        DP and QMAX, as a PDF, a CSV file or both\n"
    "  --threshold=PERCENT   the migration's list of flow errors above PERCENT\n"
    "                        (default 0.5); --input-encoding and --separator apply\n"
    "                        to FILE in these modes\n"
    "\n"
    "  -h, --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Encodings are named in any letter case: utf-8 or utf8; cp932, sjis, shift_jis\n"
    "or windows-31j. Of --help and --version the first given wins, and what follows\n"
    "it is ignored.\n";

}  // namespace

// Appends to the fixed text one wrapped list of unit names for each kind of condition. The names
// are asked of sizing::units at each call, so a unit added there shows up in the help without a
// change here.
std::string usage() {
    using Q = sizing::units::Quantity;
    std::string text = kOptions;
    text += "\nA batch file's condition may carry its unit in brackets, QMAX [kg/h] (P1's\n"
            "then decides IPUNIT), BORE_INSTALLED a length's; Sm3/h and kg/Sm3 stand at\n"
            "15 deg C and 101.325 kPa. The names:\n";
    const std::pair<const char*, Q> columns[] = {
        {"QMAX, QAV", Q::flow}, {"P1", Q::pressure}, {"DP", Q::differential}, {"T1", Q::temperature},
        {"IITA", Q::viscosity}, {"D20", Q::length}, {"GAMMAN", Q::density}};
    // Each list after its columns, wrapped at a name within 79 columns.
    constexpr std::size_t kIndent = 13, kWidth = 79;
    for (const auto& [names, q] : columns) {
        std::string line = std::string("  ") + names;
        // Pads the heading to the column where the names start. resize would also cut a longer
        // heading, so the two blanks and the column names must fit in 13 characters; the longest
        // now, QMAX, QAV, takes 11.
        line.resize(kIndent, ' ');
        const std::string list = sizing::units::names(q);
        for (std::size_t at = 0; at < list.size();) {
            std::size_t end = list.find(", ", at);
            // In a list "ab, cd" the first comma is at 2, so end becomes 3 and the piece is "ab,".
            // The blank at 3 is then skipped and the next piece starts at 4.
            end = end == std::string::npos ? list.size() : end + 1;  // the name and its comma
            // line already holds the blank after the previous comma, so its size is the column
            // where the piece would start. A continuation line has 79 - 13 = 66 columns for names.
            if (line.size() + (end - at) > kWidth) {
                while (!line.empty() && line.back() == ' ') line.pop_back();
                text += line + "\n";
                line.assign(kIndent, ' ');
            }
            line.append(list, at, end - at);
            // The blank is added only when another name follows; if that name then goes to the
            // next line, the blank is taken off again before the break.
            if (end < list.size()) line += ' ';
            at = end + (end < list.size() ? 1 : 0);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        text += line + "\n";
    }
    return text;
}

namespace {

// What the scan saw that the check needs: the names of options that go with another.
struct Seen {
    // The pointers in this struct refer to string literals, so they stay valid after parse has
    // returned.
    const char* batch_only = nullptr;  // an option of the batch form, given without --batch
    const char* beside_pdf = nullptr;  // an option given with --pdf, which goes with none
    // migration stands for --migration and --migration-csv alike. threshold is needed because the
    // number in Options does not tell whether it was given or is the default.
    bool datasheet = false, migration = false, threshold = false;
    const char* beside_pipes = nullptr;  // the same for --pipes
};

// Scans the options into `options`, each argument checked on its own; run when the scan reached
// the operands, help or version when one was seen, usage_error with its message.
Command parse(int argc, char** argv, Options& options, Seen& seen, std::string& error) {
    // getopt_long returns these codes as the val of the table below. They start at 1 because
    // getopt_long leaves optopt at 0 for an unknown long name, and they stay below the blank so
    // that the default case can tell them from a short option's letter.
    enum { kEncoding = 1, kHelp, kVersion, kBatch, kOutput, kInputEncoding, kReport, kIso2003, kSeparator, kPdf,
           kNoFormulaGuard, kUncertainty, kOutputFormat, kSheet, kPipes, kDecimal, kResultUnits, kJobs,
           kDatasheet, kMigration, kMigrationCsv, kThreshold };
    // Tests the last code only, which covers the others as long as a new one is added before
    // kThreshold or the assertion is moved to the new last one.
    static_assert(kThreshold < ' ', "the codes of the long options are no letters of short ones");
    // getopt_long also accepts an unambiguous beginning of a name: --pi is taken as --pipes, while
    // --p fits both --pdf and --pipes and is refused. An exact name wins over a longer one, so
    // --output is not confused with --output-format. The row of nulls ends the table.
    static const option longs[] = {
        {"encoding", required_argument, nullptr, kEncoding},
        {"batch", required_argument, nullptr, kBatch},
        {"output", required_argument, nullptr, kOutput},
        {"output-format", required_argument, nullptr, kOutputFormat},
        {"sheet", required_argument, nullptr, kSheet},
        {"input-encoding", required_argument, nullptr, kInputEncoding},
        {"report", no_argument, nullptr, kReport},
        {"result-units", required_argument, nullptr, kResultUnits},
        {"jobs", required_argument, nullptr, kJobs},
        {"separator", required_argument, nullptr, kSeparator},
        {"decimal", required_argument, nullptr, kDecimal},
        {"no-formula-guard", no_argument, nullptr, kNoFormulaGuard},
        {"iso2003", no_argument, nullptr, kIso2003},
        {"uncertainty", no_argument, nullptr, kUncertainty},
        {"pdf", required_argument, nullptr, kPdf},
        {"datasheet", required_argument, nullptr, kDatasheet},
        {"migration", required_argument, nullptr, kMigration},
        {"migration-csv", required_argument, nullptr, kMigrationCsv},
        {"threshold", required_argument, nullptr, kThreshold},
        {"pipes", no_argument, nullptr, kPipes},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    // In the GNU library 0 rather than 1 makes getopt_long drop what it remembers of an earlier
    // scan.
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages are ours
    for (;;) {
        // The colon at the front makes a missing argument come back as ':' instead of '?', so it
        // gets a message of its own. The GNU version moves operands behind the options as it goes,
        // so FILE may stand before or after them.
        int c = getopt_long(argc, argv, ":h", longs, nullptr);
        if (c == -1) break;
        // Gives -h the code of --help, so that the table search and the switch below treat the two
        // alike.
        if (c == 'h') c = kHelp;
        // Looks the code up to get the full option name, even where the user shortened it. A later
        // option replaces an earlier one, so the message names the last. The null name of the
        // closing row is skipped, and the codes '?' and ':' match no row.
        for (const option& o : longs) {
            if (o.name && o.val == c && c != kPdf) seen.beside_pdf = o.name;
            if (o.name && o.val == c && c != kPipes) seen.beside_pipes = o.name;
        }
        switch (c) {
            case kEncoding:
                if (!choose(optarg,
                            {{"auto", textio::ConsoleChoice::automatic}, {"cp932", textio::ConsoleChoice::cp932},
                             {"sjis", textio::ConsoleChoice::cp932}, {"shift_jis", textio::ConsoleChoice::cp932},
                             {"windows-31j", textio::ConsoleChoice::cp932}, {"utf-8", textio::ConsoleChoice::utf8},
                             {"utf8", textio::ConsoleChoice::utf8}},
                            "--encoding", options.encoding, error))
                    return Command::usage_error;
                break;
            case kBatch:
                options.batch = true;
                // An empty name, as in --batch=, passes here and is refused in check.
                options.batch_options.input = optarg;
                break;
            case kOutput:
                options.batch_options.output = optarg;
                seen.batch_only = "--output";
                break;
            case kOutputFormat:
                if (!choose(optarg, {{"csv", batch::Options::Format::csv}, {"xlsx", batch::Options::Format::xlsx}},
                            "--output-format", options.batch_options.output_format, error))
                    return Command::usage_error;
                seen.batch_only = "--output-format";
                break;
            case kSheet:
                options.batch_options.sheet = optarg;
                seen.batch_only = "--sheet";
                break;
            case kInputEncoding:
                if (!choose(optarg,
                            {{"utf-8", batch::Encoding::utf8}, {"utf8", batch::Encoding::utf8},
                             {"cp932", batch::Encoding::cp932}, {"sjis", batch::Encoding::cp932},
                             {"shift_jis", batch::Encoding::cp932}, {"windows-31j", batch::Encoding::cp932}},
                            "--input-encoding", options.batch_options.input_encoding, error))
                    return Command::usage_error;
                seen.batch_only = "--input-encoding";
                break;
            case kSeparator:
                if (!choose(optarg, {{",", ','}, {";", ';'}, {"tab", '\t'}}, "--separator",
                            options.batch_options.separator, error))
                    return Command::usage_error;
                seen.batch_only = "--separator";
                break;
            case kDecimal:
                if (!choose(optarg, {{"point", '.'}, {"comma", ','}}, "--decimal", options.batch_options.decimal,
                            error))
                    return Command::usage_error;
                seen.batch_only = "--decimal";
                break;
            case kNoFormulaGuard:
                options.batch_options.formula_guard = false;
                seen.batch_only = "--no-formula-guard";
                break;
            case kReport:
                options.batch_options.report = true;
                seen.batch_only = "--report";
                break;
            case kResultUnits:
                // The list has the single word si, so the option can only switch the SI results
                // on.
                if (!choose(optarg, {{"si", true}}, "--result-units", options.batch_options.si_results, error))
                    return Command::usage_error;
                seen.batch_only = "--result-units";
                break;
            case kJobs:
                if (!jobs(optarg, options.batch_options.jobs, error)) return Command::usage_error;
                seen.batch_only = "--jobs";
                break;
            case kIso2003:
                options.iso2003 = true;
                break;
            case kUncertainty:
                options.uncertainty = true;
                break;
            case kPdf:
                options.pdf = true;
                options.pdf_output = optarg;
                break;
            case kDatasheet:
            case kMigration:
            case kMigrationCsv:
                (c == kDatasheet ? options.datasheet : c == kMigration ? options.migration : options.migration_csv) =
                    optarg;
                // Tests the first character of the argument, so --migration= is refused during the
                // scan, before the options are looked at together.
                if (!*optarg) {
                    error = std::string("'") + argv[optind - 1] + "' needs the name of a file";
                    return Command::usage_error;
                }
                if (c != kDatasheet) seen.migration = true;
                else seen.datasheet = true;
                break;
            case kThreshold: {
                char* end = nullptr;
                options.threshold = std::strtod(optarg, &end);
                // Refuses an argument without a number, one with text after it such as 0.5%, a
                // negative value, and anything above 1e6, infinity included. The form !(x >= 0)
                // also refuses nan, which x < 0 would let through because every comparison with
                // nan is false.
                if (end == optarg || *end || !(options.threshold >= 0) || options.threshold > 1e6) {
                    error = std::string("invalid argument '") + optarg + "' for '--threshold'";
                    return Command::usage_error;
                }
                seen.threshold = true;
                break;
            }
            case kPipes:
                options.pipes = true;
                break;
            // As GNU programs do, the rest of the command line is ignored once either is seen.
            case kHelp:
                // Returns in the middle of the scan, so the checks of the combination are skipped
                // too. An error found earlier still wins: an unknown option before --help gives
                // usage_error, and one after it gives the help.
                return Command::help;
            case kVersion:
                return Command::version;
            case ':':
                // An argument can only be missing when the option is the last thing on the command
                // line, so the element before optind is the option itself.
                error = std::string("option '") + argv[optind - 1] + "' requires an argument";
                return Command::usage_error;
            default:
                // A short option names its letter (it may stand in a cluster, -hx); a long one,
                // whose optopt is its code (below ' ') or 0, its argument.
                error = optopt > ' ' && optopt < 127 ? std::string("invalid option -- '") + char(optopt) + "'"
                                                   : std::string("unrecognized option '") + argv[optind - 1] + "'";
                return Command::usage_error;
        }
    }
    // At this point run says only that each option was sound on its own; check still has to accept
    // them together.
    return Command::run;
}

// Checks the options together and takes the operands from `operand` on.
Command check(int argc, char** argv, int operand, Options& options, const Seen& seen,
              std::string& error) {
    // The forms that take an operand come first, each moving operand past what it used. The test
    // for leftover operands further down relies on this.
    if (options.pdf) {
        if (seen.beside_pdf) {
            error = std::string("'--") + seen.beside_pdf + "' does not go with '--pdf'";
            return Command::usage_error;
        }
        if (options.pdf_output.empty()) {
            error = "'--pdf' needs the name of the PDF file";
            return Command::usage_error;
        }
        // The operand is optional: without one, pdf_input keeps the value it came with.
        if (operand < argc) options.pdf_input = argv[operand++];
    }
    if (options.pipes && !options.pdf) {
        if (seen.beside_pipes) {
            error = std::string("'--") + seen.beside_pipes + "' does not go with '--pipes'";
            return Command::usage_error;
        }
        if (operand < argc) {
            // Only one operand is looked up, so a standard with blanks in its name has to be
            // quoted in the shell to arrive whole.
            options.pipes_standard = sizing::pipes::standard_named(argv[operand]);
            if (!options.pipes_standard) {
                error = sizing::pipes::unknown_standard(argv[operand]);
                return Command::usage_error;
            }
            ++operand;
        }
    }
    if (options.reports()) {
        // Picks the option to name as the intruder: --batch if it was given, otherwise --datasheet
        // when a migration was asked for too. Null means there is no clash. --migration and
        // --migration-csv may stand together, since both set the same flag.
        const char* other = options.batch ? "--batch" : seen.datasheet && seen.migration ? "--datasheet" : nullptr;
        if (other) {
            error = std::string("'") + other + "' does not go with '" +
                    (seen.migration ? "--migration" : "--datasheet") + "'";
            return Command::usage_error;
        }
        // Of the batch form's options, those that say how FILE is read.
        const bool reads = seen.batch_only && (std::strcmp(seen.batch_only, "--input-encoding") == 0 ||
                                               std::strcmp(seen.batch_only, "--separator") == 0 ||
                                               (std::strcmp(seen.batch_only, "--sheet") == 0 && !seen.migration));
        if (seen.batch_only && !reads) {
            error = std::string("'") + seen.batch_only + "' goes with '--batch'";
            return Command::usage_error;
        }
        // This has to be tested here, because the migration switches iso2003 on below and the
        // later test of --uncertainty without --iso2003 would then let it pass.
        if (seen.migration && options.uncertainty) {
            error = "'--uncertainty' does not go with '--migration'";
            return Command::usage_error;
        }
        if (operand >= argc) {
            error = std::string("'") + (seen.migration ? "--migration" : "--datasheet") + "' needs the CSV file FILE";
            return Command::usage_error;
        }
        // The report forms keep FILE where the batch form keeps its input, so the --sheet test
        // further down judges both by the same field.
        options.batch_options.input = argv[operand++];
        options.batch = false;
        // The migration implies the 2003 calculation, whether or not --iso2003 was given.
        options.iso2003 = options.iso2003 || seen.migration;
    } else if (seen.threshold) {
        error = "'--threshold' goes with '--migration'";
        return Command::usage_error;
    }
    // Whatever is left belongs to no form. The dialogue and the batch form take no operand at all,
    // so a file name given without its option ends up here.
    if (operand < argc) {
        error = std::string("unexpected operand '") + argv[operand] + "'";
        return Command::usage_error;
    }
    if (options.uncertainty && !options.iso2003) {
        error = "'--uncertainty' goes with '--iso2003'";
        return Command::usage_error;
    }
    if (seen.batch_only && !options.batch && !options.reports()) {
        error = std::string("'") + seen.batch_only + "' goes with '--batch'";
        return Command::usage_error;
    }
    if (options.batch && options.batch_options.input.empty()) {
        error = "'--batch' needs a file name, or - for standard input";
        return Command::usage_error;
    }
    // The input's name decides, so this must come after the report forms have stored FILE.
    // Standard input, given as -, is read as CSV and so has no sheets.
    if (!options.batch_options.sheet.empty() && !batch::workbook_name(options.batch_options.input)) {
        error = "'--sheet' names a sheet of an .xlsx input, and '" + options.batch_options.input + "' is none";
        return Command::usage_error;
    }
    if (options.batch_options.output_format == batch::Options::Format::xlsx && options.batch_options.output.empty()) {
        error = "'--output-format=xlsx' needs '--output FILE': a workbook is never written to standard output";
        return Command::usage_error;
    }
    // The results and the report pages would otherwise go into one file. names_printer comes last
    // because it asks the file system, which is needed only when both options were given; it
    // judges PRN by the directory that is current at this moment.
    if (options.batch_options.report && !options.batch_options.output.empty() &&
        names_printer(options.batch_options.output)) {
        error = "'--output' names PRN, where '--report' writes the pages";
        return Command::usage_error;
    }
    return Command::run;
}

}  // namespace

// On any return but run the options may be partly filled, because parse stores each value as it
// meets it. error is set only with usage_error.
Command parse_options(int argc, char** argv, Options& options, std::string& error) {
    Seen seen;
    const Command scanned = parse(argc, argv, options, seen, error);
    if (scanned != Command::run) return scanned;
    // optind is the global in which getopt_long leaves the index of the first operand, so it has
    // to be read before another scan starts.
    return check(argc, argv, optind, options, seen, error);
}

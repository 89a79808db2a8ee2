#include "options.hpp"

#include <getopt.h>

#include <cstring>

const char* const kUsage =
    "Usage: orifice [OPTION]...\n"
    "Computes the bore of a square-edged orifice plate for a dry or wet gas flow\n"
    "(ISO 5167-1:1991 and vena-contracta taps), in a dialogue on the console.\n"
    "\n"
    "  --encoding=auto|cp932|utf-8  the console's encoding (default auto: a terminal\n"
    "                               follows its locale, a file or a pipe is CP932)\n"
    "  --help                       show this help and exit\n"
    "  --version                    show the version and exit\n";

Command parse_options(int argc, char** argv, Options& options, std::string& error) {
    enum { kEncoding = 1, kHelp, kVersion };
    static const option longs[] = {
        {"encoding", required_argument, nullptr, kEncoding},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages are ours
    Command command = Command::run;
    for (;;) {
        const int c = getopt_long(argc, argv, ":", longs, nullptr);
        if (c == -1) break;
        switch (c) {
            case kEncoding:
                if (std::strcmp(optarg, "auto") == 0) options.encoding = textio::ConsoleChoice::automatic;
                else if (std::strcmp(optarg, "cp932") == 0) options.encoding = textio::ConsoleChoice::cp932;
                else if (std::strcmp(optarg, "utf-8") == 0) options.encoding = textio::ConsoleChoice::utf8;
                else {
                    error = std::string("invalid argument '") + optarg + "' for '--encoding'";
                    return Command::usage_error;
                }
                break;
            case kHelp:
                command = Command::help;
                break;
            case kVersion:
                if (command != Command::help) command = Command::version;
                break;
            case ':':
                error = std::string("option '") + argv[optind - 1] + "' requires an argument";
                return Command::usage_error;
            default:
                error = std::string("unrecognized option '") + argv[optind - 1] + "'";
                return Command::usage_error;
        }
    }
    if (optind < argc && command == Command::run) {
        error = std::string("unexpected operand '") + argv[optind] + "'";
        return Command::usage_error;
    }
    return command;
}

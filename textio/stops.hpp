#pragma once
// The orderly stops that end the program. Each is thrown to textio::run(), which writes its
// report on standard error, ends the open lines of every unit and returns the exit status.
// A termination signal ends the program the same way, with no report.
// Every report is two lines, each ended by CR LF, after a CR LF:
// "run-time error <number>: <what>" / "- <reason>".

#include <string>
#include <string_view>

namespace textio {

struct ProgramEnd {
    int status;
    std::string report;  // the bytes for standard error, empty after STOP
    int signal = 0;      // the termination signal that ended the program, which has no report
    std::string cause = {};  // of a failed calculation, where its caller knows it: the step that
                         // failed and its quantity (never part of the report)
};

std::string stop_report(std::string_view number, std::string_view what, std::string_view reason);

// "run-time error M620n: MATH" / "- <function>: DOMAIN|SING|OVERFLOW error", exit status 1.
enum class MathFailure { domain = 1, sing = 2, overflow = 3 };
[[noreturn]] void math_error(const char* function, MathFailure kind);
// "run-time error M61nn: MATH" / "- floating-point error: <reason>", exit status 128 + nn.
enum class Arith { invalid = 1, divide_by_zero = 3, overflow = 4 };
[[noreturn]] void arithmetic_exception(Arith kind);

}  // namespace textio

#pragma once
// Shared inside the text layer only.
#include <string>
#include <string_view>

namespace textio {

// The two-line report of an orderly stop, CR LF before and after each line:
// "run-time error <number>: <what>" / "- <reason>".
std::string stop_report(std::string_view number, std::string_view what, std::string_view reason);

}  // namespace textio

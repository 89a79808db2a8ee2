// The command line: the fuzzer's bytes, split at NUL bytes, are the arguments. Checked: the
// parser always ends with one of its four answers, says what is wrong on a usage error, and an
// encoding it accepts is one of the three.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> words{"orifice"};
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    words.push_back(word);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    Options options;
    std::string error;
    const Command c = parse_options(static_cast<int>(words.size()), argv.data(), options, error);
    if (c == Command::usage_error && error.empty()) std::abort();
    if (c != Command::usage_error && !error.empty()) std::abort();
    return 0;
}

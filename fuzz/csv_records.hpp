#pragma once
// What the CSV fuzz target shares with the CSV reader's tests: a record as plain values, the
// records of a whole file, and a source that hands out its bytes in reads of given sizes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/csv.hpp"

namespace fuzz {

struct Record {
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    std::uint64_t number, line;
    bool unterminated_quote, stray_quote;
    bool operator==(const Record&) const = default;
};

struct File {
    std::vector<Record> records;
    batch::Encoding encoding;
    bool bom;
};

// The record a row holds, copied out of the reader's buffer.
inline Record record_of(const batch::Row& row) {
    Record r{{}, {}, row.number, row.line, row.unterminated_quote, row.stray_quote};
    for (std::size_t i = 0; i < row.size(); ++i) {
        r.fields.emplace_back(row[i]);
        r.quoted.push_back(row.quoted(i));
    }
    return r;
}

// A source of `bytes` whose reads take at most the sizes of `sizes` in turn.
inline batch::Source pieces_of(std::string_view bytes, std::vector<std::size_t> sizes) {
    return [bytes, sizes = std::move(sizes), turn = std::size_t{0}](char* buf, std::size_t n) mutable {
        const std::size_t k = std::min({n, sizes[turn++ % sizes.size()], bytes.size()});
        bytes.copy(buf, k);
        bytes.remove_prefix(k);
        return k;
    };
}

}  // namespace fuzz

#pragma once
// Reference tables of tests/data: comma-separated, a header line naming the columns, then one
// row a line. Each field is kept as text and read as a number on request.
#include <gtest/gtest.h>

#include <charconv>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace test {

struct TableRow {
    int line = 0;  // line of the file, for messages
    std::map<std::string, std::string> field;

    const std::string& text(const std::string& column) const { return field.at(column); }
    // The field as a double; a field that is not a number fails the test that reads it.
    double operator[](const std::string& column) const {
        const std::string& f = text(column);
        double v = 0;
        const auto [ptr, ec] = std::from_chars(f.data(), f.data() + f.size(), v);
        EXPECT_TRUE(ec == std::errc() && ptr == f.data() + f.size()) << "line " << line << ", " << column << ": " << f;
        return v;
    }
};

// The rows of tests/data/NAME.
inline std::vector<TableRow> read_table(const std::string& name) {
    const std::string path = ORIFICE_SOURCE_DIR "/tests/data/" + name;
    std::ifstream f(path);
    EXPECT_TRUE(f) << "cannot open " << path;
    std::vector<TableRow> rows;
    std::vector<std::string> header;
    std::string text;
    for (int line = 1; std::getline(f, text); ++line) {
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (text.empty()) continue;
        std::vector<std::string> fields;
        std::stringstream s(text);
        for (std::string field; std::getline(s, field, ',');) fields.push_back(field);
        if (text.back() == ',') fields.emplace_back();  // an empty last field
        if (header.empty()) {
            header = fields;
            continue;
        }
        EXPECT_EQ(fields.size(), header.size()) << name << " line " << line;
        TableRow r;
        r.line = line;
        for (std::size_t i = 0; i < fields.size() && i < header.size(); ++i) r.field[header[i]] = fields[i];
        rows.push_back(r);
    }
    return rows;
}

}  // namespace test

// Several threads sizing at once: eight threads, each with its own mix of rows in its own order,
// failing rows among them, give every row exactly what one thread gives it; and the batch on
// eight threads writes what it writes on one. Built on its own, so that ThreadSanitizer can run
// it (the tsan preset), the program it runs built so too.
#include <gtest/gtest.h>

#include <orifice/orifice.hpp>

#include "tests/support.hpp"

#include <map>
#include <thread>
#include <vector>

namespace {

using Cells = std::map<std::string, std::string>;

const char* const kHeader[] = {"TAGNO", "SEIBAN", "FLUID", "IGAS", "ITAP", "QMAX", "QAV", "GAMMAN",
                               "PHAI", "T1", "IPUNIT", "P1", "K", "IITA", "KAPPA", "IMATP", "D20",
                               "IMATO", "DP"};

Cells cells(std::initializer_list<const char*> values) {
    Cells c;
    std::size_t k = 0;
    for (const char* v : values) c[kHeader[k++]] = v;
    return c;
}

struct Row {
    Cells cells;
    const char* ends;  // the status up to the end of its report number
};
// The worked example for each tap type, and rows that end with each report of the calculation;
// the numbers are those of the golden sessions and of batch runs that end so.
const Row kRows[] = {
    {cells({"FT-1", "J", "AIR", "1", "1", "1000", "800", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "2500"}), "ok"},
    {cells({"FT-2", "J", "AIR", "2", "2", "1000", "800", "1.293", "60", "40", "1", "0.5", "1", "0.018", "1.4", "6", "100", "7", "2500"}), "ok"},
    {cells({"FT-3", "J", "流量計", "1", "3", "1000", "800", "1.293", "", "150", "2", "1000", "1", "0.018", "1.4", "9", "100", "8", "2500"}), "ok"},
    {cells({"FT-4", "J", "AIR", "2", "4", "1000", "800", "1.293", "100", "60", "2", "1000", "1", "0.018", "1.4", "4", "100", "5", "2500"}), "ok"},
    {cells({"FT-5", "J", "AIR", "1", "1", "1000", "800", "1.293", "", "20", "1", "-99.87499", "1", "0.018", "1.4", "1", "100", "1", "2500"}), "failed: run-time error M6201"},  // sqrt
    {cells({"FT-6", "J", "AIR", "1", "1", "1000", "800", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "1048576.6"}), "failed: run-time error M6201"},  // log
    {cells({"FT-7", "J", "AIR", "2", "2", "1000", "800", "1.293", "100", "20", "2", "1000", "1", "1e-30", "1.4", "1", "3e38", "1", "2500"}), "failed: run-time error M6202"},
    {cells({"FT-8", "J", "AIR", "1", "1", "1000", "800", "1.293", "", "-272.59644", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "2500"}), "failed: run-time error M6203"},  // exp
    {cells({"FT-9", "J", "AIR", "1", "1", "1000", "800", "1.293", "", "-393.56335", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "2500"}), "failed: run-time error M6203"},  // pow
    {cells({"FT-10", "J", "AIR", "2", "1", "1000", "1e10", "1.293", "100", "20", "1", "1000", "1e10", "0.018", "1.4", "1", "100", "1", "2500"}), "failed: run-time error M6101"},
    {cells({"FT-11", "J", "AIR", "1", "4", "1000", "800", "1e-10", "", "20", "1", "1000", "100", "0.018", "1.4", "1", "100", "1", "2500"}), "failed: run-time error M6103"},
    {cells({"FT-12", "J", "AIR", "1", "1", "1000", "800", "1.293", "", "14424", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "2500"}), "failed: run-time error M6104"},
    {cells({"FT-13", "J", "AIR", "1", "1", "-1", "800", "1.293", "", "20", "2", "1000", "1", "0.018", "1.4", "1", "100", "1", "2500"}), "error: QMAX"},
};
constexpr std::size_t kRowCount = std::size(kRows);

// Everything a result holds, as one text.
std::string all_of(const orifice::Result& r) {
    std::string s = r.status_text + "|" + r.refusal.field + r.refusal.rule + "|" + r.failure.lines[0] +
                    r.failure.lines[1] + "|";
    for (const orifice::Column& column : orifice::kColumns) {
        const orifice::Value& v = r.results.*column.value;
        s += std::to_string(v.value) + " " + v.printed + (v.shown ? "|" : "-|");
    }
    for (const std::string& m : r.check) s += m + "|";
    s += r.report_cp932 + r.report_utf8;
    if (r.iso2003)
        for (const std::string& p : r.iso2003->printed) s += p + "|";
    return s;
}

const orifice::Options kOptions{.report = true, .iso2003 = true};

TEST(Threads, EightThreadsGiveWhatOneThreadGives) {
    std::vector<std::string> alone;
    for (const Row& row : kRows) {
        const orifice::Result r = orifice::size_row(row.cells, kOptions);
        EXPECT_EQ(r.status_text.substr(0, std::string(row.ends).size()), row.ends) << row.cells.at("TAGNO");
        alone.push_back(all_of(r));
    }
    // Thread t takes the rows from row t on, each one t + 1 times before the next, 40 passes
    // over them, so that every thread is at a different row at any time.
    constexpr int kThreads = 8, kPasses = 40;
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int pass = 0; pass < kPasses; ++pass)
                for (std::size_t i = 0; i < kRowCount; ++i)
                    for (int again = 0; again <= t; ++again) {
                        const std::size_t k = (i + t) % kRowCount;
                        seen[t].push_back(std::to_string(k) + "#" + all_of(orifice::size_row(kRows[k].cells, kOptions)));
                    }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        for (const std::string& s : seen[t]) {
            const std::size_t hash = s.find('#');
            const std::size_t k = std::stoul(s.substr(0, hash));
            ASSERT_EQ(s.substr(hash + 1), alone[k]) << "thread " << t << ", row " << k + 1;
        }
    }
}

// The rows of a random file, with every kind of row, through the batch's threads (under
// ThreadSanitizer a race would end the program with status 66 and its report).
TEST(Threads, TheBatchOnEightThreadsWritesWhatItWritesOnOne) {
    const std::string input = test::random_conditions(3000, 8);
    const auto run = [&](const char* jobs) {
        test::Spawn s;
        s.args = {"--batch", "-", "--report", "--iso2003", "--jobs", jobs};
        return test::run_program(input, s);
    };
    const test::Outcome one = run("1"), eight = run("8");
    EXPECT_EQ(one.status, 1) << one.err;
    EXPECT_EQ(eight.status, 1) << eight.err;
    EXPECT_EQ(eight.err, one.err);
    EXPECT_TRUE(eight.out == one.out);
    EXPECT_TRUE(eight.prn == one.prn);
}

}  // namespace

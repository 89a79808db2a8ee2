// The batch on several threads, on the real built program: the rows of a random file, sized,
// rated, refused and failed, with --report, --iso2003 and the SI results, give on eight threads
// the bytes of the results and of PRN that one thread gives, and the same summary; so does a
// file whose rows decide the decimal mark part-way.
#include <algorithm>
#include <set>

#include "tests/support.hpp"

namespace {

test::Outcome batch(const std::string& input, const char* jobs) {
    test::Spawn s;
    s.args = {"--batch", "-", "--report", "--iso2003", "--result-units=si", "--jobs", jobs};
    return test::run_program(input, s);
}

TEST(Jobs, EightThreadsWriteTheBytesOfOne) {
    // 6,000 rows: more chunks of 256 rows than eight threads hold in flight (16).
    const std::string input = test::random_conditions(6000, 33);
    const test::Outcome one = batch(input, "1");
    // Every kind of row is there: the statuses of the rows, and rated rows with either solved.
    const auto records = test::read_csv(one.out);
    ASSERT_EQ(records.size(), 6001u);
    const auto column = [&](const char* name) {
        return std::find(records[0].begin(), records[0].end(), name) - records[0].begin();
    };
    const auto status = column("STATUS"), solved = column("SOLVED");
    std::set<std::string> kinds;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const std::string& s = records[r][status];
        kinds.insert(s.substr(0, s.find(':')));
        if (s == "ok") kinds.insert("solved " + records[r][solved]);
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"ok", "error", "failed", "no bore", "solved BORE",
                                            "solved DP", "solved QMAX"}));
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.prn.find('\f'), std::string::npos);
    for (const char* jobs : {"8", "0"}) {
        SCOPED_TRACE(jobs);
        const test::Outcome many = batch(input, jobs);
        EXPECT_TRUE(many.out == one.out);
        EXPECT_TRUE(many.prn == one.prn);
        EXPECT_EQ(many.err, one.err);
        EXPECT_EQ(many.status, one.status);
    }
}

// What the rows decide in their order: a file of semicolons whose second half has a decimal
// comma, so that the results' decimal mark turns to a comma there, on eight threads as on one.
TEST(Jobs, TheDecimalMarkTurnsAtTheSameRowOnEightThreads) {
    std::string input = test::random_conditions(3000, 34);
    std::replace(input.begin(), input.end(), ',', ';');
    for (std::size_t at = input.size() / 2; (at = input.find(";1.293;", at)) != std::string::npos;)
        input.replace(at, 7, ";1,293;");
    const test::Outcome one = batch(input, "1"), eight = batch(input, "8");
    EXPECT_NE(one.out.find(";ok;"), std::string::npos);
    EXPECT_NE(one.out.find(";,"), std::string::npos);  // a number with a decimal comma
    EXPECT_TRUE(eight.out == one.out);
    EXPECT_TRUE(eight.prn == one.prn);
    EXPECT_EQ(eight.err, one.err);
}

}  // namespace

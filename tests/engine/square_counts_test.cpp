// The counts against the report's own lines, and against arithmetic that
// does not share their method.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "count_run.h"
#include "group_line_counter.h"
#include "plain_host.h"
#include "report_engine.h"
#include "square_counts.h"

namespace velgor {
namespace {

using reference::GroupLineCounter;

// Streams the report of first..last into the line counter, so that even
// 600 MB of report are never held at once.
class CountingHost final : public PlainHost {
  public:
    CountingHost(std::int64_t first, std::int64_t last)
        : PlainHost(std::to_string(first), std::to_string(last)) {}
    void AppendToReport(std::string_view text) override { counter.Feed(text); }
    GroupLineCounter counter;
};

std::vector<GroupLineCounter::Row> ListedCounts(std::int64_t first, std::int64_t last,
                                                unsigned workers = 1) {
    CountingHost host(first, last);
    ReportEngine engine(host, {.workers = workers});
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    return host.counter.Rows();
}

// Collects the table of counts.
class StringSink final : public CountSink {
  public:
    void Write(std::string_view text) override { table.append(text); }
    void Pump() override { ++pumps; }
    bool Failed() const override { return failAfterPumps >= 0 && pumps > failAfterPumps; }
    void Progress(double done) override { progress.push_back(done); }
    std::string table;
    int pumps = 0;
    int failAfterPumps = -1;  // a failed write from this many pumps on
    std::vector<double> progress;
};

std::string TableOf(std::int64_t first, std::int64_t last, unsigned threads,
                    std::string_view lineBreak = "\n") {
    StringSink sink;
    EXPECT_EQ(WriteCounts(sink, first, last, {threads, lineBreak}), CountOutcome::Completed);
    return sink.table;
}

std::string ExpectedTable(const std::vector<GroupLineCounter::Row>& rows) {
    std::string table = CountsHeader("\n");
    for (const GroupLineCounter::Row& row : rows) {
        AppendCountsRow(table, row.n, row.counts, "\n");
    }
    return table;
}

// The first number whose counts differ, instead of a megabyte of table.
void ExpectSameRows(const std::string& table, const std::string& expected) {
    std::size_t at = 0;
    while (at < expected.size()) {
        const std::size_t end = expected.find('\n', at) + 1;
        ASSERT_EQ(table.substr(at, end - at), expected.substr(at, end - at));
        at = end;
    }
    EXPECT_EQ(table.size(), expected.size());
}

TEST(CountsMatchTheListing, EveryNumberUpTo20000) {
    const std::vector<GroupLineCounter::Row> listed = ListedCounts(0, 20000);
    ASSERT_EQ(listed.size(), 20001u);
    const std::string expected = ExpectedTable(listed);
    // From the table of W, on one thread and on several.
    ExpectSameRows(TableOf(0, 20000, 1), expected);
    ExpectSameRows(TableOf(0, 20000, 4), expected);
    // Each number sieved by itself.
    for (const GroupLineCounter::Row& row : listed) {
        ASSERT_EQ(CountsOf(row.n), row.counts) << "n = " << row.n;
    }
}

TEST(CountsMatchTheListing, ShortRangesSieveEachNumber) {
    // Too short for the table: every number is sieved, across the threads.
    const std::vector<GroupLineCounter::Row> listed = ListedCounts(4194290, 4194310, 4);
    ExpectSameRows(TableOf(4194290, 4194310, 3), ExpectedTable(listed));
}

TEST(CountsMatchTheListing, LargeNumbers) {
    // A prime 1 mod 4 far from a square, a power of two, the number after
    // it, a prime 1 mod 4 of nine digits.
    for (std::int64_t n : {1000001, 4194304, 4194305, 99999989}) {
        const std::vector<GroupLineCounter::Row> listed = ListedCounts(n, n, 8);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(CountsOf(n), listed[0].counts) << "n = " << n;
        EXPECT_EQ(TableOf(n, n, 4), ExpectedTable(listed)) << "n = " << n;
    }
}

TEST(CountsMatchTheListing, ZeroHasNoLineInAnyGroup) {
    const std::vector<GroupLineCounter::Row> listed = ListedCounts(0, 0);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].counts, GroupCounts{});
    EXPECT_EQ(CountsOf(0), GroupCounts{});
}

}  // namespace
}  // namespace velgor

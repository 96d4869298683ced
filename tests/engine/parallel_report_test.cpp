#include "host/plain_host.h"
#include "run/report_engine.h"
#include "whole_report.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace velgor {
namespace {

// Reports of megabytes: names where they first differ instead of dumping
// both, which a diff of that size would not survive.
testing::AssertionResult SameText(const std::string& seen, const std::string& expected) {
    if (seen == expected) {
        return testing::AssertionSuccess();
    }
    const auto at = static_cast<std::size_t>(
        std::mismatch(seen.begin(), seen.end(), expected.begin(), expected.end()).first -
        seen.begin());
    return testing::AssertionFailure()
           << "first difference at byte " << at << " of " << seen.size() << " (expected "
           << expected.size() << "): " << testing::PrintToString(seen.substr(at, 40)) << " against "
           << testing::PrintToString(expected.substr(at, 40));
}

std::string ReportWithWorkers(const std::string& start, const std::string& last, unsigned workers,
                              std::int64_t valuesPerUnit = kValuesPerUnit) {
    StringHost host(start, last);
    ReportEngine(host, {workers, valuesPerUnit}).Run();
    return host.report;
}

TEST(WorkerRun, SameBytesAsTheSingleThreadedRun) {
    struct Range {
        const char* start;
        const char* last;
    };
    // Large single numbers of several kinds (1 mod 8; 7 mod 8, with no
    // lines for a = 0; a square), each split into many spans of outer
    // roots; ranges below, across and just above the two-square table's
    // reach, across it from a fractional start; and ranges that take the
    // ordinary run; short ranges below the reach, which are sieved.
    for (const Range& range :
         {Range{"10000001", "10000001"}, Range{"12000007", "12000007"},
          Range{"16000000", "16000000"}, Range{"4194295", "4194300"}, Range{"4194300", "4194306"},
          Range{"4194304.5", "4194306"}, Range{"100", "105"}, Range{"2.5", "7"}, Range{"7", "3"},
          Range{"2097152", "2097153"}, Range{"3000000", "3000000"}, Range{"4194303", "4194304"}}) {
        const std::string expected = ReportOf(range.start, range.last);
        for (unsigned workers : {1u, 3u, 8u}) {
            ASSERT_TRUE(SameText(ReportWithWorkers(range.start, range.last, workers), expected))
                << range.start << ".." << range.last << " on " << workers << " workers";
        }
    }
}

TEST(WorkerRun, LineFeedsAloneWhereverTheLinesAreListed) {
    // LF instead of CR LF, in the heads, the lines, the group labels the
    // join opens (spans of single outer roots) and the closing breaks.
    struct Case {
        const char* start;
        const char* last;
        unsigned workers;
        std::int64_t valuesPerUnit;
    };
    for (const Case& c : {Case{"0", "30", 1, kValuesPerUnit}, Case{"4194300", "4194306", 1, 1},
                          Case{"4194300", "4194306", 3, 1}, Case{"12000007", "12000007", 3, 1},
                          Case{"10000001", "10000001", 8, kValuesPerUnit}}) {
        std::string expected = ReportOf(c.start, c.last);
        std::erase(expected, '\r');
        StringHost host(c.start, c.last);
        ReportEngine(host,
                     {.workers = c.workers, .valuesPerUnit = c.valuesPerUnit, .lineFeedOnly = true})
            .Run();
        ASSERT_TRUE(SameText(host.report, expected))
            << c.start << ".." << c.last << " on " << c.workers;
    }
}

TEST(WorkerRun, JoinsSpansOfSingleOuterRoots) {
    // One value of a per span: the first span with lines of four squares
    // must open their group however many empty ones came before; 12000007
    // (7 mod 8) has no lines for a = 0.
    for (const char* number : {"12000007", "10000001", "4194305"}) {
        ASSERT_TRUE(SameText(ReportWithWorkers(number, number, 3, 1), ReportOf(number, number)))
            << number;
    }
}

// Asks to stop at its pump `stopAt`, as the report command's host does
// after a failed write.
class StoppingHost final : public PlainHost {
  public:
    StoppingHost(const std::string& number, int stopAt)
        : PlainHost(number, number), stopAt_(stopAt) {}
    void AppendToReport(std::string_view text) override { report.append(text); }
    void PumpEvents() override { ++pumps; }
    std::string InterruptionRequest() const override {
        return pumps >= stopAt_ && !reset ? "1" : "0";
    }
    void SetInterruptionRequest(std::string_view digit) override { reset = digit == "0"; }
    std::string report;
    int pumps = 0;
    bool reset = false;

  private:
    int stopAt_;
};

TEST(WorkerRun, StopsWhenTheHostAsksAndLeavesAPrefix) {
    const std::string whole = ReportOf("10000001", "10000001");
    for (int stopAt : {1, 2, 5, 20}) {
        StoppingHost host("10000001", stopAt);
        EXPECT_EQ(ReportEngine(host, {4, 1}).Run(), RunOutcome::Interrupted) << stopAt;
        EXPECT_TRUE(host.reset) << stopAt;
        EXPECT_EQ(host.pumps, stopAt);
        EXPECT_LT(host.report.size(), whole.size()) << stopAt;
        EXPECT_EQ(host.report, whole.substr(0, host.report.size())) << stopAt;
    }
}

TEST(WorkerRun, RefusesWhatTheEngineRefuses) {
    StringHost negative("-1", "5000000");
    EXPECT_EQ(ReportEngine(negative, {4}).Run(), RunOutcome::NegativeStart);
    StringHost tooLarge("5000000", "2147483648");
    EXPECT_EQ(ReportEngine(tooLarge, {4}).Run(), RunOutcome::LastNumberTooLarge);
    EXPECT_TRUE(tooLarge.report.empty());
}

}  // namespace
}  // namespace velgor

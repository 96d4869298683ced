#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "exhaustive_report.h"
#include "listing/two_square_table.h"
#include "run/report_engine.h"
#include "scripted_host.h"

namespace velgor {
namespace {

std::string EngineReport(std::int64_t start, std::int64_t last) {
    testing::ScriptedHost host;
    host.start = std::to_string(start);
    host.last = std::to_string(last);
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    return host.report;
}

// Reports the first differing number rather than a 7 MB diff.
void ExpectSameReportPerNumber(std::int64_t start, std::int64_t last) {
    const std::string fast = EngineReport(start, last);
    std::size_t at = 0;
    for (std::int64_t n = start; n <= last; ++n) {
        const std::string block = reference::ExhaustiveReport(n, n);
        ASSERT_EQ(fast.substr(at, block.size()), block) << "n = " << n;
        at += block.size();
    }
    EXPECT_EQ(at, fast.size());
}

// A long run of small numbers and single numbers take different look-up
// tables; both must give the exhaustive search's text.
TEST(MatchesExhaustiveSearch, EveryNumberUpTo2000InOneRun) {
    ExpectSameReportPerNumber(0, 2000);
}

TEST(MatchesExhaustiveSearch, EveryNumberUpTo2000ByItself) {
    for (std::int64_t n = 0; n <= 2000; ++n) {
        ExpectSameReportPerNumber(n, n);
    }
}

TEST(MatchesExhaustiveSearch, LargerNumbers) {
    // Many ways (highly composite, powers of two and of 5), primes of both
    // residues mod 4, and squares.
    for (std::int64_t n : {4096, 5525, 7919, 9999, 10000, 10007, 30030, 65536, 65537}) {
        ExpectSameReportPerNumber(n, n);
    }
}

TEST(MatchesExhaustiveSearch, RangesStartingAboveOne) {
    // The run's tables are sized by the last number, not the first.
    ExpectSameReportPerNumber(2990, 3010);
    ExpectSameReportPerNumber(5000, 5100);
}

std::vector<std::pair<std::int64_t, std::int64_t>> Ways(const TwoSquareTable& table, std::int64_t r,
                                                        std::int64_t minC) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ways;
    table.ForEach(r, minC, [&](std::int64_t c, std::int64_t d) { ways.emplace_back(c, d); });
    return ways;
}

TEST(TwoSquareTable, SearchBeyondTheTableFindsTheSameWays) {
    // A table of limit 0 answers every r > 0 by its direct search.
    const TwoSquareTable table(6000);
    const TwoSquareTable searchOnly(0);
    for (std::int64_t r = 0; r <= 6000; ++r) {
        for (std::int64_t minC : {0, 1, 7, 30}) {
            ASSERT_EQ(Ways(table, r, minC), Ways(searchOnly, r, minC)) << r << " " << minC;
        }
    }
}

TEST(TwoSquareTable, KnownWays) {
    using W = std::vector<std::pair<std::int64_t, std::int64_t>>;
    const TwoSquareTable table(2000);
    EXPECT_EQ(Ways(table, 0, 0), (W{{0, 0}}));
    EXPECT_EQ(Ways(table, 3, 0), W{});
    EXPECT_EQ(Ways(table, 50, 0), (W{{1, 7}, {5, 5}}));
    EXPECT_EQ(Ways(table, 50, 2), (W{{5, 5}}));
    EXPECT_EQ(Ways(table, 1105, 0), (W{{4, 33}, {9, 32}, {12, 31}, {23, 24}}));
    EXPECT_EQ(Ways(table, 2147395600, 0).front(),
              (std::pair<std::int64_t, std::int64_t>{0, 46340}));
}

TEST(TwoSquareTable, IntegerSqrtAtSquaresAndAround) {
    for (std::int64_t k : {0, 1, 2, 3, 1000, 46340, 46341, 94906265}) {
        EXPECT_EQ(TwoSquareTable::IntegerSqrt(k * k), k);
        if (k > 0) {
            EXPECT_EQ(TwoSquareTable::IntegerSqrt(k * k - 1), k - 1);
        }
        EXPECT_EQ(TwoSquareTable::IntegerSqrt(k * k + 2 * k), k);
    }
    EXPECT_EQ(TwoSquareTable::IntegerSqrt(-1), -1);
}

}  // namespace
}  // namespace velgor

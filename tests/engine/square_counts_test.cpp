// The counts against the report's own lines, and against arithmetic that
// does not share their method.
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counts/count_run.h"
#include "counts/square_counts.h"
#include "group_line_counter.h"
#include "host/plain_host.h"
#include "run/report_engine.h"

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

// Independent arithmetic: divisor sums by trial division and short searches,
// against the counts recomputed into ordered counts by the size of each
// line's orbit under the permutations of its roots and the signs.
class Arithmetic {
  public:
    using u64 = std::uint64_t;

    static std::vector<u64> Divisors(u64 n) {
        std::vector<u64> divisors;
        for (u64 d = 1; d * d <= n; ++d) {
            if (n % d == 0) {
                divisors.push_back(d);
                if (d * d != n) {
                    divisors.push_back(n / d);
                }
            }
        }
        return divisors;
    }
    // r2(n) = 4 (d1(n) - d3(n))
    static u64 R2(u64 n) {
        std::int64_t sum = 0;
        for (u64 d : Divisors(n)) {
            sum += d % 4 == 1 ? 1 : (d % 4 == 3 ? -1 : 0);
        }
        return 4 * static_cast<u64>(sum);
    }
    // Jacobi: r4(n) = 8 Σ over d | n, 4 ∤ d of d
    static u64 R4(u64 n) {
        u64 sum = 0;
        for (u64 d : Divisors(n)) {
            sum += d % 4 != 0 ? d : 0;
        }
        return 8 * sum;
    }
    static bool IsSquare(u64 m) {
        u64 root = IntegerSqrt64(m);
        return root * root == m;
    }
    // [n = k y², y >= 1]
    static u64 F(u64 n, u64 k) { return n % k == 0 && IsSquare(n / k) ? 1 : 0; }
    // #{x, y >= 1: k x² + y² = n}
    static u64 Positive(u64 n, u64 k) {
        u64 count = 0;
        for (u64 x = 1; k * x * x < n; ++x) {
            count += IsSquare(n - k * x * x) ? 1 : 0;
        }
        return count;
    }
    // Ordered positive pairs and triples from the groups.
    static u64 N2(u64 n, const GroupCounts& g) { return 2 * g.two - F(n, 2); }
    static u64 N3(u64 n, const GroupCounts& g) {
        return 6 * g.three - 3 * Positive(n, 2) - 2 * F(n, 3);
    }
    static u64 R3(u64 n, const GroupCounts& g) { return 6 * g.one + 12 * N2(n, g) + 8 * N3(n, g); }
};

GroupCounts CountsOnThreads(std::int64_t n) {
    const std::string table = TableOf(n, n, 4);
    GroupCounts g;
    std::sscanf(table.substr(table.find('\n') + 1).c_str(),
                "%*d %" SCNu64 " %" SCNu64 " %" SCNu64 " %" SCNu64, &g.one, &g.two, &g.three,
                &g.four);
    return g;
}

TEST(CountsMatchArithmetic, UpTo10To12) {
    using A = Arithmetic;
    // Squares and non-squares, primes of both kinds mod 4 and composites
    // with many divisors, a power of 2, 3 and 5, and 7 · 4^18, which is no
    // sum of three squares.
    for (std::uint64_t n : {1000000000000ull, 1000000000001ull, 999999999989ull, 999999999999ull,
                            963761198400ull, 549755813888ull, 847288609443ull, 762939453125ull,
                            481036337152ull, 123456789012ull, 10000000019ull, 4000000037ull}) {
        SCOPED_TRACE(n);
        const GroupCounts g = CountsOnThreads(static_cast<std::int64_t>(n));
        EXPECT_EQ(g, CountsOf(static_cast<std::int64_t>(n)));
        EXPECT_EQ(g.one, A::F(n, 1));
        // r2 from the group of two, each line with its orbit and signs.
        EXPECT_EQ(A::R2(n), 4 * (A::N2(n, g) + g.one));
        // r3(4n) = r3(n), and none for 4^a (8b + 7).
        const GroupCounts g4 = CountsOnThreads(static_cast<std::int64_t>(4 * n));
        EXPECT_EQ(A::R3(4 * n, g4), A::R3(n, g));
        if ((n >> (std::countr_zero(n) & 62)) % 8 == 7) {  // 4^a (8b + 7)
            EXPECT_EQ(A::R3(n, g), 0u);
        }
        // x² + y² + 2z² = n has r3(2n) / 3 ways for odd n, r3(n/2) for even.
        const std::uint64_t other = n % 2 == 1 ? 2 * n : n / 2;
        const std::uint64_t r3Other =
            A::R3(other, CountsOnThreads(static_cast<std::int64_t>(other)));
        const std::uint64_t r112 = n % 2 == 1 ? r3Other / 3 : r3Other;
        const std::uint64_t a21 = A::Positive(n, 2);
        const std::uint64_t a211 = (r112 - A::R2(n) - 2 * A::F(n, 2) - 8 * a21) / 8;
        // The lines of four squares by which of their roots are equal.
        const std::uint64_t a22 = n % 2 == 0 ? A::R2(n / 2) / 4 - A::F(n, 2) : 0;
        const std::uint64_t a31 = A::Positive(n, 3);
        const std::uint64_t f4 = A::F(n, 4);
        const std::uint64_t onePair = (a211 - a22 - 2 * a31 + 2 * f4) / 2;
        const std::uint64_t twoPairs = (a22 - f4) / 2;
        const std::uint64_t triple = a31 - f4;
        const std::uint64_t distinct = g.four - onePair - twoPairs - triple - f4;
        const std::uint64_t n4 = 24 * distinct + 12 * onePair + 6 * twoPairs + 4 * triple + f4;
        EXPECT_EQ(A::R4(n), 8 * g.one + 24 * A::N2(n, g) + 32 * A::N3(n, g) + 16 * n4);
    }
}

}  // namespace
}  // namespace velgor

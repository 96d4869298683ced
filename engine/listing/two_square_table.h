#pragma once

#include <cstdint>

#include "listing/ways_table.h"

namespace velgor {

// Every way of writing each whole number 0..limit as c² + d² with c <= d,
// about 0.4 * limit ways in all; larger numbers are searched directly.
class TwoSquareTable {
  public:
    // Largest limit the table is built for: beyond it the offsets alone would
    // take tens of megabytes, and numbers that large are written out slowly
    // anyway.
    static constexpr std::int64_t kMaxLimit = std::int64_t{1} << 22;

    struct Pair {
        std::uint16_t c;
        std::uint16_t d;
        std::int64_t Least() const { return c; }
    };
    using Table = WaysTable<Pair>;

    explicit TwoSquareTable(std::int64_t limit);

    // Whether building the table for every number up to `last` pays, against
    // the sieve, for `count` numbers listed on `threads` threads. From 2^21
    // on, building it costs about what sieving two or three such numbers
    // does (45 ms against 32 ms a number at 2^22 on one thread), and its
    // look-ups no longer fit the caches, so a few numbers, or a few per
    // thread, are sieved: 4194303 alone took 56 ms with the table and 38 ms
    // sieved on one thread, 26 ms on workers.
    static bool PaysFor(double count, std::int64_t last, unsigned threads);

    // The ways of r up to the table's limit, in descending order of c.
    Table::Span WaysOf(std::int64_t r) const { return table_.WaysOf(r); }

    // Calls visit(c, d) for every c² + d² = r with minC <= c <= d, in
    // ascending order of c; r may exceed the table's limit.
    template <class Visit>
    void ForEach(std::int64_t r, std::int64_t minC, Visit&& visit) const {
        if (r > limit_) {
            ForEachBySearch(r, minC, visit);
            return;
        }
        const Table::Span ways = WaysOf(r);
        for (const Pair* pair = Table::EndOfAtLeast(ways, minC); pair != ways.begin;) {
            --pair;
            visit(std::int64_t{pair->c}, std::int64_t{pair->d});
        }
    }

    // The largest k with k² <= value, for 0 <= value < 2^52; -1 for negative values.
    static std::int64_t IntegerSqrt(std::int64_t value);

    // ForEach without the table. Two pointers: c rises from minC while d
    // falls to the largest root of r - c², so each candidate costs one step
    // and no square root.
    template <class Visit>
    static void ForEachBySearch(std::int64_t r, std::int64_t minC, Visit&& visit) {
        std::int64_t c = minC;
        std::int64_t d = IntegerSqrt(r - c * c);
        for (; c <= d; ++c) {
            const std::int64_t rest = r - c * c;
            while (d * d > rest) {
                --d;
            }
            if (d < c) {
                break;
            }
            if (d * d == rest) {
                visit(c, d);
            }
        }
    }

  private:
    std::int64_t limit_;
    Table table_;
};

}  // namespace velgor

#pragma once

#include <cstdint>

#include "listing/ways_table.h"

namespace velgor {

// Every way of writing each whole number 0..limit as b² + c² + d² with
// b <= c <= d. About 0.087 * limit^1.5 ways in all, so the table is only for
// runs of numbers that are not too large and long enough to repay building it.
class ThreeSquareTable {
  public:
    static constexpr std::int64_t kMaxLimit = 65536;  // about 1.5 million ways, 9 MB

    struct Triple {
        std::uint16_t b;
        std::uint16_t c;
        std::uint16_t d;
        std::int64_t Least() const { return b; }
    };
    using Table = WaysTable<Triple>;

    // Whether a run over `count` numbers up to `last` is better served by
    // this table than by one look-up per (a, b) in the two-square table:
    // building costs about last^1.5 / 6 steps, the look-ups it saves about
    // 0.15 * last per number.
    static bool PaysFor(double count, std::int64_t last);

    explicit ThreeSquareTable(std::int64_t limit);

    // The ways of m, in descending order of (b, c).
    Table::Span WaysOf(std::int64_t m) const { return table_.WaysOf(m); }

    void PrefetchOffsets(std::int64_t m) const { table_.PrefetchOffsets(m); }
    void PrefetchWays(std::int64_t m) const { table_.PrefetchWays(m); }

  private:
    Table table_;
};

}  // namespace velgor

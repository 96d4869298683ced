#pragma once

#include <cstdint>
#include <vector>

namespace velgor {

// Every way of writing each whole number 0..limit as c² + d² with c <= d,
// each number's ways stored in descending order of c: the ways with c at
// least some bound are then a prefix, found without looking at the rest.
// Built in two passes over the pairs (count, then fill), about 0.4 * limit
// pairs in all.
class TwoSquareTable {
  public:
    // Largest limit the table is built for: beyond it the offsets alone would
    // take tens of megabytes, and numbers that large are written out slowly
    // anyway, so larger values are searched directly.
    static constexpr std::int64_t kMaxLimit = std::int64_t{1} << 22;

    struct Pair {
        std::uint16_t c;
        std::uint16_t d;
    };
    struct Ways {
        const Pair* begin;
        const Pair* end;
    };

    explicit TwoSquareTable(std::int64_t limit);

    std::int64_t Limit() const { return limit_; }

    // The ways of r <= Limit(), in descending order of c; no branches, so
    // that many look-ups can be under way at once.
    Ways WaysOf(std::int64_t r) const {
        const auto at = static_cast<std::size_t>(r);
        return {pairs_.data() + offsets_[at], pairs_.data() + offsets_[at + 1]};
    }

    // The end of the prefix of ways with c >= minC: walked backwards from
    // there, they come in ascending order of c.
    static const Pair* EndOfAtLeast(const Ways& ways, std::int64_t minC) {
        const Pair* pair = ways.begin;
        while (pair != ways.end && pair->c >= minC) {
            ++pair;
        }
        return pair;
    }

    // Calls visit(c, d) for every c² + d² = r with minC <= c <= d, in
    // ascending order of c; r may exceed Limit().
    template <class Visit>
    void ForEach(std::int64_t r, std::int64_t minC, Visit&& visit) const {
        if (r > limit_) {
            ForEachBySearch(r, minC, visit);
            return;
        }
        const Ways ways = WaysOf(r);
        for (const Pair* pair = EndOfAtLeast(ways, minC); pair != ways.begin;) {
            --pair;
            visit(std::int64_t{pair->c}, std::int64_t{pair->d});
        }
    }

    // The largest k with k² <= value, for 0 <= value < 2^52; -1 for negative values.
    static std::int64_t IntegerSqrt(std::int64_t value);

  private:
    // Two pointers: c rises from minC while d falls to the largest root of
    // r - c², so each candidate costs one step and no square root.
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

    std::int64_t limit_;
    std::vector<std::uint32_t> offsets_;  // ways of r are pairs_[offsets_[r] .. offsets_[r+1])
    std::vector<Pair> pairs_;
};

}  // namespace velgor

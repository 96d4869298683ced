#pragma once

#include <cstdint>
#include <vector>

namespace velgor {

// The ways of writing each whole number 0..limit as a sum of squares, one
// `Way` (its roots; Least() is the smallest) per entry, each number's ways
// in descending order of their roots. The ways whose smallest root is at
// least some bound are then a prefix, found without looking at the rest, and
// walked backwards from its end they come in ascending order.
template <class Way>
class WaysTable {
  public:
    struct Span {
        const Way* begin;
        const Way* end;
    };

    // forEachWay(visit) calls visit(value, way) for every way of every value
    // up to limit, in ascending order of the roots. It is called twice:
    // once to count each value's ways, once to fill them in.
    template <class ForEachWay>
    WaysTable(std::int64_t limit, ForEachWay forEachWay)
        : offsets_(static_cast<std::size_t>(limit) + 2, 0) {
        forEachWay([&](std::int64_t value, const Way& /*way*/) {
            ++offsets_[static_cast<std::size_t>(value)];
        });
        for (std::size_t v = 1; v < offsets_.size(); ++v) {
            offsets_[v] += offsets_[v - 1];
        }
        // Filling each value's ways from its end backwards, in ascending
        // order, leaves them descending and turns each end into a start.
        ways_.resize(offsets_.back());
        forEachWay([&](std::int64_t value, const Way& way) {
            ways_[--offsets_[static_cast<std::size_t>(value)]] = way;
        });
    }

    // No branches, so that many look-ups can be under way at once.
    Span WaysOf(std::int64_t value) const {
        const auto at = static_cast<std::size_t>(value);
        return {ways_.data() + offsets_[at], ways_.data() + offsets_[at + 1]};
    }

    // Asks for the ways of `value` ahead of their use: their place comes
    // from the offsets, so those are asked for one step earlier still.
    void PrefetchOffsets(std::int64_t value) const { __builtin_prefetch(offsets_.data() + value); }
    void PrefetchWays(std::int64_t value) const {
        __builtin_prefetch(ways_.data() + offsets_[static_cast<std::size_t>(value)]);
    }

    // The end of the prefix of ways whose smallest root is at least `least`.
    static const Way* EndOfAtLeast(const Span& span, std::int64_t least) {
        const Way* way = span.begin;
        while (way != span.end && way->Least() >= least) {
            ++way;
        }
        return way;
    }

  private:
    std::vector<std::uint32_t> offsets_;  // ways of v are ways_[offsets_[v] .. offsets_[v+1])
    std::vector<Way> ways_;
};

}  // namespace velgor

#pragma once

#include <cstdint>
#include <vector>

namespace velgor {

// Every way of writing each whole number 0..limit as b² + c² + d² with
// b <= c <= d, each number's ways stored in descending order of (b, c): the
// ways with b at least some bound are a prefix, and walked backwards from its
// end they come in ascending order of b, then c. About 0.087 * limit^1.5
// ways in all, so the table is only for ranges that are not too large and
// long enough to repay building it.
class ThreeSquareTable {
  public:
    static constexpr std::int64_t kMaxLimit = 65536;  // about 1.5 million ways, 9 MB

    struct Triple {
        std::uint16_t b;
        std::uint16_t c;
        std::uint16_t d;
    };
    struct Ways {
        const Triple* begin;
        const Triple* end;
    };

    // Whether a run over `count` numbers up to `last` is better served by
    // this table than by one look-up per (a, b) in the two-square table:
    // building costs about limit^1.5 / 6 steps, the look-ups it saves about
    // 0.15 * last per number.
    static bool PaysFor(double count, std::int64_t last);

    explicit ThreeSquareTable(std::int64_t limit);

    Ways WaysOf(std::int64_t m) const {
        const auto at = static_cast<std::size_t>(m);
        return {triples_.data() + offsets_[at], triples_.data() + offsets_[at + 1]};
    }

    // The end of the prefix of ways with b >= minB.
    static const Triple* EndOfAtLeast(const Ways& ways, std::int64_t minB) {
        const Triple* triple = ways.begin;
        while (triple != ways.end && triple->b >= minB) {
            ++triple;
        }
        return triple;
    }

  private:
    std::vector<std::uint32_t> offsets_;  // ways of m are triples_[offsets_[m] .. offsets_[m+1])
    std::vector<Triple> triples_;
};

}  // namespace velgor

#pragma once

#include <cstdint>
#include <vector>

namespace velgor {

// W(m) = r2(m) / 4 for every m = 0..limit, for runs over many small numbers:
// each of their sums then costs one look-up per value instead of a sieve.
class QuarterWaysTable {
  public:
    // The largest limit built: 32 MB.
    static constexpr std::int64_t kMaxLimit = std::int64_t{1} << 24;

    explicit QuarterWaysTable(std::int64_t limit);

    std::uint64_t operator[](std::int64_t m) const {
        return static_cast<std::uint64_t>(ways_[static_cast<std::size_t>(m)]);
    }

  private:
    std::vector<std::int16_t> ways_;
};

}  // namespace velgor

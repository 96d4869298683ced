/*
 * Finds whole square roots, judges when a two-square table pays against sieving, and fills that
 * table from ordered pairs c <= d.
 */
#include "listing/two_square_table.h"

#include <algorithm>
#include <cmath>

namespace velgor {

std::int64_t TwoSquareTable::IntegerSqrt(std::int64_t value) {
    if (value < 0) {
        return -1;
    }
    // The rounded root is off by at most one here; the two loops settle it.
    auto k = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (k * k > value) {
        --k;
    }
    while ((k + 1) * (k + 1) <= value) {
        ++k;
    }
    return k;
}

// Below 2^21 the count does not matter; from there up to kMaxLimit, four threads need at least 12
// numbers. Zero threads count as one.
bool TwoSquareTable::PaysFor(double count, std::int64_t last, unsigned threads) {
    constexpr std::int64_t kSievedFrom = std::int64_t{1} << 21;
    constexpr double kSievedPerThread = 3;
    return last <= kMaxLimit &&
           (last < kSievedFrom || count >= kSievedPerThread * std::max(threads, 1u));
}

// The visitor reads limit_, so limit_ must be initialized before table_. A negative limit becomes
// -1, which gives no pairs.
TwoSquareTable::TwoSquareTable(std::int64_t limit)
    : limit_(std::clamp<std::int64_t>(limit, -1, kMaxLimit)), table_(limit_, [this](auto&& visit) {
          for (std::int64_t c = 0; 2 * c * c <= limit_; ++c) {
              for (std::int64_t d = c; c * c + d * d <= limit_; ++d) {
                  visit(c * c + d * d,
                        Pair{static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(d)});
              }
          }
      }) {}

}  // namespace velgor

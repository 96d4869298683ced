#include "two_square_table.h"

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

TwoSquareTable::TwoSquareTable(std::int64_t limit) : limit_(limit < kMaxLimit ? limit : kMaxLimit) {
    if (limit_ < 0) {
        limit_ = -1;
        offsets_.assign(1, 0);
        return;
    }
    const auto size = static_cast<std::size_t>(limit_) + 2;
    offsets_.assign(size, 0);
    const std::int64_t maxC = IntegerSqrt(limit_ / 2);
    auto maxD = [&](std::int64_t c) { return IntegerSqrt(limit_ - c * c); };
    // Count the ways of each number ...
    for (std::int64_t c = 0; c <= maxC; ++c) {
        for (std::int64_t d = c, dEnd = maxD(c); d <= dEnd; ++d) {
            ++offsets_[static_cast<std::size_t>(c * c + d * d)];
        }
    }
    // ... turn the counts into ends ...
    for (std::size_t r = 1; r < size; ++r) {
        offsets_[r] += offsets_[r - 1];
    }
    // ... and fill each number's ways from its end backwards, c rising, so
    // that they stand in descending order of c and each end becomes a start.
    pairs_.resize(offsets_.back());
    for (std::int64_t c = 0; c <= maxC; ++c) {
        for (std::int64_t d = maxD(c); d >= c; --d) {
            const auto r = static_cast<std::size_t>(c * c + d * d);
            pairs_[--offsets_[r]] =
                Pair{static_cast<std::uint16_t>(c), static_cast<std::uint16_t>(d)};
        }
    }
}

}  // namespace velgor

#include "counts/quarter_ways_table.h"

#include <algorithm>

namespace velgor {

// W(m) is the sum over the odd divisors d of m of +1 for d = 1 mod 4 and -1
// for d = 3 mod 4, so every odd d adds its sign to each of its multiples:
// about (limit / 2) ln(limit) additions. The partial sums stay small, and W
// itself is at most the number of divisors, a few hundred at most here.
QuarterWaysTable::QuarterWaysTable(std::int64_t limit)
    : ways_(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1, 0) {
    const auto size = static_cast<std::int64_t>(ways_.size());
    for (std::int64_t d = 1; d < size; d += 2) {
        const std::int16_t sign = d % 4 == 1 ? 1 : -1;
        for (std::int64_t m = d; m < size; m += d) {
            ways_[static_cast<std::size_t>(m)] = static_cast<std::int16_t>(ways_[m] + sign);
        }
    }
    ways_[0] = 0;  // no y > 0 with y² = 0; the sums never ask
}

}  // namespace velgor

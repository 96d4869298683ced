#include "three_square_table.h"

#include <cmath>

namespace velgor {

bool ThreeSquareTable::PaysFor(double count, std::int64_t last) {
    return last >= 0 && last <= kMaxLimit && count >= std::sqrt(static_cast<double>(last));
}

ThreeSquareTable::ThreeSquareTable(std::int64_t limit) {
    const auto size = static_cast<std::size_t>(limit) + 2;
    offsets_.assign(size, 0);
    // Visits every b <= c <= d with b² + c² + d² <= limit, in ascending order.
    auto forEachTriple = [limit](auto&& visit) {
        for (std::int64_t b = 0; 3 * b * b <= limit; ++b) {
            for (std::int64_t c = b; b * b + 2 * c * c <= limit; ++c) {
                for (std::int64_t d = c; b * b + c * c + d * d <= limit; ++d) {
                    visit(b, c, d);
                }
            }
        }
    };
    forEachTriple([&](std::int64_t b, std::int64_t c, std::int64_t d) {
        ++offsets_[static_cast<std::size_t>(b * b + c * c + d * d)];
    });
    for (std::size_t m = 1; m < size; ++m) {
        offsets_[m] += offsets_[m - 1];
    }
    // Filling each number's ways from its end backwards in ascending order
    // leaves them in descending order and turns each end into a start.
    triples_.resize(offsets_.back());
    forEachTriple([&](std::int64_t b, std::int64_t c, std::int64_t d) {
        const auto m = static_cast<std::size_t>(b * b + c * c + d * d);
        triples_[--offsets_[m]] =
            Triple{static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c),
                   static_cast<std::uint16_t>(d)};
    });
}

}  // namespace velgor

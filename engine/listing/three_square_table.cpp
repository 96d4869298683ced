/*
 * Weighs building a table of three-square sums against the run's size, and fills the table by
 * enumerating roots b <= c <= d.
 */
#include "listing/three_square_table.h"

#include <cmath>

namespace velgor {

// For last = 10000, a run needs at least 100 numbers.
bool ThreeSquareTable::PaysFor(double count, std::int64_t last) {
    return last >= 0 && last <= kMaxLimit && count >= std::sqrt(static_cast<double>(last));
}

ThreeSquareTable::ThreeSquareTable(std::int64_t limit)
    : table_(limit, [limit](auto&& visit) {
          // Since c and d are at least b, 3b² bounds b; ascending order here is what leaves each
          // number's ways descending.
          for (std::int64_t b = 0; 3 * b * b <= limit; ++b) {
              for (std::int64_t c = b; b * b + 2 * c * c <= limit; ++c) {
                  for (std::int64_t d = c; b * b + c * c + d * d <= limit; ++d) {
                      visit(b * b + c * c + d * d,
                            Triple{static_cast<std::uint16_t>(b), static_cast<std::uint16_t>(c),
                                   static_cast<std::uint16_t>(d)});
                  }
              }
          }
      }) {}

}  // namespace velgor

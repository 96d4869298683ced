#include "two_pointer_lines.h"

#include "listing/two_square_table.h"

namespace velgor::reference {

std::vector<Roots> TwoPointerLines(std::int64_t n, std::int64_t a) {
    // A table of limit 0 answers every r > 0 by its direct search.
    static const TwoSquareTable searchOnly(0);
    std::vector<Roots> lines;
    const std::int64_t m = n - a * a;
    for (std::int64_t b = a; 3 * b * b <= m; ++b) {
        searchOnly.ForEach(m - b * b, b, [&](std::int64_t c, std::int64_t d) {
            lines.push_back({a, b, c, d});
        });
    }
    return lines;
}

}  // namespace velgor::reference

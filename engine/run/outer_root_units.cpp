/*
 * Cuts numbers into consecutive spans of outer roots, n_ and from_ marking where the next call
 * resumes.
 */
#include "run/outer_root_units.h"

#include "listing/two_square_table.h"

namespace velgor {

Unit Units::Take(std::int64_t values) {
    Unit unit{n_, from_, from_};
    const std::int64_t lastA = TwoSquareTable::IntegerSqrt(n_ / 4);
    std::int64_t counted = 0;
    // The root the loop stops on belongs to the span but is not counted: n_ = 100 with values = 1
    // gives 0 to 1.
    for (; unit.to < lastA && counted < values; ++unit.to) {
        const std::int64_t m = n_ - unit.to * unit.to;
        // As b <= c <= d, 3b² <= m bounds b.
        counted += TwoSquareTable::IntegerSqrt(m / 3) - unit.to + 1 + kValuesPerOuterRoot;
    }
    unit.lastOfNumber = unit.to == lastA;
    unit.lastOfRun = unit.lastOfNumber && n_ == last_;
    if (unit.lastOfNumber) {
        ++n_;
        from_ = 0;
    } else {
        from_ = unit.to + 1;
    }
    return unit;
}

}  // namespace velgor

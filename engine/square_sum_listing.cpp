// The square-sum listing: every a² + b² + c² + d² = n with 0 <= a <= b <= c <= d,
// in ascending order of a, then b, then c (d follows from the others).
//
// Method. A plain search would try every candidate (a, b, c, d), about n²/78
// of them, or every (a, b, c) with d taken as an integer square root, about
// n^1.5 / 10. Here the inner roots come from tables built once per run, each
// number's ways stored so that the ways with a smallest root of at least some
// bound form a prefix, which walked backwards gives them in ascending order:
// - For a long run of small numbers, a table of every m = b² + c² + d²
//   (b <= c <= d) up to the last number: for each a, the ways of n - a² with
//   b >= a are exactly the lines for that a. One look-up per (n, a) and one
//   step per line.
// - Otherwise a table of every r = c² + d² (c <= d): for each a and each b
//   with 3b² <= n - a² (b <= c <= d leaves no room otherwise), the ways of
//   r = n - a² - b² with c >= b. About 0.15 n look-ups per number, all made
//   before any line is written so that they overlap in memory. Values beyond
//   the table's size are searched directly with two pointers.
// Either way a and b rise in the loops and the ways come with the next root
// rising, which is the order of the plain search.
//
// Interruption. The event pump runs once per value of a, after that
// iteration's checkpoint, exactly as in the plain search. The interruption
// request changes only while the pump runs, so of all the checkpoints of the
// plain search only the first one after each pump can fire: the first b
// iteration when there is one (a <= root of n - a²), else the top of the
// next a iteration. Those are the checkpoints kept here; the rest could never
// end a run. A fractional n matches nothing, so for it only the pumps and
// those checkpoints remain.
#include <cmath>

#include "listing_line.h"
#include "report_engine.h"

namespace velgor {

bool ReportEngine::AppendSquareSumListing() {
    const double n = state_.n;
    const bool whole = n == std::floor(n);
    const double aEnd = std::sqrt(n);
    // Whether a pump has run since the last checkpoint: only then can the
    // next checkpoint fire. The number's own checkpoint has just passed.
    bool pumped = false;
    for (state_.a = 0; static_cast<double>(state_.a) <= aEnd; ++state_.a) {
        if (pumped && !Checkpoint()) {
            return false;
        }
        PumpEvents();
        pumped = true;
        const auto a = static_cast<double>(state_.a);
        // A negative difference (n just below a square) has a NaN root, and
        // the comparison with NaN is false: the b loop runs zero times.
        const double bEnd = std::sqrt(n - a * a);
        if (!(a <= bEnd)) {
            continue;
        }
        if (!Checkpoint()) {
            return false;
        }
        pumped = false;
        if (whole) {
            AppendLinesWithOuterRoot(static_cast<std::int64_t>(n) - state_.a * state_.a);
        }
    }
    return true;
}

void ReportEngine::AppendLinesWithOuterRoot(std::int64_t rest) {
    if (threeSquares_) {
        const ThreeSquareTable::Table::Span ways = threeSquares_->WaysOf(rest);
        for (const auto* way = ThreeSquareTable::Table::EndOfAtLeast(ways, state_.a);
             way != ways.begin;) {
            --way;
            AppendLine(way->b, way->c, way->d);
        }
    } else if (rest > twoSquares_->Limit()) {
        for (std::int64_t b = state_.a; 3 * b * b <= rest; ++b) {
            twoSquares_->ForEach(rest - b * b, b,
                                 [&](std::int64_t c, std::int64_t d) { AppendLine(b, c, d); });
        }
    } else {
        AppendLinesFromTwoSquareTable(rest);
    }
}

void ReportEngine::AppendLinesFromTwoSquareTable(std::int64_t rest) {
    // Most r have no way at all; looking all of them up first, in a loop
    // without branches, lets the loads overlap instead of each one waiting
    // for the last mispredicted test.
    ways_.clear();
    for (std::int64_t b = state_.a; 3 * b * b <= rest; ++b) {
        ways_.push_back(twoSquares_->WaysOf(rest - b * b));
    }
    std::int64_t b = state_.a;
    for (const auto& ways : ways_) {
        for (const auto* way = TwoSquareTable::Table::EndOfAtLeast(ways, b); way != ways.begin;) {
            --way;
            AppendLine(b, way->c, way->d);
        }
        ++b;
    }
}

void ReportEngine::AppendLine(std::int64_t b, std::int64_t c, std::int64_t d) {
    state_.b = b;
    state_.c = c;
    state_.d = d;
    AppendListingLine(state_, out_, *slots_);
    out_.FlushIfFull();
}

}  // namespace velgor

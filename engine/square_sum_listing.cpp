// The square-sum listing: every a² + b² + c² + d² = n with 0 <= a <= b <= c <= d,
// in ascending order of a, then b, then c (d follows from the others).
//
// Method. A plain search would try every candidate (a, b, c, d), about n²/78
// of them, or every (a, b, c) and take d as an integer square root, about
// n^1.5 / 10. Here the last two roots come from a table built once per run:
// for every r up to the run's last number, the ways r = c² + d² with c <= d,
// in ascending order of c. For each a and each b with 3b² <= n - a² (b <= c
// <= d leaves no room otherwise), the ways of r = n - a² - b² with c >= b are
// read from the table. Each table entry is one line of the report, so the
// work per number is the ~0.15 n pairs (a, b) plus the lines themselves;
// the order is the search's order because a and b rise in the loops and the
// table's ways are walked with c rising.
//
// Interruption. The event pump runs once per value of a, after that
// iteration's checkpoint, exactly as in the plain search. The interruption
// request changes only while the pump runs, so of all the checkpoints of the
// plain search only the first one after each pump can fire: the top of the
// next a iteration, or the first b iteration when there is one (a <= root of
// n - a²). Those are the checkpoints kept here; the rest could never end a
// run. A fractional n matches nothing, so for it only the pumps and those
// checkpoints remain.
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
            AppendLinesWithOuterRoot(static_cast<std::int64_t>(n));
        }
    }
    return true;
}

void ReportEngine::AppendLinesWithOuterRoot(std::int64_t wholeN) {
    const std::int64_t a = state_.a;
    const std::int64_t rest = wholeN - a * a;
    auto writeLine = [&](std::int64_t b, std::int64_t c, std::int64_t d) {
        state_.b = b;
        state_.c = c;
        state_.d = d;
        AppendListingLine(state_, out_, *slots_);
        out_.FlushIfFull();
    };
    if (threeSquares_) {
        const ThreeSquareTable::Ways ways = threeSquares_->WaysOf(rest);
        for (const auto* triple = ThreeSquareTable::EndOfAtLeast(ways, a); triple != ways.begin;) {
            --triple;
            writeLine(triple->b, triple->c, triple->d);
        }
        return;
    }
    if (rest > twoSquares_->Limit()) {
        for (std::int64_t b = a; 3 * b * b <= rest; ++b) {
            twoSquares_->ForEach(rest - b * b, b,
                                 [&](std::int64_t c, std::int64_t d) { writeLine(b, c, d); });
        }
        return;
    }
    // Most numbers have no way at all; looking all of them up first, in a
    // loop without branches, lets the memory loads overlap instead of each
    // waiting for the last mispredicted test.
    ways_.clear();
    for (std::int64_t b = a; 3 * b * b <= rest; ++b) {
        ways_.push_back(twoSquares_->WaysOf(rest - b * b));
    }
    std::int64_t b = a;
    for (const auto& ways : ways_) {
        for (const auto* pair = TwoSquareTable::EndOfAtLeast(ways, b); pair != ways.begin;) {
            --pair;
            writeLine(b, pair->c, pair->d);
        }
        ++b;
    }
}

}  // namespace velgor

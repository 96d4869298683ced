// The square-sum listing: every a² + b² + c² + d² = n with 0 <= a <= b <= c <= d,
// in ascending order of a, then b, then c (d follows from the others).
//
// Method. A plain search would try every candidate (a, b, c, d), about n²/78
// of them, or every (a, b, c) with d taken as an integer square root, about
// n^1.5 / 10. Here one of three methods, chosen per run, gives the lines of
// each outer root a in the plain search's order:
// - For a long run of small numbers, a table of every m = b² + c² + d²
//   (b <= c <= d) up to the last number: for each a, the ways of n - a² with
//   b >= a are exactly the lines for that a. One look-up per (n, a) and one
//   step per line. Each number's ways are stored so that those with a
//   smallest root of at least some bound form a prefix, which walked
//   backwards gives them in ascending order.
// - For numbers up to 2^22 (but a few from 2^21 on), a table of every
//   r = c² + d² (c <= d): for each
//   a and each b with 3b² <= n - a² (b <= c <= d leaves no room otherwise),
//   the ways of r = n - a² - b² with c >= b, stored the same way. About
//   0.15 n look-ups per number, all made before any line is written so that
//   they overlap in memory.
// - Above that, where a table of every r would be too large, and for a few
//   numbers from 2^21 on, whose table would cost more than it saves, the values
//   r = n - a² - b² of one a are factored together by a sieve over b and
//   their ways built from the factors (sieve_listing.cpp). Work per line
//   and memory follow the square root of n instead of n.
#include "listing/square_sum_listing.h"

#include <algorithm>

namespace velgor {

SquareSumListing::Method SquareSumListing::ChooseMethod(double count, std::int64_t last,
                                                        unsigned threads) {
    if (ThreeSquareTable::PaysFor(count, last)) {
        return Method::ThreeSquareTable;
    }
    return TwoSquareTable::PaysFor(count, last, threads) ? Method::TwoSquareTable : Method::Sieve;
}

SquareSumListing::SquareSumListing(Method method, std::int64_t last)
    : slots_(TwoSquareTable::IntegerSqrt(last)) {
    switch (method) {
        case Method::ThreeSquareTable:
            threeSquares_.emplace(last);
            break;
        case Method::TwoSquareTable:
            twoSquares_.emplace(last);
            break;
        case Method::Sieve:
            sieve_.emplace(last);
            break;
    }
}

void SquareSumListing::AppendLines(std::int64_t n, std::int64_t a, std::int32_t& lastTermCount,
                                   ReportBuffer& out) {
    const std::int64_t rest = n - a * a;
    if (threeSquares_) {
        AppendFromThreeSquareTable(rest, a, lastTermCount, out);
    } else if (twoSquares_) {
        AppendFromTwoSquareTable(rest, a, lastTermCount, out);
    } else {
        sieve_->ForEachLine(n, a, [&](std::int64_t b, std::int64_t c, std::int64_t d) {
            pending_.push_back({a, b, c, d});
            if (pending_.size() == kLineBatch) {
                AppendPendingLines(lastTermCount, out);
            }
        });
        AppendPendingLines(lastTermCount, out);
    }
}

// A large n's c and d, and so their texts, jump about the whole table of
// number texts, which does not stay in the cache beside the sieve: each
// line's texts are asked for a few lines before it is written.
void SquareSumListing::AppendPendingLines(std::int32_t& lastTermCount, ReportBuffer& out) {
    const auto prefetch = [this](const Roots& roots) {
        slots_.Prefetch(roots[2]);
        slots_.Prefetch(roots[3]);
    };
    for (std::size_t j = 0; j < std::min(kLinesAhead, pending_.size()); ++j) {
        prefetch(pending_[j]);
    }
    for (std::size_t j = 0; j < pending_.size(); ++j) {
        if (j + kLinesAhead < pending_.size()) {
            prefetch(pending_[j + kLinesAhead]);
        }
        AppendLine(pending_[j], lastTermCount, out);
    }
    pending_.clear();
}

void SquareSumListing::AppendFromThreeSquareTable(std::int64_t rest, std::int64_t a,
                                                  std::int32_t& lastTermCount, ReportBuffer& out) {
    const ThreeSquareTable::Table::Span ways = threeSquares_->WaysOf(rest);
    // The next outer roots' ways lie elsewhere in a table larger than the
    // cache: rest - 2a - 1 for a + 1, rest - 4a - 4 for a + 2.
    if (const std::int64_t next = rest - 2 * a - 1; next >= 0) {
        threeSquares_->PrefetchWays(next);
        if (const std::int64_t after = next - 2 * a - 3; after >= 0) {
            threeSquares_->PrefetchOffsets(after);
        }
    }
    for (const auto* way = ThreeSquareTable::Table::EndOfAtLeast(ways, a); way != ways.begin;) {
        --way;
        AppendLine({a, way->b, way->c, way->d}, lastTermCount, out);
    }
}

void SquareSumListing::AppendFromTwoSquareTable(std::int64_t rest, std::int64_t a,
                                                std::int32_t& lastTermCount, ReportBuffer& out) {
    // Most r have no way at all; looking all of them up first, in a loop
    // without branches, lets the loads overlap instead of each one waiting
    // for the last mispredicted test.
    ways_.clear();
    for (std::int64_t b = a; 3 * b * b <= rest; ++b) {
        ways_.push_back(twoSquares_->WaysOf(rest - b * b));
    }
    std::int64_t b = a;
    for (const auto& ways : ways_) {
        for (const auto* way = TwoSquareTable::Table::EndOfAtLeast(ways, b); way != ways.begin;) {
            --way;
            AppendLine({a, b, way->c, way->d}, lastTermCount, out);
        }
        ++b;
    }
}

}  // namespace velgor

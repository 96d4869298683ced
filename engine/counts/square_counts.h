#pragma once

#include <cstdint>
#include <vector>

#include "counts/whole_factors.h"

namespace velgor {

// The largest number the counts take: the largest whole number that the
// reading of a range field holds exactly, 2^53.
inline constexpr std::int64_t kLargestCounted = std::int64_t{1} << 53;

// How many lines the report lists for n in each of its four groups: the
// ways n = a² + b² + c² + d² with 0 <= a <= b <= c <= d and exactly one,
// two, three or four of the roots non-zero. 0 has the one all-zero way,
// a line of no group, so all four are 0 for it.
struct GroupCounts {
    std::uint64_t one = 0;
    std::uint64_t two = 0;
    std::uint64_t three = 0;
    std::uint64_t four = 0;
    friend bool operator==(const GroupCounts&, const GroupCounts&) = default;
};

// The two sums over a quadratic polynomial that cost about √n each, with
// W(m) the number of ways m = y² + z², y > 0, z >= 0, that is r2(m) / 4:
//   alongSquares = W(n - x²) summed over 1 <= x, x² < n,
//   alongDoubles = W(n - 2x²) summed over 1 <= x, 2x² < n.
struct QuadraticSums {
    std::uint64_t alongSquares = 0;
    std::uint64_t alongDoubles = 0;
};

// The x of the sums: 1..SquaresEnd(n) and 1..DoublesEnd(n).
std::int64_t SquaresEnd(std::int64_t n);
std::int64_t DoublesEnd(std::int64_t n);

// r2(m) / 4 for m >= 1 from its prime factors: the product of e + 1 over the
// primes 1 mod 4, none when a prime 3 mod 4 divides m an odd number of times.
std::uint64_t QuarterWaysOfTwo(const std::vector<PrimePower>& factors);

// r4(n) for n >= 1 from its prime factors (Jacobi): 8 σ(n) for odd n, 24 σ
// of the odd part for even n.
std::uint64_t FourSquareWays(const std::vector<PrimePower>& factors);

// The counts of n from the two sums; the rest (the factors of n and of n/2,
// and short searches along √(n/2) values) it finds itself.
GroupCounts CountsFromSums(std::int64_t n, const QuadraticSums& sums);

}  // namespace velgor

#include "counts/two_square_sieve.h"

#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "counts/square_counts.h"
#include "counts/whole_factors.h"

namespace velgor {
namespace {

// W(m) = r2(m) / 4 of each value by itself, from its factors.
std::uint64_t FactoredSum(std::int64_t n, int k, std::int64_t lo, std::int64_t hi) {
    std::uint64_t sum = 0;
    for (std::int64_t x = lo; x < hi; ++x) {
        sum += QuarterWaysOfTwo(FactorWhole(static_cast<std::uint64_t>(n - k * x * x)));
    }
    return sum;
}

// Beyond the reach of the other tests: spans of numbers up to 2^53, at
// the start of each sum (the largest values, every prime sieved) and at its
// end (the smallest, few primes), and one that crosses a prime's class.
TEST(TwoSquareSieve, SpansOfLargeNumbersAsEachValueFactored) {
    const SievePrimes primes(kLargestCounted);  // made for the largest, good for all
    for (std::int64_t n :
         {std::int64_t{1000000000000001}, std::int64_t{9007199254740991}, kLargestCounted}) {
        SCOPED_TRACE(n);
        PolynomialRoots roots;
        roots.Prepare(primes, n);
        roots.Compute(primes, 0, roots.Count() / 2);
        roots.Compute(primes, roots.Count() / 2, roots.Count());
        roots.Finish();
        TwoSquareSieve sieve;
        for (int k : {1, 2}) {
            const std::int64_t end = k == 1 ? SquaresEnd(n) : DoublesEnd(n);
            for (const auto& [lo, hi] :
                 {std::pair{std::int64_t{1}, std::int64_t{600}}, std::pair{end - 600, end + 1},
                  std::pair{end / 2 - 300, end / 2 + 300}}) {
                EXPECT_EQ(sieve.Sum(roots, k, lo, hi), FactoredSum(n, k, lo, hi))
                    << "k = " << k << ", x = " << lo << ".." << hi - 1;
            }
        }
    }
}

}  // namespace
}  // namespace velgor

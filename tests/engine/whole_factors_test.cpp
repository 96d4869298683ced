/*
 * Checks factorisation, primality and the integer square root of 64-bit numbers against trial
 * division and exact squares. A factor list passes when its primes are really prime, strictly
 * rising and multiply back to n, which only one list can do. The slow helpers also supply the
 * large primes from which hard cases are built.
 */
#include "counts/whole_factors.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace velgor {
namespace {

bool PrimeByTrialDivision(std::uint64_t n) {
    if (n < 4) {
        return n >= 2;
    }
    if (n % 2 == 0) {
        return false;
    }
    // The bound includes equality, which is what catches squares of primes: 49 is refused at d =
    // 7.
    for (std::uint64_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// The largest prime at most n, by trial division.
std::uint64_t PrimeAtMost(std::uint64_t n) {
    // n must be at least 2, or no prime is left to stop at on the way down.
    while (!PrimeByTrialDivision(n)) {
        --n;
    }
    return n;
}

void ExpectFactorisation(std::uint64_t n) {
    const std::vector<PrimePower> factors = FactorWhole(n);
    // For n = 1 the list has to be empty, since any valid entry would lift the product above 1.
    std::uint64_t product = 1;
    for (std::size_t i = 0; i < factors.size(); ++i) {
        EXPECT_TRUE(PrimeByTrialDivision(factors[i].prime)) << n << ": " << factors[i].prime;
        EXPECT_GE(factors[i].exponent, 1) << n;
        if (i > 0) {
            EXPECT_LT(factors[i - 1].prime, factors[i].prime) << n;
        }
        for (int e = 0; e < factors[i].exponent; ++e) {
            product *= factors[i].prime;
        }
    }
    EXPECT_EQ(product, n);
}

TEST(WholeFactors, SmallNumbersAndTheirPrimality) {
    for (std::uint64_t n = 1; n <= 70000; ++n) {
        ExpectFactorisation(n);
        ASSERT_EQ(IsPrime64(n), PrimeByTrialDivision(n)) << n;
    }
}

TEST(WholeFactors, LargeNumbersUpTo2To53) {
    // Primes near the root of 2^53 and products of them: what rho must split
    // (p q), what looks like a prime to weak tests (p²), and the ends.
    const std::uint64_t p = PrimeAtMost(94906265);
    const std::uint64_t q = PrimeAtMost(p - 1);
    const std::uint64_t r = PrimeAtMost(4294967295);
    // p and q lie below the root of 2^53, so p * q and p * p stay under it, as does r * 2097143,
    // being less than 2^32 * 2^21. q * q * 3 goes beyond.
    std::vector<std::uint64_t> numbers = {p * q,
                                          p * p,
                                          q * q * 3,
                                          r * 1048573,
                                          r * 2097143,
                                          std::uint64_t{1} << 53,
                                          (std::uint64_t{1} << 53) - 1,
                                          1000000000000001,
                                          999999999999999989,
                                          4759123141,  // the least composite that fools 2, 7, 61
                                          3215031751,
                                          25326001,
                                          2152302898747,
                                          3474749660383};
    for (std::uint64_t n : numbers) {
        ExpectFactorisation(n);
    }
    EXPECT_TRUE(IsPrime64(p));
    EXPECT_FALSE(IsPrime64(p * q));
    EXPECT_FALSE(IsPrime64(4759123141));
    EXPECT_FALSE(IsPrime64(3825123056546413051));
}

TEST(WholeFactors, IntegerSquareRoot) {
    for (std::uint64_t root :
         {0ull, 1ull, 2ull, 94906265ull, 94906266ull, 3037000499ull, 4294967295ull}) {
        EXPECT_EQ(IntegerSqrt64(root * root), root);
        // For 0 the subtraction would wrap round to 2^64 - 1.
        if (root > 0) {
            EXPECT_EQ(IntegerSqrt64(root * root - 1), root - 1);
        }
        // root² + 2 root is (root + 1)² - 1, the last value before the next root. For 4294967295
        // that is 2^64 - 1, checked after the loop.
        if (root < 4294967295ull) {
            EXPECT_EQ(IntegerSqrt64(root * root + 2 * root), root);
        }
    }
    EXPECT_EQ(IntegerSqrt64(~std::uint64_t{0}), 4294967295ull);
}

}  // namespace
}  // namespace velgor

// The number of lines in each group of the report of n, by arithmetic.
//
// A line of the group of k non-zero squares is a multiset {x1..xk} of
// positive roots with x1² + .. + xk² = n. Counting ordered k-tuples is
// easier, and Burnside's lemma turns ordered counts into multisets: the
// number of orbits of the permutations of k places is the average over all
// k! permutations of the tuples each one leaves fixed. A permutation fixes a
// tuple just when the tuple is constant on each of its cycles, so its fixed
// tuples are the positive solutions of the sum over its cycles of
// (cycle length) · y² = n. With P(form) the number of positive solutions:
//   group 1 = [n is a square]
//   group 2 = (N2 + P(2y²)) / 2
//   group 3 = (N3 + 3 P(2y² + z²) + 2 P(3y²)) / 6
//   group 4 = (N4 + 6 P(2y² + z² + w²) + 3 P(2y² + 2z²) + 8 P(3y² + z²)
//              + 6 P(4y²)) / 24
// where Nk is the number of ordered positive k-tuples, and the weights are
// the numbers of permutations of each cycle type (for four places: one
// identity, six transpositions, three double transpositions, eight
// 3-cycles, six 4-cycles).
//
// The ordered counts with signs and zeros allowed are the classical r_k:
// picking which j of the k places are non-zero and their signs gives
// r_k(n) = sum over j of C(k, j) 2^j Nj(n). With W(m) = r2(m) / 4, the
// ordered pairs with y > 0, z >= 0:
//   N2 = W(n) - [n is a square]
//   N3 = sum over x >= 1, x² < n of N2(n - x²) = S1 - N2, with S1 the sum of
//        W(n - x²) (the squares among the n - x² are the N2 ways themselves)
//   N4 = (r4(n) - 8 N1 - 24 N2 - 32 N3) / 16, r4 from Jacobi's theorem.
// Likewise P(2y² + z² + w²) = S2 - P(2y² + z²), S2 the sum of W(n - 2x²);
// P(2y² + 2z²) = N2(n / 2) for even n. The forms y² + 2z² and y² + 3z² have
// one class of their discriminant, so their counts are divisor sums too:
//   r(y² + 2z²) = 2 sum over odd d | n of (-2 / d)
//   r(y² + 3z²) = 2 sum over d | n of (d / 3) + 4 sum over d | n/4 of (d / 3)
// and their positive solutions follow by taking off those with a zero root.
// S1 and S2 are the only parts that cost more than factoring n: about √n
// values each (two_square_sieve.cpp). Every number here is a whole number;
// the divisions by 2, 6, 16 and 24 are exact.
#include "counts/square_counts.h"

namespace velgor {

namespace {

using u64 = std::uint64_t;

bool IsSquare(u64 m) {
    const u64 root = IntegerSqrt64(m);
    return root * root == m;
}

// [m = k y² for some whole y >= 1]
u64 IsMultipleOfSquare(u64 m, u64 k) {
    return m != 0 && m % k == 0 && IsSquare(m / k) ? 1 : 0;
}

// The sum over d | m of chi(d) for a completely multiplicative chi with
// values 1, -1 or 0 on the primes: the product over p^e of 1 + chi(p) + ..
// + chi(p)^e, that is e + 1, 1 or 0 (e odd), or 1.
template <class Chi>
u64 CharacterDivisorSum(const std::vector<PrimePower>& factors, Chi chi) {
    u64 sum = 1;
    for (const PrimePower& f : factors) {
        const int value = chi(f.prime);
        if (value == 1) {
            sum *= static_cast<u64>(f.exponent) + 1;
        } else if (value == -1 && f.exponent % 2 == 1) {
            return 0;
        }
    }
    return sum;
}

int ChiMinusFour(u64 p) {
    return p == 2 ? 0 : (p % 4 == 1 ? 1 : -1);
}
int ChiMinusEight(u64 p) {
    return p == 2 ? 0 : (p % 8 == 1 || p % 8 == 3 ? 1 : -1);
}
int ChiMinusThree(u64 p) {
    return p == 3 ? 0 : (p % 3 == 1 ? 1 : -1);
}

// The factors of m / 2^twos, given those of m with at least `twos` twos.
std::vector<PrimePower> WithoutTwos(std::vector<PrimePower> factors, int twos) {
    if (twos > 0) {
        factors.front().exponent -= twos;
        if (factors.front().exponent == 0) {
            factors.erase(factors.begin());
        }
    }
    return factors;
}

int TwosOf(const std::vector<PrimePower>& factors) {
    return !factors.empty() && factors.front().prime == 2 ? factors.front().exponent : 0;
}

// The positive solutions of y² + k z² = n (k = 2 or 3) from the form's
// count over all whole y, z: those with z = 0 or y = 0 taken off, the rest
// in fours by signs.
u64 PositiveOfForm(u64 all, u64 n, u64 k) {
    return (all - 2 * IsMultipleOfSquare(n, 1) - 2 * IsMultipleOfSquare(n, k)) / 4;
}

}  // namespace

std::int64_t SquaresEnd(std::int64_t n) {
    return n < 1 ? 0 : static_cast<std::int64_t>(IntegerSqrt64(static_cast<u64>(n - 1)));
}

std::int64_t DoublesEnd(std::int64_t n) {
    return n < 1 ? 0 : static_cast<std::int64_t>(IntegerSqrt64(static_cast<u64>(n - 1) / 2));
}

u64 QuarterWaysOfTwo(const std::vector<PrimePower>& factors) {
    return CharacterDivisorSum(factors, ChiMinusFour);
}

u64 FourSquareWays(const std::vector<PrimePower>& factors) {
    // σ of the odd part, the divisors not divisible by 4 weighed in.
    u64 sigma = 1;
    for (const PrimePower& f : factors) {
        if (f.prime == 2) {
            continue;
        }
        u64 power = 1;
        u64 sum = 1;
        for (int i = 0; i < f.exponent; ++i) {
            power *= f.prime;
            sum += power;
        }
        sigma *= sum;
    }
    return (TwosOf(factors) == 0 ? 8 : 24) * sigma;
}

GroupCounts CountsFromSums(std::int64_t whole, const QuadraticSums& sums) {
    if (whole < 1) {
        return {};
    }
    const auto n = static_cast<u64>(whole);
    const std::vector<PrimePower> factors = FactorWhole(n);
    const u64 square = IsMultipleOfSquare(n, 1);
    const u64 n2 = QuarterWaysOfTwo(factors) - square;
    const u64 n3 = sums.alongSquares - n2;
    const u64 n4 = (FourSquareWays(factors) - 8 * square - 24 * n2 - 32 * n3) / 16;

    const u64 twoY2 = IsMultipleOfSquare(n, 2);
    const u64 threeY2 = IsMultipleOfSquare(n, 3);
    const u64 fourY2 = IsMultipleOfSquare(n, 4);
    const u64 twoY2Z2 = PositiveOfForm(2 * CharacterDivisorSum(factors, ChiMinusEight), n, 2);
    const int twos = TwosOf(factors);
    u64 threeAll = 2 * CharacterDivisorSum(factors, ChiMinusThree);
    if (twos >= 2) {
        threeAll += 4 * CharacterDivisorSum(WithoutTwos(factors, 2), ChiMinusThree);
    }
    const u64 threeY2Z2 = PositiveOfForm(threeAll, n, 3);
    const u64 twoY2TwoZ2 =
        twos >= 1 ? QuarterWaysOfTwo(WithoutTwos(factors, 1)) - IsMultipleOfSquare(n, 2) : 0;
    const u64 twoY2Z2W2 = sums.alongDoubles - twoY2Z2;

    GroupCounts counts;
    counts.one = square;
    counts.two = (n2 + twoY2) / 2;
    counts.three = (n3 + 3 * twoY2Z2 + 2 * threeY2) / 6;
    counts.four = (n4 + 6 * twoY2Z2W2 + 3 * twoY2TwoZ2 + 8 * threeY2Z2 + 6 * fourY2) / 24;
    return counts;
}

}  // namespace velgor

// Sieving for the lines of one outer root a of a large n.
//
// For fixed a, m = n - a², the lines are the b² + c² + d² = m with
// a <= b <= c <= d, so b runs from a while 3b² <= m, and for each b the
// lines are the ways t = m - b² = c² + d² with c >= b. The values t form a
// quadratic sequence in b, and an odd prime p divides t just when
// b² = m (mod p): when m is a square modulo p, for the b in two residue
// classes ±r mod p, r found once per p by Tonelli-Shanks; otherwise for
// none. Walking each class through the block and dividing p out as often
// as it goes factors every t with about log log n steps per value. Every
// prime up to the square root of the largest t, m - a², is sieved, so what
// is left of a t afterwards is 1 or a single prime: two left-over factors
// would both exceed that root and their product t.
//
// A t is a sum of two squares just when each prime 3 mod 4 divides it an
// even number of times; its odd part is then 1 mod 4, which rejects half of
// them before the sieve. For the rest the ways come from the factorisation
// (GaussianWays). Memory is one entry per b of the block and one per prime
// up to the root of the run's last number: both O(square root of n).
#include "sieve_listing.h"

#include <bit>
#include <cmath>

#include "two_square_table.h"

namespace velgor {

namespace {

std::vector<std::uint32_t> OddPrimesUpTo(std::int64_t limit) {
    std::vector<bool> composite(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1);
    std::vector<std::uint32_t> primes;
    for (std::int64_t p = 3; p <= limit; p += 2) {
        if (composite[static_cast<std::size_t>(p)]) {
            continue;
        }
        primes.push_back(static_cast<std::uint32_t>(p));
        for (std::int64_t k = p * p; k <= limit; k += 2 * p) {
            composite[static_cast<std::size_t>(k)] = true;
        }
    }
    return primes;
}

// refused_ values besides 0 (still a candidate)
constexpr std::uint8_t kNoSum = 1;  // not a sum of two squares
constexpr std::uint8_t kZero = 2;   // t = 0, only in n = 0: the way 0² + 0²

}  // namespace

SieveListing::SieveListing(std::int64_t last) {
    for (std::uint32_t p : OddPrimesUpTo(TwoSquareTable::IntegerSqrt(last))) {
        const OddModulus modulus(p);
        primes_.push_back({modulus, TwoPowerRootOfUnity(modulus),
                           p % 4 == 1 ? TwoSquaresOfPrime(p) : SquarePair{0, 0}});
    }
}

std::int64_t SieveListing::SieveBlock(std::int64_t n, std::int64_t a) {
    const std::int64_t m = n - a * a;
    if (m < 0) {
        return 0;
    }
    const std::int64_t count = TwoSquareTable::IntegerSqrt(m / 3) - a + 1;
    if (count <= 0) {
        return 0;
    }
    const auto size = static_cast<std::size_t>(count);
    if (cofactor_.size() < size) {
        cofactor_.resize(size);
        twos_.resize(size);
        realFactor_.resize(size);
        refused_.resize(size);
        factorCount_.resize(size);
        factors_.resize(size * kMaxSplitPrimes);
    }
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t b = a + static_cast<std::int64_t>(i);
        auto t = static_cast<std::uint32_t>(m - b * b);
        const int twos = t == 0 ? 0 : std::countr_zero(t);
        t >>= twos;
        cofactor_[i] = t;
        twos_[i] = static_cast<std::uint8_t>(twos);
        realFactor_[i] = 1;
        refused_[i] = t == 0 ? kZero : (t % 4 == 3 ? kNoSum : 0);
        factorCount_[i] = 0;
    }
    const std::int64_t largestT = m - a * a;
    for (std::size_t j = 0; j < primes_.size(); ++j) {
        const std::int64_t p = primes_[j].modulus.Value();
        if (p * p > largestT) {
            break;
        }
        SieveWith(j, count, static_cast<std::uint32_t>(m), a);
    }
    return count;
}

void SieveListing::SieveWith(std::size_t primeIndex, std::int64_t count, std::uint32_t m,
                             std::int64_t a) {
    const SievePrime& prime = primes_[primeIndex];
    const std::optional<std::uint32_t> root =
        SquareRootModPrime(m, prime.modulus, prime.rootOfUnity);
    if (!root) {
        return;
    }
    const std::uint32_t p = prime.modulus.Value();
    const std::uint32_t aResidue = prime.modulus.Reduce(static_cast<std::uint64_t>(a));
    // The first b >= a in the class of r is a + ((r - a) mod p).
    const auto walk = [&](std::uint32_t r) {
        const std::uint32_t offset = r >= aResidue ? r - aResidue : r + p - aResidue;
        for (std::int64_t i = offset; i < count; i += p) {
            DivideOut(primeIndex, i);
        }
    };
    walk(*root);
    if (*root != 0) {
        walk(p - *root);
    }
}

void SieveListing::DivideOut(std::size_t primeIndex, std::int64_t i) {
    const auto at = static_cast<std::size_t>(i);
    if (refused_[at] != 0) {
        return;
    }
    const OddModulus& modulus = primes_[primeIndex].modulus;
    std::uint32_t rest = cofactor_[at];
    int exponent = 0;
    do {
        rest = modulus.DivideExactly(rest);
        ++exponent;
    } while (modulus.Divides(rest));
    cofactor_[at] = rest;
    const std::uint32_t p = modulus.Value();
    if (p % 4 == 3) {
        if (exponent % 2 != 0) {
            refused_[at] = kNoSum;
            return;
        }
        for (int k = 0; k < exponent / 2; ++k) {
            realFactor_[at] *= p;
        }
        return;
    }
    const std::size_t slot = at * kMaxSplitPrimes + factorCount_[at]++;
    factors_[slot] =
        Factor{static_cast<std::uint16_t>(primeIndex), static_cast<std::uint8_t>(exponent)};
}

std::span<const TwoSquareWay> SieveListing::WaysAt(std::int64_t i, std::int64_t b) {
    const auto at = static_cast<std::size_t>(i);
    if (refused_[at] == kZero) {
        ways_.Start(0, 0);
        return ways_.Ways(b);
    }
    // What is left is 1 or a prime; a prime 3 mod 4 once is no sum.
    const std::uint32_t rest = cofactor_[at];
    if (refused_[at] == kNoSum || rest % 4 == 3) {
        return {};
    }
    ways_.Start(realFactor_[at], twos_[at]);
    for (std::size_t k = 0; k < factorCount_[at]; ++k) {
        const Factor& factor = factors_[at * kMaxSplitPrimes + k];
        ways_.MultiplyByPrime(primes_[factor.prime].split, factor.exponent);
    }
    if (rest > 1) {
        ways_.MultiplyByPrime(TwoSquaresOfPrime(rest), 1);
    }
    return ways_.Ways(b);
}

}  // namespace velgor

// Factoring the values n - k x² of a span of x together (k = 1 or 2), for
// the sums of W(m) = r2(m) / 4 that the counts need (square_counts.cpp).
//
// An odd prime p divides n - k x² just when x² = n / k (mod p): for the x
// in the two classes ±r mod p when n / k is a square modulo p (r found once
// per n by Tonelli-Shanks), for x = 0 mod p when p divides n, otherwise for
// none. So the sieve walks each class through the span and divides p out of
// every value it lands on, as often as it goes; every landing divides at
// least once, which is why no value is tried in vain. Once every prime up
// to the root of the span's largest value is divided out, what is left of
// a value is 1 or a single prime: two left-over factors would both exceed
// that root and so their product the value.
//
// W is multiplicative: each prime 1 mod 4 to the power e gives a factor
// e + 1, each prime 3 mod 4 to an odd power makes W zero, and 2 gives
// nothing. The divisions are exact, so they are multiplications by the
// prime's inverse modulo 2^64; a quotient q is whole just when q · p does
// not overflow. The values are below 2^53 and the x below 2^27, so the
// products stay within 64 bits and 32-bit remainders place the classes.
//
// Most primes are larger than a span and land on it once or not at all, so
// what a span costs is mostly one pass over the primes: they are kept per
// polynomial, only those with a root, each beside its root (half the primes
// in eight bytes each), and a prime's inverse is worked out only when it
// lands.
#include "counts/two_square_sieve.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "counts/whole_factors.h"
#include "listing/modular_arithmetic.h"

namespace velgor {

namespace {

using u64 = std::uint64_t;
using u32 = std::uint32_t;

// The root of a prime modulo which the polynomial has none.
constexpr u32 kNoRoot = ~u32{0};

std::vector<u32> OddPrimesUpTo(u64 limit) {
    // odd[i] stands for 2i + 1
    std::vector<bool> composite(limit / 2 + 1);
    std::vector<u32> primes;
    for (u64 p = 3; p <= limit; p += 2) {
        if (composite[p / 2]) {
            continue;
        }
        primes.push_back(static_cast<u32>(p));
        for (u64 k = p * p; k <= limit; k += 2 * p) {
            composite[k / 2] = true;
        }
    }
    return primes;
}

// For p = 3 mod 4 the non-square -1 itself has the order 2 of the part;
// otherwise a non-square is raised to the odd part of p - 1.
u32 RootOfUnityFor(u32 p) {
    if (p % 4 == 3) {
        return p - 1;
    }
    const u32 odd = (p - 1) >> std::countr_zero(p - 1);
    return OddModulus(p).Power(QuickNonResidue(p), odd);
}

u32 RootOf(u64 x, const OddModulus& p, u32 rootOfUnity) {
    const std::optional<u32> root = SquareRootModPrime(static_cast<u32>(x), p, rootOfUnity);
    return root ? *root : kNoRoot;
}

// p^-1 modulo 2^64: p is its own inverse modulo 8, and each Newton step
// doubles the bits that are right.
inline u64 InverseOf(u32 p) {
    u64 inverse = p;
    for (int step = 0; step < 5; ++step) {
        inverse *= 2 - p * inverse;
    }
    return inverse;
}

// Divides p out of a value it is known to divide, as often as it goes, and
// weighs its power into the value's W.
inline void DivideOut(u64& rest, u32& ways, u32 p, u64 inverse) {
    u64 quotient = rest * inverse;
    int exponent = 1;
    while (true) {
        const u64 next = quotient * inverse;
        if ((static_cast<unsigned __int128>(next) * p) >> 64 != 0) {
            break;
        }
        quotient = next;
        ++exponent;
    }
    rest = quotient;
    if ((p & 2) == 0) {
        ways *= static_cast<u32>(exponent) + 1;
    } else if ((exponent & 1) != 0) {
        ways = 0;
    }
}

}  // namespace

SievePrimes::SievePrimes(std::int64_t last)
    : primes_(OddPrimesUpTo(IntegerSqrt64(static_cast<u64>(std::max<std::int64_t>(last, 0))))) {
    rootsOfUnity_.reserve(primes_.size());
    for (u32 p : primes_) {
        rootsOfUnity_.push_back(RootOfUnityFor(p));
    }
}

std::size_t SievePrimes::CountUpTo(u64 limit) const {
    return static_cast<std::size_t>(std::upper_bound(primes_.begin(), primes_.end(), limit) -
                                    primes_.begin());
}

void PolynomialRoots::Prepare(const SievePrimes& primes, std::int64_t n) {
    n_ = n;
    count_ = primes.CountUpTo(IntegerSqrt64(static_cast<u64>(n)));
    squares_.resize(count_);
    doubles_.resize(count_);
}

void PolynomialRoots::Compute(const SievePrimes& primes, std::size_t begin, std::size_t end) {
    const auto n = static_cast<u64>(n_);
    for (std::size_t j = begin; j < end; ++j) {
        const u32 p = primes.Prime(j);
        const auto residue = static_cast<u32>(n % p);
        if (residue == 0) {
            squares_[j] = {p, 0};
            doubles_[j] = {p, 0};
            continue;
        }
        const OddModulus modulus(p);
        const u32 unity = primes.RootOfUnity(j);
        squares_[j] = {p, RootOf(residue, modulus, unity)};
        doubles_[j] = {p, RootOf(modulus.Multiply(residue, (p + 1) / 2), modulus, unity)};
    }
}

void PolynomialRoots::Finish() {
    for (std::vector<RootedPrime>* rooted : {&squares_, &doubles_}) {
        std::erase_if(*rooted, [](const RootedPrime& r) { return r.root == kNoRoot; });
    }
}

u64 TwoSquareSieve::Sum(const PolynomialRoots& roots, int k, std::int64_t lo, std::int64_t hi) {
    const auto length = static_cast<std::size_t>(hi - lo);
    rest_.resize(length);
    ways_.assign(length, 1);
    const auto n = static_cast<u64>(roots.Number());
    const auto factor = static_cast<u64>(k);
    for (std::size_t i = 0; i < length; ++i) {
        const u64 x = static_cast<u64>(lo) + i;
        const u64 value = n - factor * x * x;
        rest_[i] = value >> std::countr_zero(value);
    }
    // The primes up to the root of the span's largest value.
    const u64 largest = n - factor * static_cast<u64>(lo) * static_cast<u64>(lo);
    const std::vector<RootedPrime>& rooted = roots.Rooted(k);
    const auto end =
        std::upper_bound(rooted.begin(), rooted.end(), IntegerSqrt64(largest),
                         [](u64 limit, const RootedPrime& r) { return limit < r.prime; });
    const auto start = static_cast<u32>(lo);
    for (auto it = rooted.begin(); it != end; ++it) {
        const u32 p = it->prime;
        const u32 offset = start % p;
        // The first index of each class in the span.
        const auto firstOf = [&](u32 r) -> std::size_t {
            return r >= offset ? r - offset : r + p - offset;
        };
        const std::size_t first = firstOf(it->root);
        const std::size_t second = it->root == 0 ? length : firstOf(p - it->root);
        if (first >= length && second >= length) {
            continue;
        }
        const u64 inverse = InverseOf(p);
        for (std::size_t from : {first, second}) {
            for (std::size_t i = from; i < length; i += p) {
                DivideOut(rest_[i], ways_[i], p, inverse);
            }
        }
    }
    u64 sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const u64 rest = rest_[i];
        sum += rest == 1 ? ways_[i] : ((rest & 3) == 1 ? 2 * ways_[i] : 0);
    }
    return sum;
}

}  // namespace velgor

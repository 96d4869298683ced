// Factoring the numbers of the counts, up to 2^53: small primes by trial
// division, then Miller-Rabin decides whether the cofactor is prime (the
// first twelve primes as bases decide every number below 2^64) and Pollard's
// rho in Brent's form splits it when it is not. Rho finds a factor p after
// about √p steps, so a number near 2^53 costs some thousands of
// multiplications where trial division to its root would take millions.
#include "counts/whole_factors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace velgor {

namespace {

using u64 = std::uint64_t;
using u128 = unsigned __int128;

// 128-bit remainders are a library call: the common moduli below 2^32 take
// the 64-bit one.
u64 MultiplyMod(u64 x, u64 y, u64 m) {
    if (m <= 0xffffffffu) {
        return x * y % m;
    }
    return static_cast<u64>(static_cast<u128>(x) * y % m);
}

u64 PowerMod(u64 base, u64 exponent, u64 m) {
    u64 result = 1 % m;
    base %= m;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = MultiplyMod(result, base, m);
        }
        base = MultiplyMod(base, base, m);
    }
    return result;
}

// Whether n passes the strong probable-prime test to `base`; n odd. A base
// that n divides (61 for n = 61) tells nothing and is passed.
bool StrongProbablePrime(u64 n, u64 base) {
    if (base % n == 0) {
        return true;
    }
    const int twos = std::countr_zero(n - 1);
    u64 x = PowerMod(base, (n - 1) >> twos, n);
    if (x == 1 || x == n - 1) {
        return true;
    }
    for (int i = 1; i < twos; ++i) {
        x = MultiplyMod(x, x, n);
        if (x == n - 1) {
            return true;
        }
    }
    return false;
}

// A non-trivial factor of the odd composite n, by Brent's cycle search on
// x -> x² + c with the differences multiplied up in batches, one gcd each.
u64 RhoFactor(u64 n) {
    for (u64 c = 1;; ++c) {
        const auto step = [&](u64 x) { return (MultiplyMod(x, x, n) + c) % n; };
        u64 y = 2;
        u64 x = y;
        u64 saved = y;
        u64 product = 1;
        u64 divisor = 1;
        constexpr u64 kBatch = 64;
        for (u64 length = 1; divisor == 1; length *= 2) {
            x = y;
            for (u64 i = 0; i < length; ++i) {
                y = step(y);
            }
            for (u64 done = 0; done < length && divisor == 1; done += kBatch) {
                saved = y;
                for (u64 i = 0; i < std::min(kBatch, length - done); ++i) {
                    y = step(y);
                    product = MultiplyMod(product, x > y ? x - y : y - x, n);
                }
                divisor = std::gcd(product, n);
            }
        }
        if (divisor == n) {  // the batch overshot: retrace it one step at a time
            divisor = 1;
            for (y = saved; divisor == 1;) {
                y = step(y);
                divisor = std::gcd(x > y ? x - y : y - x, n);
            }
        }
        if (divisor != n) {
            return divisor;
        }
    }
}

// Trial division stops at this bound, so a cofactor below its square has
// no factor left below its root: it is 1 or a prime.
constexpr u64 kTrialBound = 256;

void CollectFactors(u64 n, std::vector<u64>& primes) {
    if (n == 1) {
        return;
    }
    if (n < kTrialBound * kTrialBound || IsPrime64(n)) {
        primes.push_back(n);
        return;
    }
    const u64 factor = RhoFactor(n);
    CollectFactors(factor, primes);
    CollectFactors(n / factor, primes);
}

}  // namespace

bool IsPrime64(u64 n) {
    if (n < 2) {
        return false;
    }
    for (u64 p : {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37}) {
        if (n % p == 0) {
            return n == p;
        }
    }
    // Fewer bases decide the smaller numbers (the least composites that
    // pass them all are 4759123141 and 3825123056546413051).
    if (n < 4759123141u) {
        return StrongProbablePrime(n, 2) && StrongProbablePrime(n, 7) && StrongProbablePrime(n, 61);
    }
    const int bases = n < 3825123056546413051u ? 9 : 12;
    constexpr u64 kBases[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
    for (int i = 0; i < bases; ++i) {
        if (!StrongProbablePrime(n, kBases[i])) {
            return false;
        }
    }
    return true;
}

u64 IntegerSqrt64(u64 n) {
    auto root = static_cast<u64>(std::sqrt(static_cast<double>(n)));
    while (root > 0 && root > n / root) {
        --root;
    }
    while ((root + 1) <= n / (root + 1)) {
        ++root;
    }
    return root;
}

std::vector<PrimePower> FactorWhole(u64 n) {
    std::vector<u64> primes;
    // Small factors are far more common than large ones, and trial division
    // finds them more cheaply than rho.
    for (u64 p = 2; p < kTrialBound && p * p <= n; p += (p == 2 ? 1 : 2)) {
        while (n % p == 0) {
            primes.push_back(p);
            n /= p;
        }
    }
    CollectFactors(n, primes);
    std::sort(primes.begin(), primes.end());
    std::vector<PrimePower> factors;
    for (u64 p : primes) {
        if (!factors.empty() && factors.back().prime == p) {
            ++factors.back().exponent;
        } else {
            factors.push_back({p, 1});
        }
    }
    return factors;
}

}  // namespace velgor

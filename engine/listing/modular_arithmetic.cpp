#include "listing/modular_arithmetic.h"

#include <bit>
#include <utility>
#include <vector>

namespace velgor {

OddModulus::OddModulus(std::uint32_t modulus)
    : modulus_(modulus),
      fraction_(~std::uint64_t{0} / modulus),
      inverse_(modulus),
      largestQuotient_(~std::uint32_t{0} / modulus) {
    // Newton's step doubles the correct low bits; an odd number is its own
    // inverse modulo 8, so four steps reach 48 bits.
    for (int step = 0; step < 4; ++step) {
        inverse_ *= 2 - modulus * inverse_;
    }
}

std::uint32_t OddModulus::Power(std::uint32_t base, std::uint32_t exponent) const {
    std::uint32_t result = 1 % modulus_;
    for (; exponent != 0; exponent >>= 1) {
        if ((exponent & 1) != 0) {
            result = Multiply(result, base);
        }
        base = Multiply(base, base);
    }
    return result;
}

int JacobiSymbol(std::uint32_t a, std::uint32_t m) {
    a %= m;
    int sign = 1;
    while (a != 0) {
        const int twos = std::countr_zero(a);
        a >>= twos;
        // (2/m) is -1 for m = 3, 5 mod 8.
        if ((twos & 1) != 0 && (m % 8 == 3 || m % 8 == 5)) {
            sign = -sign;
        }
        // Quadratic reciprocity: the sign flips when both are 3 mod 4.
        if (a % 4 == 3 && m % 4 == 3) {
            sign = -sign;
        }
        std::swap(a, m);
        a %= m;
    }
    return m == 1 ? sign : 0;
}

std::uint32_t TwoPowerRootOfUnity(const OddModulus& p) {
    const std::uint32_t pMinusOne = p.Value() - 1;
    return p.Power(SmallestNonResidue(p.Value()), pMinusOne >> std::countr_zero(pMinusOne));
}

// Tonelli-Shanks: with p - 1 = q * 2^s, q odd, r = x^((q+1)/2) is a root
// up to a factor of 2-power order, t = x^q measures that factor; each round
// lowers t's order with a power of c, whose order is 2^s.
std::optional<std::uint32_t> SquareRootModPrime(std::uint32_t x, const OddModulus& p,
                                                std::uint32_t rootOfUnity) {
    x = p.Reduce(x);
    if (x == 0) {
        return 0;
    }
    const std::uint32_t pMinusOne = p.Value() - 1;
    int s = std::countr_zero(pMinusOne);
    const std::uint32_t w = p.Power(x, ((pMinusOne >> s) - 1) / 2);
    std::uint32_t r = p.Multiply(x, w);
    std::uint32_t t = p.Multiply(r, w);
    std::uint32_t c = rootOfUnity;
    while (t != 1) {
        int i = 0;
        for (std::uint32_t square = t; square != 1; square = p.Multiply(square, square)) {
            if (++i == s) {
                return std::nullopt;  // t has order 2^s: x is not a square
            }
        }
        std::uint32_t b = c;
        for (int k = 0; k < s - i - 1; ++k) {
            b = p.Multiply(b, b);
        }
        r = p.Multiply(r, b);
        c = p.Multiply(b, b);
        t = p.Multiply(t, c);
        s = i;
    }
    return r;
}

std::uint32_t SmallestNonResidue(std::uint32_t p) {
    std::uint32_t z = 2;
    while (JacobiSymbol(z, p) != -1) {
        ++z;
    }
    return z;
}

std::uint32_t QuickNonResidue(std::uint32_t p) {
    // (2/p) = -1 for p = 5 mod 8.
    if (p % 8 == 5) {
        return 2;
    }
    struct SmallPrime {
        std::uint32_t q;
        std::uint64_t squares;  // bit r set when r is a square mod q
    };
    static const std::vector<SmallPrime> kSmallPrimes = [] {
        std::vector<SmallPrime> primes;
        for (std::uint32_t q :
             {3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u, 29u, 31u, 37u, 41u, 43u, 47u, 53u, 59u, 61u}) {
            std::uint64_t squares = 0;
            for (std::uint32_t r = 0; r < q; ++r) {
                squares |= std::uint64_t{1} << (r * r % q);
            }
            primes.push_back({q, squares});
        }
        return primes;
    }();
    for (const SmallPrime& small : kSmallPrimes) {
        if (small.q < p && ((small.squares >> (p % small.q)) & 1) == 0) {
            return small.q;
        }
    }
    return SmallestNonResidue(p);
}

SquarePair SplitWithRootOfMinusOne(std::uint32_t p, std::uint32_t rootOfMinusOne) {
    // Euclid's algorithm on p and a square root of -1, either of the two,
    // passes through x, y with x² + y² = p as the first two remainders
    // below the square root of p (Hermite and Serret; Brillhart's form).
    // Testing b² > p instead of b against the root, and taking y as the
    // next remainder, spares both square roots.
    std::uint32_t a = p;
    std::uint32_t b = rootOfMinusOne;
    // b != 0 follows from b² > p; it is spelled out for the analyzer.
    while (std::uint64_t{b} * b > p && b != 0) {
        const std::uint32_t rest = a % b;
        a = b;
        b = rest;
    }
    if (b == 0) {
        return {0, 0};  // not reached for a true root of -1 mod a prime
    }
    return {a % b, b};
}

}  // namespace velgor

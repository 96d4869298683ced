#pragma once

#include <cstdint>
#include <optional>

namespace velgor {

// Arithmetic modulo one odd number below 2^31, with the divisions of the hot
// loops replaced by multiplications.
class OddModulus {
  public:
    explicit OddModulus(std::uint32_t modulus);

    std::uint32_t Value() const { return modulus_; }

    // x mod the modulus for x below 2^62: Barrett's remainder, the quotient
    // estimated from the fraction 2^64 / modulus rounded down, which is at
    // most one short in that range.
    std::uint32_t Reduce(std::uint64_t x) const {
        const auto quotient =
            static_cast<std::uint64_t>((static_cast<unsigned __int128>(x) * fraction_) >> 64);
        std::uint64_t rest = x - quotient * modulus_;
        if (rest >= modulus_) {
            rest -= modulus_;
        }
        return static_cast<std::uint32_t>(rest);
    }

    // x * y mod the modulus, for x, y below it.
    std::uint32_t Multiply(std::uint32_t x, std::uint32_t y) const {
        return Reduce(std::uint64_t{x} * y);
    }
    std::uint32_t Power(std::uint32_t base, std::uint32_t exponent) const;

    // Whether the modulus divides x, and x divided by it when it does: the
    // inverse modulo 2^32 divides exactly, and x is a multiple just when
    // that quotient is not above the largest 32-bit quotient.
    bool Divides(std::uint32_t x) const { return x * inverse_ <= largestQuotient_; }
    std::uint32_t DivideExactly(std::uint32_t x) const { return x * inverse_; }

  private:
    std::uint32_t modulus_;
    std::uint64_t fraction_;
    std::uint32_t inverse_;
    std::uint32_t largestQuotient_;
};

// The Jacobi symbol (a / m) for odd m > 0: 1, -1 or 0.
int JacobiSymbol(std::uint32_t a, std::uint32_t m);

// The smallest non-square modulo the odd prime p.
std::uint32_t SmallestNonResidue(std::uint32_t p);

// A non-square modulo the odd prime p raised to the odd part of p - 1: an
// element whose order is the largest power of 2 that divides p - 1.
std::uint32_t TwoPowerRootOfUnity(const OddModulus& p);

// A square root of x modulo the odd prime p, or none when x is not a
// square modulo p (Tonelli-Shanks; `rootOfUnity` as made by
// TwoPowerRootOfUnity, kept per prime so that no call searches for it).
std::optional<std::uint32_t> SquareRootModPrime(std::uint32_t x, const OddModulus& p,
                                                std::uint32_t rootOfUnity);

// A non-square modulo the prime p = 1 mod 4, found by looking at p modulo
// small primes first (for such p, q is a square mod p just when p is one
// mod q), falling back on SmallestNonResidue.
std::uint32_t QuickNonResidue(std::uint32_t p);

// The prime p = 1 mod 4 as x² + y² with 0 < x < y, given a square root of
// -1 mod p, either of the two (Cornacchia's method).
struct SquarePair {
    std::uint32_t x;
    std::uint32_t y;
};
SquarePair SplitWithRootOfMinusOne(std::uint32_t p, std::uint32_t rootOfMinusOne);

}  // namespace velgor

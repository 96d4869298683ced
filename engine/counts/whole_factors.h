#pragma once

#include <cstdint>
#include <vector>

namespace velgor {

struct PrimePower {
    std::uint64_t prime;
    int exponent;
};

// The prime factors of n >= 1 in ascending order, each with its exponent;
// empty for 1. Exact for every n below 2^63.
std::vector<PrimePower> FactorWhole(std::uint64_t n);

// Whether n is prime (Miller-Rabin with the bases that decide every 64-bit
// number).
bool IsPrime64(std::uint64_t n);

// The largest x with x² <= n, in whole numbers only.
std::uint64_t IntegerSqrt64(std::uint64_t n);

}  // namespace velgor

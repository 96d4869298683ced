#pragma once

#include <cstdint>

#include "listing/modular_arithmetic.h"

namespace velgor {

// The prime p (2, or 1 mod 4) as x² + y² with 0 < x <= y, one prime at a
// time: what the sieve does for a whole block of primes at once, written
// plainly for the tests and the benchmarks to compare with.
SquarePair TwoSquaresOfPrime(std::uint32_t p);

}  // namespace velgor

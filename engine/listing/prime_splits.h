#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "listing/batch_powers.h"
#include "listing/lane_powers.h"
#include "listing/modular_arithmetic.h"

namespace velgor {

// Many primes p = 1 mod 4 below 2^31 as x² + y² at once.
//
// Each split needs a square root of -1, a non-square to the power
// (p - 1) / 4, then Euclid's remainders from it (SplitWithRootOfMinusOne).
// One prime at a time both are chains of dependent steps; in vector lanes
// the chains of several primes run side by side. With AVX2 or AVX-512 the
// whole way runs in lanes (prime_split_steps.h), the remainders in double
// precision, where whole numbers below 2^53 are exact; other processors
// take the lane powers and the remainders one prime at a time.
class PrimeSplits {
  public:
    explicit PrimeSplits(PowerLanes lanes = FastestPowerLanes()) : lanes_(lanes), powers_(lanes) {}

    // Room for `count` primes, to be filled in order, then split by
    // Split(n) for the first n of them. Valid until the next call.
    std::uint32_t* Room(std::size_t count);
    std::span<const SquarePair> Split(std::size_t count);

  private:
    void SplitOneByOne(std::size_t count);
    void SplitMissing(std::size_t count);

    PowerLanes lanes_;
    BatchPowers powers_;
    std::vector<std::uint32_t> primes_;
    std::vector<SquarePair> splits_;
};

}  // namespace velgor

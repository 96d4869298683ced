#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/lane_powers.h"

namespace velgor {

// Square roots of one m modulo many odd primes below 2^16 at once, in the
// lanes of lane_powers.h, without a branch on any prime's values, as the
// sieve takes them: the first b >= a in the classes of the two roots ±r,
// as b - a.
//
// Tonelli-Shanks for p - 1 = q 2^s, q odd: r = m^((q+1)/2) is a root up
// to a factor of 2-power order, measured by t = m^q, and s - 1 rounds,
// the same for every lane of a chunk, lower t's order with powers of an
// element of order 2^s. A lane whose s is below the round's sits it out,
// so primes grouped by s waste no rounds.

// One 64-bit entry per prime in each column.
struct RootColumns {
    const std::uint64_t* modulus;
    const std::uint64_t* fraction;  // floor(2^32 / p)
    const std::uint64_t* exponent;  // (q - 1) / 2
    const std::uint64_t* unity;     // an element of order 2^s
    const std::uint64_t* twos;      // 2^(s+1) - 1: bit k set for every k <= s
    // Written: (r - a) mod p and (-r - a) mod p, or kNoLaneRoot for a
    // prime modulo which m is no square, and the second for r = 0.
    std::uint64_t* first;
    std::uint64_t* second;
};

inline constexpr std::uint64_t kNoLaneRoot = 0xffffffffu;

// The roots of the first `count` entries, a multiple of kPowerChunkRoom;
// m and a below 2^32.
void RunRoots(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count,
              PowerLanes lanes = FastestPowerLanes());

}  // namespace velgor

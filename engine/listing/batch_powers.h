#pragma once

#include <cstdint>
#include <vector>

#include "listing/lane_powers.h"

namespace velgor {

// base^exponent mod p for a batch of odd moduli p below 2^31 at once.
//
// Method. Montgomery's multiplication with R = 2^32: in the form xR mod p
// a product is x * y * R^-1 mod p, found with three multiplications and no
// division, so one 64-bit remainder per modulus and value sets up the form
// and none is needed after. The powers run in vector lanes, all moduli by
// the same bit steps (lane_powers.h).
class BatchPowers {
  public:
    explicit BatchPowers(PowerLanes lanes = FastestPowerLanes()) : lanes_(lanes) {}

    void Clear();
    void Add(std::uint32_t modulus, std::uint32_t base, std::uint32_t exponent);
    void Run();
    std::size_t Size() const { return count_; }
    std::uint32_t Result(std::size_t k) const;

  private:
    PowerLanes lanes_;
    std::size_t count_ = 0;
    // One 64-bit entry per modulus, as the lanes take them, with room for
    // a whole last chunk: the modulus, -1/modulus mod 2^32, R mod modulus,
    // the exponent, the base and its power, in Montgomery form.
    std::vector<std::uint64_t> modulus_;
    std::vector<std::uint64_t> negativeInverse_;
    std::vector<std::uint64_t> one_;
    std::vector<std::uint64_t> exponent_;
    std::vector<std::uint64_t> base_;
    std::vector<std::uint64_t> power_;
};

}  // namespace velgor

#pragma once

#include <cstdint>
#include <vector>

namespace velgor {

// base^exponent mod p for a batch of odd moduli p below 2^31 at once.
//
// Method. Montgomery's multiplication with R = 2^32: in the form xR mod p
// a product is x * y * R^-1 mod p, found with three multiplications and no
// division, so one 64-bit remainder per modulus and value sets up the form
// and none is needed after. The powers run bit by bit over chunks of eight
// moduli with the same steps for each, so that the multiplications of
// different moduli overlap; with SSE2, two moduli in the two 64-bit lanes
// of each step, the chunk's values held in registers throughout.
class BatchPowers {
  public:
    void Clear();
    void Add(std::uint32_t modulus, std::uint32_t base, std::uint32_t exponent);
    void Run();
    std::size_t Size() const { return count_; }
    std::uint32_t Result(std::size_t k) const;

  private:
    static constexpr std::size_t kChunk = 8;
    void RunChunk(std::size_t k, int bits);

    std::size_t count_ = 0;
    // One 64-bit entry per modulus, as the SSE2 lanes take them, with room
    // for a whole last chunk: the modulus, -1/modulus mod 2^32, R mod modulus,
    // the exponent, base^(2^bit) and the power so far, in Montgomery form.
    std::vector<std::uint64_t> modulus_;
    std::vector<std::uint64_t> negativeInverse_;
    std::vector<std::uint64_t> one_;
    std::vector<std::uint64_t> exponent_;
    std::vector<std::uint64_t> base_;
    std::vector<std::uint64_t> power_;
};

}  // namespace velgor

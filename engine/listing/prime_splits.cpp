#include "listing/prime_splits.h"

#include "listing/prime_split_kernels.h"

namespace velgor {

std::uint32_t* PrimeSplits::Room(std::size_t count) {
    const std::size_t room =
        (count + split_kernels::kChunk - 1) / split_kernels::kChunk * split_kernels::kChunk;
    if (primes_.size() < room) {
        primes_.resize(room);
        splits_.resize(room);
    }
    return primes_.data();
}

std::span<const SquarePair> PrimeSplits::Split(std::size_t count) {
#if defined(__x86_64__)
    if (lanes_ == PowerLanes::Avx512 || lanes_ == PowerLanes::Avx2) {
        // The spare lanes of the last chunk split 5 = 1² + 2².
        const std::size_t chunked =
            (count + split_kernels::kChunk - 1) / split_kernels::kChunk * split_kernels::kChunk;
        for (std::size_t k = count; k < chunked; ++k) {
            primes_[k] = 5;
        }
        const bool missing =
            lanes_ == PowerLanes::Avx512
                ? split_kernels::SplitAvx512(primes_.data(), chunked, splits_.data())
                : split_kernels::SplitAvx2(primes_.data(), chunked, splits_.data());
        if (missing) {
            SplitMissing(count);
        }
        return {splits_.data(), count};
    }
#endif
    SplitOneByOne(count);
    return {splits_.data(), count};
}

// The powers in lanes, the remainders one prime at a time.
void PrimeSplits::SplitOneByOne(std::size_t count) {
    powers_.Clear();
    for (std::size_t k = 0; k < count; ++k) {
        // A non-square to the power (p - 1) / 4 is a square root of -1.
        powers_.Add(primes_[k], QuickNonResidue(primes_[k]), (primes_[k] - 1) / 4);
    }
    powers_.Run();
    for (std::size_t k = 0; k < count; ++k) {
        splits_[k] = SplitWithRootOfMinusOne(primes_[k], powers_.Result(k));
    }
}

// The few primes whose non-square the lanes did not find.
void PrimeSplits::SplitMissing(std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        if (splits_[k].x == 0) {
            const std::uint32_t p = primes_[k];
            const OddModulus modulus(p);
            splits_[k] = SplitWithRootOfMinusOne(p, modulus.Power(QuickNonResidue(p), (p - 1) / 4));
        }
    }
}

}  // namespace velgor

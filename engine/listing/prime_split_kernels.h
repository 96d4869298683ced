#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/modular_arithmetic.h"

namespace velgor::split_kernels {

// The primes of a call come in whole chunks of this many.
inline constexpr std::size_t kChunk = 32;

// The splits of the first `count` primes, a multiple of kChunk, all in
// lanes; each instruction set's file defines its own. A prime whose non-square the lanes do not
// find gets the pair {0, 0}; the return value says whether any did.
#if defined(__x86_64__)
bool SplitAvx512(const std::uint32_t* primes, std::size_t count, SquarePair* splits);
bool SplitAvx2(const std::uint32_t* primes, std::size_t count, SquarePair* splits);
#endif

}  // namespace velgor::split_kernels

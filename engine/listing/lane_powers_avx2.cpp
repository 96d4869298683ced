// The lane powers with AVX2: four 64-bit lanes. Everything below the
// target line is compiled for AVX2 and called only where the processor
// has it.
#include "listing/lane_power_kernels.h"

#if defined(__x86_64__)
#if defined(__clang__)
// Clang takes the instruction set per function: the intrinsics and what
// the steps include come first, so that only this file's own functions
// and the steps' templates are marked.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "listing/lane_powers.h"
#include "listing/lane_roots.h"
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#include <immintrin.h>
#endif

#include "listing/lane_power_steps.h"
#include "listing/lane_root_steps.h"

namespace velgor {

namespace {

struct Avx2Lanes {
    using V = __m256i;
    static constexpr std::size_t kCount = 4;
    static V Load(const std::uint64_t* at) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static void Store(std::uint64_t* at, V v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), v);
    }
    static V Multiply(V x, V y) { return _mm256_mul_epu32(x, y); }
    static V Add(V x, V y) { return _mm256_add_epi64(x, y); }
    static V Subtract(V x, V y) { return _mm256_sub_epi64(x, y); }
    static V ShiftRight32(V x) { return _mm256_srli_epi64(x, 32); }
    static V ShiftRight1(V x) { return _mm256_srli_epi64(x, 1); }
    static V Select(V exponent, V ifSet, V ifClear) {
        const V bit = _mm256_set1_epi64x(1);
        const V set = _mm256_cmpeq_epi64(_mm256_and_si256(exponent, bit), bit);
        return _mm256_blendv_epi8(ifClear, ifSet, set);
    }
    static V ReduceOnce(V u, V p) {
        // u < 2p < 2^32 lies in the low half of its lane. Where u < p the
        // 32-bit u - p wraps to above u, so the smaller of the two is u mod p.
        return _mm256_min_epu32(u, _mm256_sub_epi32(u, p));
    }
    static V Set1(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
    static V ShiftRightBy(V x, int count) { return _mm256_srl_epi64(x, _mm_cvtsi32_si128(count)); }
    // All ones in a lane where it holds.
    using M = __m256i;
    static M Equal(V x, V y) { return _mm256_cmpeq_epi64(x, y); }
    static M Or(M x, M y) { return _mm256_or_si256(x, y); }
    static M AndNot(M x, M y) { return _mm256_andnot_si256(y, x); }
    static M LowBit(V x) {
        const V bit = _mm256_set1_epi64x(1);
        return _mm256_cmpeq_epi64(_mm256_and_si256(x, bit), bit);
    }
    static V Choose(M where, V ifSet, V ifClear) {
        return _mm256_blendv_epi8(ifClear, ifSet, where);
    }
};

}  // namespace

void lane_kernels::RunAvx2(ModulusKind kind, const PowerColumns& columns, std::size_t count) {
    lane_steps::Run<Avx2Lanes>(kind, columns, count);
}

void lane_kernels::RootsAvx2(std::uint32_t m, std::uint32_t a, const RootColumns& columns,
                             std::size_t count) {
    lane_steps::RootChunks<Avx2Lanes>(m, a, columns, count);
}

}  // namespace velgor
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

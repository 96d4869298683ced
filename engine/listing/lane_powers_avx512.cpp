// The lane powers with AVX-512: eight 64-bit lanes. Everything below the
// target line is compiled for AVX-512 and called only where the processor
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
#pragma clang attribute push(__attribute__((target("avx512f"))), apply_to = function)
#else
#pragma GCC target("avx512f")
// GCC 12 takes the deliberately undefined start value inside the
// intrinsics that take no mask for an uninitialised variable.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif

#include "listing/lane_power_steps.h"
#include "listing/lane_root_steps.h"

namespace velgor {

namespace {

struct Avx512Lanes {
    using V = __m512i;
    static constexpr std::size_t kCount = 8;
    static V Load(const std::uint64_t* at) { return _mm512_loadu_si512(at); }
    static void Store(std::uint64_t* at, V v) { _mm512_storeu_si512(at, v); }
    static V Multiply(V x, V y) { return _mm512_mul_epu32(x, y); }
    static V Add(V x, V y) { return _mm512_add_epi64(x, y); }
    static V Subtract(V x, V y) { return _mm512_sub_epi64(x, y); }
    static V ShiftRight32(V x) { return _mm512_srli_epi64(x, 32); }
    static V ShiftRight1(V x) { return _mm512_srli_epi64(x, 1); }
    static V Select(V exponent, V ifSet, V ifClear) {
        return _mm512_mask_blend_epi64(_mm512_test_epi64_mask(exponent, _mm512_set1_epi64(1)),
                                       ifClear, ifSet);
    }
    static V ReduceOnce(V u, V p) {
        // Where u < p, u - p wraps to above u: the smaller is u mod p.
        return _mm512_min_epu64(u, _mm512_sub_epi64(u, p));
    }
    static V Set1(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
    static V ShiftRightBy(V x, int count) { return _mm512_srl_epi64(x, _mm_cvtsi32_si128(count)); }
    // A bit per lane, set where it holds.
    using M = __mmask8;
    static M Equal(V x, V y) { return _mm512_cmpeq_epi64_mask(x, y); }
    static M Or(M x, M y) { return static_cast<M>(x | y); }
    static M AndNot(M x, M y) { return static_cast<M>(x & ~y); }
    static M LowBit(V x) { return _mm512_test_epi64_mask(x, _mm512_set1_epi64(1)); }
    static V Choose(M where, V ifSet, V ifClear) {
        return _mm512_mask_blend_epi64(where, ifClear, ifSet);
    }
};

}  // namespace

void lane_kernels::RunAvx512(ModulusKind kind, const PowerColumns& columns, std::size_t count) {
    lane_steps::Run<Avx512Lanes>(kind, columns, count);
}

void lane_kernels::RootsAvx512(std::uint32_t m, std::uint32_t a, const RootColumns& columns,
                               std::size_t count) {
    lane_steps::RootChunks<Avx512Lanes>(m, a, columns, count);
}

}  // namespace velgor
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

// The prime splits with AVX-512: eight primes in each vector. Everything
// below the target line is compiled for AVX-512 and called only where the
// processor has it.
#include <cstddef>
#include <cstdint>

#include "listing/modular_arithmetic.h"
#include "listing/prime_split_kernels.h"

#if defined(__x86_64__)
#if defined(__clang__)
// Clang takes the instruction set per function: the intrinsics and what
// the steps include come first, so that only this file's own functions
// and the steps' templates are marked.
#include <immintrin.h>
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

#include "listing/prime_split_steps.h"

namespace velgor {

namespace {

struct Avx512Lanes {
    using V = __m512i;
    using D = __m512d;
    using M = __mmask8;
    static constexpr std::size_t kCount = 8;

    static void LoadPrimes(const std::uint32_t* at, V& p, D& pDouble) {
        const __m256i values = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        p = _mm512_cvtepu32_epi64(values);
        pDouble = _mm512_cvtepu32_pd(values);
    }
    static void StorePairs(SquarePair* at, V x, V y, M missing) {
        const V pairs = _mm512_or_si512(x, _mm512_slli_epi64(y, 32));
        _mm512_storeu_si512(at, _mm512_maskz_mov_epi64(static_cast<M>(~missing), pairs));
    }

    static V Broadcast(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
    static V Add(V x, V y) { return _mm512_add_epi64(x, y); }
    static V Subtract(V x, V y) { return _mm512_sub_epi64(x, y); }
    static V And(V x, V y) { return _mm512_and_si512(x, y); }
    template <int kBits>
    static V ShiftRight(V x) {
        return _mm512_srli_epi64(x, kBits);
    }
    static V ShiftRightBy(V x, V bits) { return _mm512_srlv_epi64(x, bits); }
    static V Multiply(V x, V y) { return _mm512_mul_epu32(x, y); }
    static V ReduceOnce(V u, V p) {
        // Where u < p, u - p wraps to above u: the smaller is u mod p.
        return _mm512_min_epu64(u, _mm512_sub_epi64(u, p));
    }
    static M Equal(V x, V y) { return _mm512_cmpeq_epi64_mask(x, y); }
    static M LowBitSet(V x) { return _mm512_test_epi64_mask(x, Broadcast(1)); }
    static std::uint64_t OrOfLanes(V x) {
        return static_cast<std::uint64_t>(_mm512_reduce_or_epi64(x));
    }
    static V Select(M mask, V ifClear, V ifSet) {
        return _mm512_mask_blend_epi64(mask, ifClear, ifSet);
    }

    static D BroadcastDouble(double x) { return _mm512_set1_pd(x); }
    static D Multiply(D x, D y) { return _mm512_mul_pd(x, y); }
    static D Subtract(D x, D y) { return _mm512_sub_pd(x, y); }
    static D Divide(D x, D y) { return _mm512_div_pd(x, y); }
    static D Floor(D x) {
        return _mm512_roundscale_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    }
    static M Greater(D x, D y) { return _mm512_cmp_pd_mask(x, y, _CMP_GT_OQ); }
    static D ToDouble(V x) { return _mm512_cvtepu32_pd(_mm512_cvtepi64_epi32(x)); }
    static V ToInteger(D x) { return _mm512_cvtepu32_epi64(_mm512_cvttpd_epu32(x)); }
    static D Select(M mask, D ifClear, D ifSet) {
        return _mm512_mask_blend_pd(mask, ifClear, ifSet);
    }

    static M Not(M x) { return static_cast<M>(~x); }
    static M And(M x, M y) { return static_cast<M>(x & y); }
    static M AndNot(M x, M y) { return static_cast<M>(x & ~y); }
    static bool Any(M x) { return x != 0; }
};

}  // namespace

bool split_kernels::SplitAvx512(const std::uint32_t* primes, std::size_t count,
                                SquarePair* splits) {
    static_assert(sizeof(SquarePair) == 8);
    return split_steps::Split<Avx512Lanes>(primes, count, splits);
}

}  // namespace velgor
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

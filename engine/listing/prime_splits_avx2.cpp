// The prime splits with AVX2: four primes in each vector. Everything below
// the target line is compiled for AVX2 and called only where the processor
// has it.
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
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC target("avx2")
#include <immintrin.h>
#endif

#include "listing/prime_split_steps.h"

namespace velgor {

namespace {

// A mask is a vector with every bit of a lane set or clear; And serves
// masks as well.
struct Avx2Lanes {
    using V = __m256i;
    using D = __m256d;
    using M = __m256i;
    static constexpr std::size_t kCount = 4;

    static void LoadPrimes(const std::uint32_t* at, V& p, D& pDouble) {
        // The primes are below 2^31: signed and unsigned agree.
        const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        p = _mm256_cvtepu32_epi64(values);
        pDouble = _mm256_cvtepi32_pd(values);
    }
    static void StorePairs(SquarePair* at, V x, V y, M missing) {
        const V pairs = _mm256_or_si256(x, _mm256_slli_epi64(y, 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_andnot_si256(missing, pairs));
    }

    static V Broadcast(std::uint64_t x) { return _mm256_set1_epi64x(static_cast<long long>(x)); }
    static V Add(V x, V y) { return _mm256_add_epi64(x, y); }
    static V Subtract(V x, V y) { return _mm256_sub_epi64(x, y); }
    static V And(V x, V y) { return _mm256_and_si256(x, y); }
    template <int kBits>
    static V ShiftRight(V x) {
        return _mm256_srli_epi64(x, kBits);
    }
    static V ShiftRightBy(V x, V bits) { return _mm256_srlv_epi64(x, bits); }
    static V Multiply(V x, V y) { return _mm256_mul_epu32(x, y); }
    static V ReduceOnce(V u, V p) {
        // u < 2p < 2^32 lies in the low half of its lane. Where u < p the
        // 32-bit u - p wraps to above u, so the smaller of the two is u mod p.
        return _mm256_min_epu32(u, _mm256_sub_epi32(u, p));
    }
    static M Equal(V x, V y) { return _mm256_cmpeq_epi64(x, y); }
    static M LowBitSet(V x) { return Equal(And(x, Broadcast(1)), Broadcast(1)); }
    static std::uint64_t OrOfLanes(V x) {
        const __m128i both =
            _mm_or_si128(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(both) | _mm_extract_epi64(both, 1));
    }
    static V Select(M mask, V ifClear, V ifSet) { return _mm256_blendv_epi8(ifClear, ifSet, mask); }

    static D BroadcastDouble(double x) { return _mm256_set1_pd(x); }
    static D Multiply(D x, D y) { return _mm256_mul_pd(x, y); }
    static D Subtract(D x, D y) { return _mm256_sub_pd(x, y); }
    static D Divide(D x, D y) { return _mm256_div_pd(x, y); }
    static D Floor(D x) { return _mm256_floor_pd(x); }
    static M Greater(D x, D y) { return _mm256_castpd_si256(_mm256_cmp_pd(x, y, _CMP_GT_OQ)); }
    static D ToDouble(V x) {
        // The low halves of the lanes, below 2^31, side by side.
        const V low = _mm256_permutevar8x32_epi32(x, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
        return _mm256_cvtepi32_pd(_mm256_castsi256_si128(low));
    }
    static V ToInteger(D x) { return _mm256_cvtepu32_epi64(_mm256_cvttpd_epi32(x)); }
    static D Select(M mask, D ifClear, D ifSet) {
        return _mm256_blendv_pd(ifClear, ifSet, _mm256_castsi256_pd(mask));
    }

    static M Not(M x) { return _mm256_xor_si256(x, _mm256_set1_epi64x(-1)); }
    static M AndNot(M x, M y) { return _mm256_andnot_si256(y, x); }
    static bool Any(M x) { return _mm256_testz_si256(x, x) == 0; }
};

}  // namespace

bool split_kernels::SplitAvx2(const std::uint32_t* primes, std::size_t count, SquarePair* splits) {
    return split_steps::Split<Avx2Lanes>(primes, count, splits);
}

}  // namespace velgor
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

// The splits of primes into two squares with AVX-512: eight primes in each
// vector, four vectors side by side. Everything below the target line is
// compiled for AVX-512 and called only where the processor has it; it calls
// no inline function of another file, whose copy compiled here the linker
// could keep for everyone.
#include <array>
#include <cstddef>
#include <cstdint>

#include "listing/modular_arithmetic.h"
#include "listing/prime_split_kernels.h"

#if defined(__x86_64__)
#if defined(__clang__)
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

namespace velgor {

namespace {

constexpr int kVectors = 4;
constexpr std::size_t kLanes = 8;
static_assert(split_kernels::kChunk == kVectors * kLanes);

using V = __m512i;
using D = __m512d;

// For p = 1 mod 8, an odd prime q is a non-square mod p just when p mod q
// is a non-square mod q. p mod q comes from p = h 2^16 + l as
// (h (2^16 mod q) + l) mod q, a number below 2^21, whose quotient by q is
// its product with ceil(2^32 / q) shifted down: the error stays below
// 2^-11, less than the distance 1/q from the next whole quotient. Eight
// primes leave one p in 256 to the fallback, which costs less than more
// tests for every p.
struct SmallPrimeTest {
    std::uint32_t q;
    std::uint32_t twoTo16;  // 2^16 mod q
    std::uint32_t magic;    // ceil(2^32 / q)
    std::uint64_t squares;  // bit r set when r is a square mod q
};
constexpr std::array<SmallPrimeTest, 8> kTests = [] {
    std::array<SmallPrimeTest, 8> tests{};
    const std::array<std::uint32_t, 8> primes = {3, 5, 7, 11, 13, 17, 19, 23};
    for (std::size_t k = 0; k < primes.size(); ++k) {
        const std::uint32_t q = primes[k];
        std::uint64_t squares = 0;
        for (std::uint32_t r = 0; r < q; ++r) {
            squares |= std::uint64_t{1} << (r * r % q);
        }
        tests[k] = {q, (1u << 16) % q,
                    static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + q - 1) / q), squares};
    }
    return tests;
}();

V Broadcast(std::uint64_t x) {
    return _mm512_set1_epi64(static_cast<long long>(x));
}

// A non-square mod each p, or 0 where the tests find none: 2 for p = 5
// mod 8, else the first small prime q that is one.
void FindNonSquares(const V* p, V* nonSquare, __mmask8* missing) {
    const V low16 = Broadcast(0xffff);
    V high[kVectors];
    V low[kVectors];
    __mmask8 anyMissing = 0;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        const __mmask8 fiveMod8 =
            _mm512_cmpeq_epi64_mask(_mm512_and_si512(p[v], Broadcast(7)), Broadcast(5));
        nonSquare[v] = _mm512_maskz_mov_epi64(fiveMod8, Broadcast(2));
        missing[v] = static_cast<__mmask8>(~fiveMod8);
        anyMissing |= missing[v];
        high[v] = _mm512_srli_epi64(p[v], 16);
        low[v] = _mm512_and_si512(p[v], low16);
    }
    for (const SmallPrimeTest& test : kTests) {
        if (anyMissing == 0) {
            return;
        }
        anyMissing = 0;
        const V q = Broadcast(test.q);
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const V x =
                _mm512_add_epi64(_mm512_mul_epu32(high[v], Broadcast(test.twoTo16)), low[v]);
            const V quotient = _mm512_srli_epi64(_mm512_mul_epu32(x, Broadcast(test.magic)), 32);
            const V rest = _mm512_sub_epi64(x, _mm512_mul_epu32(quotient, q));
            const __mmask8 square = _mm512_test_epi64_mask(
                _mm512_srlv_epi64(Broadcast(test.squares), rest), Broadcast(1));
            const auto found = static_cast<__mmask8>(missing[v] & ~square);
            nonSquare[v] = _mm512_mask_mov_epi64(nonSquare[v], found, q);
            missing[v] = static_cast<__mmask8>(missing[v] & square);
            anyMissing |= missing[v];
        }
    }
}

// x mod p for whole numbers x, p below 2^53 with x / p below 2^32: the
// quotient rounded is at least the true one and at most one above it.
D RemainderOf(D x, D p) {
    const D quotient =
        _mm512_roundscale_pd(_mm512_div_pd(x, p), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
    const D rest = _mm512_fnmadd_pd(quotient, p, x);
    return _mm512_mask_add_pd(rest, _mm512_cmp_pd_mask(rest, _mm512_setzero_pd(), _CMP_LT_OQ), rest,
                              p);
}

D ToDouble(V x) {
    return _mm512_cvtepu32_pd(_mm512_cvtepi64_epi32(x));
}
V ToInteger(D x) {
    return _mm512_cvtepu32_epi64(_mm512_cvttpd_epu32(x));
}

// x * y * 2^-32 mod p for x, y < p < 2^31 (Montgomery's product).
V MontgomeryMultiply(V x, V y, V p, V negativeInverse) {
    const V t = _mm512_mul_epu32(x, y);
    const V m = _mm512_mul_epu32(t, negativeInverse);
    const V u = _mm512_srli_epi64(_mm512_add_epi64(t, _mm512_mul_epu32(m, p)), 32);
    return _mm512_min_epu64(u, _mm512_sub_epi64(u, p));
}

// The non-square c to the power (p - 1) / 4, a square root of -1 mod p,
// bit by bit with Montgomery's products (R = 2^32): R mod p and c R mod p
// set up in double precision, where c R < 2^37 is exact.
void RootsOfMinusOne(const V* p, const D* pDouble, const V* nonSquare, V* root) {
    V negativeInverse[kVectors];
    V one[kVectors];
    V base[kVectors];
    V exponent[kVectors];
    V power[kVectors];
    std::uint64_t anyBits = 0;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        // Newton's step doubles the correct low bits of 1/p; an odd number
        // is its own inverse modulo 8.
        V inverse = p[v];
        for (int step = 0; step < 4; ++step) {
            inverse = _mm512_mul_epu32(
                inverse, _mm512_sub_epi64(Broadcast(2), _mm512_mul_epu32(p[v], inverse)));
        }
        negativeInverse[v] = _mm512_and_si512(_mm512_sub_epi64(_mm512_setzero_si512(), inverse),
                                              Broadcast(0xffffffff));
        const D oneDouble = RemainderOf(_mm512_set1_pd(4294967296.0), pDouble[v]);
        one[v] = ToInteger(oneDouble);
        base[v] =
            ToInteger(RemainderOf(_mm512_mul_pd(ToDouble(nonSquare[v]), oneDouble), pDouble[v]));
        exponent[v] = _mm512_srli_epi64(p[v], 2);
        power[v] = one[v];
        anyBits |= static_cast<std::uint64_t>(_mm512_reduce_or_epi64(exponent[v]));
    }
    // Bits past the largest exponent's multiply by one.
    const int bits = anyBits == 0 ? 0 : 64 - __builtin_clzll(anyBits);
    for (int bit = 0; bit < bits; ++bit) {
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const V factor = _mm512_mask_blend_epi64(
                _mm512_test_epi64_mask(exponent[v], Broadcast(1)), one[v], base[v]);
            power[v] = MontgomeryMultiply(power[v], factor, p[v], negativeInverse[v]);
            base[v] = MontgomeryMultiply(base[v], base[v], p[v], negativeInverse[v]);
            exponent[v] = _mm512_srli_epi64(exponent[v], 1);
        }
    }
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        root[v] = MontgomeryMultiply(power[v], Broadcast(1), p[v], negativeInverse[v]);
    }
}

// Euclid's remainders from p and a root of -1 until one is below the
// square root of p, as in SplitWithRootOfMinusOne, each lane stopping at
// its own step; b² is exact where it is near p. Whether a lane goes on is
// found again from b each time: kept, the masks would be packed into
// memory together.
__mmask8 Going(D p, D b) {
    return _mm512_cmp_pd_mask(_mm512_mul_pd(b, b), p, _CMP_GT_OQ);
}

void Remainders(const D* p, D* a, D* b) {
    unsigned anyGoing = 1;
    while (anyGoing != 0) {
        anyGoing = 0;
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const __mmask8 going = Going(p[v], b[v]);
            const D quotient =
                _mm512_roundscale_pd(_mm512_mask_div_pd(_mm512_setzero_pd(), going, a[v], b[v]),
                                     _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
            D rest = _mm512_fnmadd_pd(quotient, b[v], a[v]);
            rest = _mm512_mask_add_pd(
                rest, _mm512_cmp_pd_mask(rest, _mm512_setzero_pd(), _CMP_LT_OQ), rest, b[v]);
            a[v] = _mm512_mask_mov_pd(a[v], going, b[v]);
            b[v] = _mm512_mask_mov_pd(b[v], going, rest);
            anyGoing |= Going(p[v], b[v]);
        }
    }
}

}  // namespace

bool split_kernels::SplitAvx512(const std::uint32_t* primes, std::size_t count,
                                SquarePair* splits) {
    static_assert(sizeof(SquarePair) == 8);
    __mmask8 anyMissing = 0;
    for (std::size_t k = 0; k < count; k += kChunk) {
        V p[kVectors];
        D pDouble[kVectors];
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const __m256i values =
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(primes + k + v * kLanes));
            p[v] = _mm512_cvtepu32_epi64(values);
            pDouble[v] = _mm512_cvtepu32_pd(values);
        }
        V nonSquare[kVectors];
        __mmask8 missing[kVectors];
        FindNonSquares(p, nonSquare, missing);
        V root[kVectors];
        RootsOfMinusOne(p, pDouble, nonSquare, root);
        D a[kVectors];
        D b[kVectors];
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            a[v] = pDouble[v];
            b[v] = ToDouble(root[v]);
        }
        Remainders(pDouble, a, b);
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            // x = a mod b, y = b, as one 64-bit pair each; none where the
            // non-square is missing (b = 0 there).
            const V x = ToInteger(RemainderOf(a[v], b[v]));
            const V pair = _mm512_or_si512(x, _mm512_slli_epi64(ToInteger(b[v]), 32));
            _mm512_storeu_si512(splits + k + v * kLanes,
                                _mm512_maskz_mov_epi64(static_cast<__mmask8>(~missing[v]), pair));
            anyMissing |= missing[v];
        }
    }
    return anyMissing != 0;
}

}  // namespace velgor
#if defined(__clang__)
#pragma clang attribute pop
#endif
#endif

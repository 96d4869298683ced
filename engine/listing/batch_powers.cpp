#include "listing/batch_powers.h"

#include <algorithm>
#include <array>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velgor {

namespace {

// x * y * 2^-32 mod p for x, y < p < 2^31: t + m p is a multiple of 2^32
// for m = t * (-1/p) mod 2^32, and (t + m p) / 2^32 < 2p.
[[maybe_unused]] std::uint64_t MontgomeryMultiply(std::uint64_t x, std::uint64_t y, std::uint64_t p,
                                                  std::uint64_t negativeInverse) {
    const std::uint64_t t = x * y;
    const std::uint64_t m = static_cast<std::uint32_t>(t * negativeInverse);
    const std::uint64_t u = (t + m * p) >> 32;
    return u >= p ? u - p : u;
}

}  // namespace

void BatchPowers::Clear() {
    count_ = 0;
    for (auto* values : {&modulus_, &negativeInverse_, &one_, &exponent_, &base_, &power_}) {
        values->clear();
    }
}

void BatchPowers::Add(std::uint32_t modulus, std::uint32_t base, std::uint32_t exponent) {
    // Newton's step doubles the correct low bits of 1/modulus; an odd
    // number is its own inverse modulo 8.
    std::uint32_t inverse = modulus;
    for (int step = 0; step < 4; ++step) {
        inverse *= 2 - modulus * inverse;
    }
    const std::uint64_t one = (std::uint64_t{1} << 32) % modulus;
    modulus_.push_back(modulus);
    negativeInverse_.push_back(static_cast<std::uint32_t>(0u - inverse));
    one_.push_back(one);
    exponent_.push_back(exponent);
    base_.push_back((std::uint64_t{base % modulus} << 32) % modulus);
    power_.push_back(one);
    ++count_;
}

void BatchPowers::Run() {
    // Spare moduli 3 with exponent 0 fill the last chunk.
    while (modulus_.size() % kChunk != 0) {
        modulus_.push_back(3);
        negativeInverse_.push_back(0x55555555);  // -1/3 mod 2^32
        one_.push_back(1);
        exponent_.push_back(0);
        base_.push_back(1);
        power_.push_back(1);
    }
    for (std::size_t k = 0; k < modulus_.size(); k += kChunk) {
        const auto chunk = exponent_.begin() + static_cast<std::ptrdiff_t>(k);
        const std::uint64_t largest = *std::max_element(chunk, chunk + kChunk);
        RunChunk(k, static_cast<int>(std::bit_width(largest)));
    }
}

std::uint32_t BatchPowers::Result(std::size_t k) const {
    // Out of the form: one more multiplication, by 1.
    const std::uint64_t p = modulus_[k];
    const std::uint64_t m = static_cast<std::uint32_t>(power_[k] * negativeInverse_[k]);
    const std::uint64_t u = (power_[k] + m * p) >> 32;
    return static_cast<std::uint32_t>(u >= p ? u - p : u);
}

// All `bits` steps of the chunk from k on with its values in registers:
// power *= base when the exponent has the bit, base *= base. With SSE2
// the chunk is four independent pairs of lanes, which keep the multiplier
// busy with no load or store per step.
void BatchPowers::RunChunk(std::size_t k, int bits) {
#if defined(__SSE2__)
    const __m128i bitOne = _mm_set1_epi64x(1);
    const auto multiply = [](__m128i x, __m128i y, __m128i p, __m128i negativeInverse) {
        const __m128i t = _mm_mul_epu32(x, y);
        // Only the low 32 bits of m count: _mm_mul_epu32 reads no more.
        const __m128i m = _mm_mul_epu32(t, negativeInverse);
        const __m128i u = _mm_srli_epi64(_mm_add_epi64(t, _mm_mul_epu32(m, p)), 32);
        // u - p, plus p back where that went below 0 (the sign of each
        // 64-bit lane, spread over both of its halves).
        const __m128i less = _mm_sub_epi64(u, p);
        const __m128i below = _mm_shuffle_epi32(_mm_srai_epi32(less, 31), _MM_SHUFFLE(3, 3, 1, 1));
        return _mm_add_epi64(less, _mm_and_si128(below, p));
    };
    constexpr std::size_t kPairs = kChunk / 2;
    const auto load = [k](const std::vector<std::uint64_t>& values, std::size_t pair) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values.data() + k + 2 * pair));
    };
    // The values of one pair of lanes.
    struct Pair {
        __m128i p;
        __m128i negativeInverse;
        __m128i one;
        __m128i exponent;
        __m128i base;
        __m128i power;
    };
    std::array<Pair, kPairs> pairs{};
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
        pairs[pair].p = load(modulus_, pair);
        pairs[pair].negativeInverse = load(negativeInverse_, pair);
        pairs[pair].one = load(one_, pair);
        pairs[pair].exponent = load(exponent_, pair);
        pairs[pair].base = load(base_, pair);
        pairs[pair].power = load(power_, pair);
    }
    for (int bit = 0; bit < bits; ++bit) {
#pragma GCC unroll 4
        for (std::size_t pair = 0; pair < kPairs; ++pair) {
            const __m128i hasBit =
                _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(pairs[pair].exponent, bitOne));
            const __m128i factor = _mm_or_si128(_mm_and_si128(hasBit, pairs[pair].base),
                                                _mm_andnot_si128(hasBit, pairs[pair].one));
            pairs[pair].power =
                multiply(pairs[pair].power, factor, pairs[pair].p, pairs[pair].negativeInverse);
            pairs[pair].base = multiply(pairs[pair].base, pairs[pair].base, pairs[pair].p,
                                        pairs[pair].negativeInverse);
            pairs[pair].exponent = _mm_srli_epi64(pairs[pair].exponent, 1);
        }
    }
    for (std::size_t pair = 0; pair < kPairs; ++pair) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(power_.data() + k + 2 * pair),
                         pairs[pair].power);
    }
#else
    for (std::size_t j = k; j < k + kChunk; ++j) {
        for (int bit = 0; bit < bits; ++bit) {
            const std::uint64_t factor = ((exponent_[j] >> bit) & 1) != 0 ? base_[j] : one_[j];
            power_[j] = MontgomeryMultiply(power_[j], factor, modulus_[j], negativeInverse_[j]);
            base_[j] = MontgomeryMultiply(base_[j], base_[j], modulus_[j], negativeInverse_[j]);
        }
    }
#endif
}

}  // namespace velgor

#include "batch_powers.h"

#include <algorithm>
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
    if (count_ % 2 != 0) {
        // A spare modulus 3 makes the count even for the two lanes.
        modulus_.push_back(3);
        negativeInverse_.push_back(0x55555555);  // -1/3 mod 2^32
        one_.push_back(1);
        exponent_.push_back(0);
        base_.push_back(1);
        power_.push_back(1);
    }
    const std::uint64_t largest =
        count_ == 0 ? 0 : *std::max_element(exponent_.begin(), exponent_.end());
    const auto bits = static_cast<int>(std::bit_width(largest));
    for (int bit = 0; bit < bits; ++bit) {
        Step(bit);
    }
}

std::uint32_t BatchPowers::Result(std::size_t k) const {
    // Out of the form: one more multiplication, by 1.
    const std::uint64_t p = modulus_[k];
    const std::uint64_t m = static_cast<std::uint32_t>(power_[k] * negativeInverse_[k]);
    const std::uint64_t u = (power_[k] + m * p) >> 32;
    return static_cast<std::uint32_t>(u >= p ? u - p : u);
}

void BatchPowers::Step(int bit) {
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
    for (std::size_t k = 0; k < count_; k += 2) {
        const auto load = [k](const std::vector<std::uint64_t>& values) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values.data() + k));
        };
        const __m128i p = load(modulus_);
        const __m128i negativeInverse = load(negativeInverse_);
        const __m128i base = load(base_);
        const __m128i hasBit = _mm_sub_epi64(
            _mm_setzero_si128(), _mm_and_si128(_mm_srli_epi64(load(exponent_), bit), bitOne));
        const __m128i factor =
            _mm_or_si128(_mm_and_si128(hasBit, base), _mm_andnot_si128(hasBit, load(one_)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(power_.data() + k),
                         multiply(load(power_), factor, p, negativeInverse));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(base_.data() + k),
                         multiply(base, base, p, negativeInverse));
    }
#else
    for (std::size_t k = 0; k < count_; ++k) {
        const std::uint64_t factor = ((exponent_[k] >> bit) & 1) != 0 ? base_[k] : one_[k];
        power_[k] = MontgomeryMultiply(power_[k], factor, modulus_[k], negativeInverse_[k]);
        base_[k] = MontgomeryMultiply(base_[k], base_[k], modulus_[k], negativeInverse_[k]);
    }
#endif
}

}  // namespace velgor

#include "listing/batch_powers.h"

#include <bit>

namespace velgor {

namespace {

// x * R mod p, given R mod p, by doubling and adding over the bits of x:
// no 64-bit division, and few steps for the small bases of the square
// roots of -1.
std::uint64_t InMontgomeryForm(std::uint32_t x, std::uint64_t one, std::uint32_t p) {
    const auto add = [p](std::uint64_t u, std::uint64_t v) {
        const std::uint64_t sum = u + v;
        return sum >= p ? sum - p : sum;
    };
    std::uint64_t form = 0;
    for (int bit = std::bit_width(x) - 1; bit >= 0; --bit) {
        form = add(form, form);
        if (((x >> bit) & 1) != 0) {
            form = add(form, one);
        }
    }
    return form;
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
    // R mod modulus is (R - modulus) mod modulus, a 32-bit remainder.
    const std::uint64_t one = (0u - modulus) % modulus;
    modulus_.push_back(modulus);
    negativeInverse_.push_back(static_cast<std::uint32_t>(0u - inverse));
    one_.push_back(one);
    exponent_.push_back(exponent);
    base_.push_back(InMontgomeryForm(base % modulus, one, modulus));
    power_.push_back(one);
    ++count_;
}

void BatchPowers::Run() {
    // Spare moduli 3 with exponent 0 fill the last chunk.
    while (modulus_.size() % kPowerChunkRoom != 0) {
        modulus_.push_back(3);
        negativeInverse_.push_back(0x55555555);  // -1/3 mod 2^32
        one_.push_back(1);
        exponent_.push_back(0);
        base_.push_back(1);
        power_.push_back(1);
    }
    RunPowers(ModulusKind::Montgomery,
              {modulus_.data(), negativeInverse_.data(), one_.data(), exponent_.data(),
               base_.data(), power_.data()},
              modulus_.size(), lanes_);
}

std::uint32_t BatchPowers::Result(std::size_t k) const {
    // Out of the form: one more multiplication, by 1.
    const std::uint64_t p = modulus_[k];
    const std::uint64_t m = static_cast<std::uint32_t>(power_[k] * negativeInverse_[k]);
    const std::uint64_t u = (power_[k] + m * p) >> 32;
    return static_cast<std::uint32_t>(u >= p ? u - p : u);
}

}  // namespace velgor

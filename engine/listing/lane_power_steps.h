// The bit steps of the lane powers, for one kind of lanes.
//
// Included only by the files that instantiate it, each after choosing its
// instruction set for the whole file, so that the lanes' operations and
// these steps are compiled for the same processor. It uses no library
// function: an inline function of the library compiled here with AVX2
// could be the copy the linker keeps for everyone.
//
// A Lanes type gives: V, kCount, Load, Store, Set1, Multiply (the low 32
// bits of two lanes to a 64-bit product), Add, Subtract, ShiftRight32,
// ShiftRight1, Select (where the exponent's lowest bit is set, the first
// value, else the second) and ReduceOnce (u below 2p to u mod p).
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/lane_powers.h"

namespace velgor::lane_steps {

// x * y * 2^-32 mod p for x, y < p < 2^31: t + m p is a multiple of 2^32
// for m = t * (-1/p) mod 2^32 (only m's low 32 bits are multiplied), and
// (t + m p) / 2^32 < 2p.
template <class L>
inline typename L::V MontgomeryMultiply(typename L::V x, typename L::V y, typename L::V p,
                                        typename L::V negativeInverse) {
    const typename L::V t = L::Multiply(x, y);
    const typename L::V m = L::Multiply(t, negativeInverse);
    return L::ReduceOnce(L::ShiftRight32(L::Add(t, L::Multiply(m, p))), p);
}

// x * y mod p for x, y < p < 2^16: the quotient estimated with
// floor(2^32 / p) is at most one short, since x * y < 2^32.
template <class L>
inline typename L::V SmallMultiply(typename L::V x, typename L::V y, typename L::V p,
                                   typename L::V fraction) {
    const typename L::V product = L::Multiply(x, y);
    const typename L::V quotient = L::ShiftRight32(L::Multiply(product, fraction));
    return L::ReduceOnce(L::Subtract(product, L::Multiply(quotient, p)), p);
}

template <class L, ModulusKind kKind>
inline typename L::V MultiplyMod(typename L::V x, typename L::V y, typename L::V p,
                                 typename L::V helper) {
    if constexpr (kKind == ModulusKind::Small) {
        return SmallMultiply<L>(x, y, p, helper);
    } else {
        return MontgomeryMultiply<L>(x, y, p, helper);
    }
}

// The number of bits of the largest exponent of entries [k, k + chunk).
inline int ChunkBits(const std::uint64_t* exponent, std::size_t k, std::size_t chunk) {
    std::uint64_t anyBits = 0;
    for (std::size_t j = k; j < k + chunk; ++j) {
        anyBits |= exponent[j];
    }
    // Bits past the largest exponent's multiply by one.
    return anyBits == 0 ? 0 : 64 - __builtin_clzll(anyBits);
}

// power = base^exponent bit by bit for kVectors vectors side by side;
// power starts as one, base and exponent are used up.
template <class L, ModulusKind kKind, std::size_t kVectors>
inline void Raise(typename L::V (&power)[kVectors], typename L::V (&base)[kVectors],
                  typename L::V (&exponent)[kVectors], const typename L::V (&p)[kVectors],
                  const typename L::V (&helper)[kVectors], const typename L::V (&one)[kVectors],
                  int bits) {
    for (int bit = 0; bit < bits; ++bit) {
#pragma GCC unroll 4
        for (std::size_t v = 0; v < kVectors; ++v) {
            const typename L::V factor = L::Select(exponent[v], base[v], one[v]);
            power[v] = MultiplyMod<L, kKind>(power[v], factor, p[v], helper[v]);
            base[v] = MultiplyMod<L, kKind>(base[v], base[v], p[v], helper[v]);
            exponent[v] = L::ShiftRight1(exponent[v]);
        }
    }
}

template <class L, ModulusKind kKind>
inline void RunChunks(const PowerColumns& c, std::size_t count) {
    using V = typename L::V;
    constexpr std::size_t kVectors = 4;
    constexpr std::size_t kChunk = kVectors * L::kCount;
    static_assert(kPowerChunkRoom % kChunk == 0);
    for (std::size_t k = 0; k < count; k += kChunk) {
        V p[kVectors];
        V helper[kVectors];
        V one[kVectors];
        V exponent[kVectors];
        V base[kVectors];
        V power[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t at = k + v * L::kCount;
            p[v] = L::Load(c.modulus + at);
            helper[v] = L::Load(c.helper + at);
            one[v] = L::Load(c.one + at);
            exponent[v] = L::Load(c.exponent + at);
            base[v] = L::Load(c.base + at);
            power[v] = one[v];
        }
        Raise<L, kKind>(power, base, exponent, p, helper, one, ChunkBits(c.exponent, k, kChunk));
        for (std::size_t v = 0; v < kVectors; ++v) {
            L::Store(c.power + k + v * L::kCount, power[v]);
        }
    }
}

template <class L>
inline void Run(ModulusKind kind, const PowerColumns& columns, std::size_t count) {
    if (kind == ModulusKind::Small) {
        RunChunks<L, ModulusKind::Small>(columns, count);
    } else {
        RunChunks<L, ModulusKind::Montgomery>(columns, count);
    }
}

}  // namespace velgor::lane_steps

// The steps of the lane square roots (lane_roots.h), for one kind of
// lanes; included, like lane_power_steps.h, only by the files that
// instantiate it, after choosing their instruction set.
//
// Besides what lane_power_steps.h takes, a Lanes type gives a condition
// type M with Equal (of two lanes), Or, AndNot (the first and not the
// second), LowBit (where the lowest bit is set), Choose (where M holds,
// the first value, else the second), Set1 and ShiftRightBy (a count for
// every lane).
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/lane_power_steps.h"
#include "listing/lane_roots.h"

namespace velgor::lane_steps {

// The round of Tonelli-Shanks with c of order 2^k: t's order divides
// 2^(k-1), and b = t^(2^(k-2)) is 1 or -1; where -1, r c and t c² keep
// r² = m t and halve t's order. c² has order 2^(k-1) for the next round.
// Lanes whose s is below k keep their values.
template <class L>
inline void RootRound(int k, typename L::V& r, typename L::V& t, typename L::V& c,
                      typename L::V twos, typename L::V p, typename L::V fraction,
                      typename L::V one) {
    using V = typename L::V;
    V b = t;
    for (int i = 0; i < k - 2; ++i) {
        b = SmallMultiply<L>(b, b, p, fraction);
    }
    const typename L::M active = L::LowBit(L::ShiftRightBy(twos, k));
    const typename L::M turn = L::AndNot(active, L::Equal(b, one));
    const V square = SmallMultiply<L>(c, c, p, fraction);
    r = L::Choose(turn, SmallMultiply<L>(r, c, p, fraction), r);
    t = L::Choose(turn, SmallMultiply<L>(t, square, p, fraction), t);
    c = L::Choose(active, square, c);
}

// The largest s of entries [k, k + chunk): the highest bit of their twos.
inline int ChunkTwos(const std::uint64_t* twos, std::size_t k, std::size_t chunk) {
    std::uint64_t any = 0;
    for (std::size_t j = k; j < k + chunk; ++j) {
        any |= twos[j];
    }
    return any == 0 ? 0 : 63 - __builtin_clzll(any);
}

// x mod p for x < 2^32: the quotient from floor(2^32 / p) is at most one
// short.
template <class L>
inline typename L::V Remainder(typename L::V x, typename L::V p, typename L::V fraction) {
    const typename L::V quotient = L::ShiftRight32(L::Multiply(x, fraction));
    return L::ReduceOnce(L::Subtract(x, L::Multiply(quotient, p)), p);
}

// (u - v) mod p for u <= p and v < p.
template <class L>
inline typename L::V SubtractMod(typename L::V u, typename L::V v, typename L::V p) {
    return L::ReduceOnce(L::Subtract(L::Add(u, p), v), p);
}

template <class L>
inline void RootChunks(std::uint32_t m, std::uint32_t a, const RootColumns& c, std::size_t count) {
    using V = typename L::V;
    constexpr std::size_t kVectors = 4;
    constexpr std::size_t kChunk = kVectors * L::kCount;
    static_assert(kPowerChunkRoom % kChunk == 0);
    const V square = L::Set1(m);
    const V start = L::Set1(a);
    const V zero = L::Set1(0);
    const V none = L::Set1(kNoLaneRoot);
    V one[kVectors];
    for (std::size_t v = 0; v < kVectors; ++v) {
        one[v] = L::Set1(1);
    }
    for (std::size_t k = 0; k < count; k += kChunk) {
        V p[kVectors];
        V fraction[kVectors];
        V exponent[kVectors];
        V x[kVectors];
        V base[kVectors];
        V w[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t at = k + v * L::kCount;
            p[v] = L::Load(c.modulus + at);
            fraction[v] = L::Load(c.fraction + at);
            exponent[v] = L::Load(c.exponent + at);
            x[v] = Remainder<L>(square, p[v], fraction[v]);
            base[v] = x[v];
            w[v] = one[v];
        }
        Raise<L, ModulusKind::Small>(w, base, exponent, p, fraction, one,
                                     ChunkBits(c.exponent, k, kChunk));
        V r[kVectors];
        V t[kVectors];
        V unity[kVectors];
        V twos[kVectors];
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t at = k + v * L::kCount;
            // w = x^((q-1)/2): r = x^((q+1)/2) and t = x^q.
            r[v] = SmallMultiply<L>(x[v], w[v], p[v], fraction[v]);
            t[v] = SmallMultiply<L>(r[v], w[v], p[v], fraction[v]);
            unity[v] = L::Load(c.unity + at);
            twos[v] = L::Load(c.twos + at);
        }
        for (int round = ChunkTwos(c.twos, k, kChunk); round >= 2; --round) {
#pragma GCC unroll 4
            for (std::size_t v = 0; v < kVectors; ++v) {
                RootRound<L>(round, r[v], t[v], unity[v], twos[v], p[v], fraction[v], one[v]);
            }
        }
        for (std::size_t v = 0; v < kVectors; ++v) {
            const std::size_t at = k + v * L::kCount;
            // x = 0 has the root 0, which r is then, and one class.
            const typename L::M found = L::Or(L::Equal(t[v], one[v]), L::Equal(x[v], zero));
            const typename L::M two = L::AndNot(found, L::Equal(r[v], zero));
            const V offset = Remainder<L>(start, p[v], fraction[v]);
            L::Store(c.first + at, L::Choose(found, SubtractMod<L>(r[v], offset, p[v]), none));
            const V opposite = SubtractMod<L>(p[v], r[v], p[v]);
            L::Store(c.second + at, L::Choose(two, SubtractMod<L>(opposite, offset, p[v]), none));
        }
    }
}

}  // namespace velgor::lane_steps

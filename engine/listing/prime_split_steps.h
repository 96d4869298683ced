// The steps of the prime splits in lanes, for one kind of lanes.
//
// Included only by the files that instantiate it, each after choosing its
// instruction set for the whole file, so that the lanes' operations and
// these steps are compiled for the same processor. It uses no library
// function: an inline function of the library compiled here with AVX2
// could be the copy the linker keeps for everyone.
//
// A Lanes type gives: V (64-bit whole lanes), D (double lanes), M (a mask
// of lanes) and kCount; LoadPrimes, StorePairs; for V Broadcast, Add,
// Subtract, And, ShiftRight<n>, ShiftRightBy (each lane by its own count),
// Multiply (the low 32 bits of two lanes to a 64-bit product), ReduceOnce
// (u below 2p to u mod p), Equal, LowBitSet, OrOfLanes; for D
// BroadcastDouble, Multiply, Subtract, Divide, Floor, Greater, ToDouble
// and ToInteger (for whole values below 2^31); Select (where the mask is
// set the second value, else the first) for both; for M Not, And, AndNot
// (the first without the second) and Any.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listing/modular_arithmetic.h"
#include "listing/prime_split_kernels.h"

namespace velgor::split_steps {

inline constexpr int kVectors = 4;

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
inline constexpr int kTestCount = 8;
struct SmallPrimeTests {
    SmallPrimeTest test[kTestCount];
};
constexpr SmallPrimeTests MakeSmallPrimeTests() {
    constexpr std::uint32_t kPrimes[kTestCount] = {3, 5, 7, 11, 13, 17, 19, 23};
    SmallPrimeTests tests{};
    for (int k = 0; k < kTestCount; ++k) {
        const std::uint32_t q = kPrimes[k];
        std::uint64_t squares = 0;
        for (std::uint32_t r = 0; r < q; ++r) {
            squares |= std::uint64_t{1} << (r * r % q);
        }
        tests.test[k] = {q, (1u << 16) % q,
                         static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + q - 1) / q),
                         squares};
    }
    return tests;
}
inline constexpr SmallPrimeTests kSmallPrimeTests = MakeSmallPrimeTests();

// A non-square mod each p, or 0 where the tests find none (marked
// missing): 2 for p = 5 mod 8, else the first small prime q that is one.
template <class L>
inline void FindNonSquares(const typename L::V* p, typename L::V* nonSquare,
                           typename L::M* missing) {
    using V = typename L::V;
    V high[kVectors];
    V low[kVectors];
    bool anyMissing = false;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        const auto fiveMod8 = L::Equal(L::And(p[v], L::Broadcast(7)), L::Broadcast(5));
        nonSquare[v] = L::Select(fiveMod8, L::Broadcast(0), L::Broadcast(2));
        missing[v] = L::Not(fiveMod8);
        anyMissing = anyMissing || L::Any(missing[v]);
        high[v] = L::template ShiftRight<16>(p[v]);
        low[v] = L::And(p[v], L::Broadcast(0xffff));
    }
    for (const SmallPrimeTest& test : kSmallPrimeTests.test) {
        if (!anyMissing) {
            return;
        }
        anyMissing = false;
        const V q = L::Broadcast(test.q);
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const V x = L::Add(L::Multiply(high[v], L::Broadcast(test.twoTo16)), low[v]);
            const V quotient = L::template ShiftRight<32>(L::Multiply(x, L::Broadcast(test.magic)));
            const V rest = L::Subtract(x, L::Multiply(quotient, q));
            const auto square = L::LowBitSet(L::ShiftRightBy(L::Broadcast(test.squares), rest));
            nonSquare[v] = L::Select(L::AndNot(missing[v], square), nonSquare[v], q);
            missing[v] = L::And(missing[v], square);
            anyMissing = anyMissing || L::Any(missing[v]);
        }
    }
}

// x mod p for whole x, p below 2^53: the quotient rounded to the nearest
// double is below the next whole number, whose distance from x / p is at
// least 1/p, more than half the spacing of doubles there.
template <class L>
inline typename L::D RemainderOf(typename L::D x, typename L::D p) {
    return L::Subtract(x, L::Multiply(L::Floor(L::Divide(x, p)), p));
}

// x * y * 2^-32 mod p for x, y < p < 2^31 (Montgomery's product).
template <class L>
inline typename L::V MontgomeryMultiply(typename L::V x, typename L::V y, typename L::V p,
                                        typename L::V negativeInverse) {
    const typename L::V t = L::Multiply(x, y);
    const typename L::V m = L::Multiply(t, negativeInverse);
    return L::ReduceOnce(L::template ShiftRight<32>(L::Add(t, L::Multiply(m, p))), p);
}

// The non-square c to the power (p - 1) / 4, a square root of -1 mod p,
// bit by bit with Montgomery's products (R = 2^32): R mod p and c R mod p
// set up in double precision, where c R < 2^37 is exact.
template <class L>
inline void RootsOfMinusOne(const typename L::V* p, const typename L::D* pDouble,
                            const typename L::V* nonSquare, typename L::V* root) {
    using V = typename L::V;
    using D = typename L::D;
    V negativeInverse[kVectors];
    V one[kVectors];
    V base[kVectors];
    V exponent[kVectors];
    V power[kVectors];
    std::uint64_t anyBits = 0;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        // Newton's step doubles the correct low bits of 1/p; an odd number
        // is its own inverse modulo 8. Only the low 32 bits are multiplied.
        V inverse = p[v];
        for (int step = 0; step < 4; ++step) {
            inverse =
                L::Multiply(inverse, L::Subtract(L::Broadcast(2), L::Multiply(p[v], inverse)));
        }
        negativeInverse[v] = L::Subtract(L::Broadcast(0), inverse);
        const D oneDouble = RemainderOf<L>(L::BroadcastDouble(4294967296.0), pDouble[v]);
        one[v] = L::ToInteger(oneDouble);
        base[v] = L::ToInteger(
            RemainderOf<L>(L::Multiply(L::ToDouble(nonSquare[v]), oneDouble), pDouble[v]));
        exponent[v] = L::template ShiftRight<2>(p[v]);
        power[v] = one[v];
        anyBits |= L::OrOfLanes(exponent[v]);
    }
    // Bits past the largest exponent's multiply by one.
    const int bits = anyBits == 0 ? 0 : 64 - __builtin_clzll(anyBits);
    for (int bit = 0; bit < bits; ++bit) {
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const V factor = L::Select(L::LowBitSet(exponent[v]), one[v], base[v]);
            power[v] = MontgomeryMultiply<L>(power[v], factor, p[v], negativeInverse[v]);
            base[v] = MontgomeryMultiply<L>(base[v], base[v], p[v], negativeInverse[v]);
            exponent[v] = L::template ShiftRight<1>(exponent[v]);
        }
    }
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        root[v] = MontgomeryMultiply<L>(power[v], L::Broadcast(1), p[v], negativeInverse[v]);
    }
}

// Euclid's remainders from p and a root of -1 until one is below the
// square root of p, as in SplitWithRootOfMinusOne, each lane stopping at
// its own step; b² is exact where it is near p. Whether a lane goes on is
// found again from b each time: kept, the masks would be packed into
// memory together.
template <class L>
inline bool RemainderStep(typename L::D p, typename L::D& a, typename L::D& b) {
    const auto going = L::Greater(L::Multiply(b, b), p);
    const typename L::D rest = RemainderOf<L>(a, b);
    a = L::Select(going, a, b);
    b = L::Select(going, b, rest);
    return L::Any(L::Greater(L::Multiply(b, b), p));
}

template <class L>
inline void Remainders(const typename L::D* p, typename L::D* a, typename L::D* b) {
    // Spelled out: GCC does not unroll a loop over the vectors here, and
    // keeps them in memory then.
    static_assert(kVectors == 4);
    bool anyGoing = true;
    while (anyGoing) {
        const bool going0 = RemainderStep<L>(p[0], a[0], b[0]);
        const bool going1 = RemainderStep<L>(p[1], a[1], b[1]);
        const bool going2 = RemainderStep<L>(p[2], a[2], b[2]);
        const bool going3 = RemainderStep<L>(p[3], a[3], b[3]);
        anyGoing = going0 || going1 || going2 || going3;
    }
}

// The splits of `count` primes, a multiple of the chunk; true when some
// non-square was missing (their pairs {0, 0}).
template <class L>
inline bool Split(const std::uint32_t* primes, std::size_t count, SquarePair* splits) {
    using V = typename L::V;
    using D = typename L::D;
    constexpr std::size_t kChunk = kVectors * L::kCount;
    static_assert(split_kernels::kChunk % kChunk == 0);
    bool anyMissing = false;
    for (std::size_t k = 0; k < count; k += kChunk) {
        V p[kVectors];
        D pDouble[kVectors];
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            L::LoadPrimes(primes + k + v * L::kCount, p[v], pDouble[v]);
        }
        V nonSquare[kVectors];
        typename L::M missing[kVectors];
        FindNonSquares<L>(p, nonSquare, missing);
        V root[kVectors];
        RootsOfMinusOne<L>(p, pDouble, nonSquare, root);
        D a[kVectors];
        D b[kVectors];
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            a[v] = pDouble[v];
            b[v] = L::ToDouble(root[v]);
        }
        Remainders<L>(pDouble, a, b);
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            // x = a mod b, y = b; b = 0 where the non-square is missing.
            L::StorePairs(splits + k + v * L::kCount, L::ToInteger(RemainderOf<L>(a[v], b[v])),
                          L::ToInteger(b[v]), missing[v]);
            anyMissing = anyMissing || L::Any(missing[v]);
        }
    }
    return anyMissing;
}

}  // namespace velgor::split_steps

/*
 * Fills in the arithmetic of the shared step templates for one plain value and for two SSE2 lanes,
 * and chooses between these kernels and the AVX ones when the program runs. RunPowers passes its
 * columns unchanged to the kernel of the requested width, whose steps then load, raise and store
 * one chunk at a time. For valid columns the widths give the same results, so a caller may choose
 * among those the processor has.
 */
#include "listing/lane_powers.h"

#include "listing/lane_power_kernels.h"
#include "listing/lane_power_steps.h"
#include "listing/lane_root_steps.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace velgor {

namespace {

// A vector of one value, so a chunk is four entries; conditions are plain bools instead of lane
// masks.
struct PlainLanes {
    using V = std::uint64_t;
    static constexpr std::size_t kCount = 1;
    static V Load(const std::uint64_t* at) { return *at; }
    static void Store(std::uint64_t* at, V v) { *at = v; }
    // The masks matter: Montgomery's m arrives as a full 64-bit product, of which only the low 32
    // bits may count, as in the vector multiplies.
    static V Multiply(V x, V y) { return (x & 0xffffffffu) * (y & 0xffffffffu); }
    static V Add(V x, V y) { return x + y; }
    static V Subtract(V x, V y) { return x - y; }
    static V ShiftRight32(V x) { return x >> 32; }
    static V ShiftRight1(V x) { return x >> 1; }
    static V Select(V exponent, V ifSet, V ifClear) {
        return (exponent & 1) != 0 ? ifSet : ifClear;
    }
    static V ReduceOnce(V u, V p) { return u >= p ? u - p : u; }
    static V Set1(std::uint64_t x) { return x; }
    static V ShiftRightBy(V x, int count) { return x >> count; }
    using M = bool;
    static M Equal(V x, V y) { return x == y; }
    static M Or(M x, M y) { return x || y; }
    static M AndNot(M x, M y) { return x && !y; }
    static M LowBit(V x) { return (x & 1) != 0; }
    static V Choose(M where, V ifSet, V ifClear) { return where ? ifSet : ifClear; }
};

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor.
struct Sse2Lanes {
    using V = __m128i;
    static constexpr std::size_t kCount = 2;
    // The unaligned load lets columns start at any 64-bit entry.
    static V Load(const std::uint64_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void Store(std::uint64_t* at, V v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v);
    }
    static V Multiply(V x, V y) { return _mm_mul_epu32(x, y); }
    static V Add(V x, V y) { return _mm_add_epi64(x, y); }
    static V Subtract(V x, V y) { return _mm_sub_epi64(x, y); }
    static V ShiftRight32(V x) { return _mm_srli_epi64(x, 32); }
    static V ShiftRight1(V x) { return _mm_srli_epi64(x, 1); }
    // SSE2 has no blend, so 0 - (exponent & 1) makes the mask: exponent 5 gives 0 - 1, all ones,
    // and exponent 4 gives 0.
    static V Select(V exponent, V ifSet, V ifClear) {
        const V set =
            _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(exponent, _mm_set1_epi64x(1)));
        return _mm_or_si128(_mm_and_si128(set, ifSet), _mm_andnot_si128(set, ifClear));
    }
    static V ReduceOnce(V u, V p) {
        // u - p, plus p back where that went below 0 (the sign of each
        // 64-bit lane, spread over both of its halves).
        const V less = _mm_sub_epi64(u, p);
        // SSE2 has no arithmetic shift of 64-bit lanes, so the sign of the high half is copied
        // into the low one. For u = 3 and p = 7, less is -4, the mask is all ones, and adding p
        // back gives 3.
        const V below = _mm_shuffle_epi32(_mm_srai_epi32(less, 31), _MM_SHUFFLE(3, 3, 1, 1));
        return _mm_add_epi64(less, _mm_and_si128(below, p));
    }
    static V Set1(std::uint64_t x) { return _mm_set1_epi64x(static_cast<long long>(x)); }
    static V ShiftRightBy(V x, int count) { return _mm_srl_epi64(x, _mm_cvtsi32_si128(count)); }
    // All ones in a lane where it holds.
    using M = __m128i;
    static M Equal(V x, V y) {
        // Equal just where both 32-bit halves are.
        const V halves = _mm_cmpeq_epi32(x, y);
        // The swap sets each half beside its partner: if only the low halves match, ones & zero
        // clears the whole lane.
        return _mm_and_si128(halves, _mm_shuffle_epi32(halves, _MM_SHUFFLE(2, 3, 0, 1)));
    }
    static M Or(M x, M y) { return _mm_or_si128(x, y); }
    // The intrinsic inverts its first operand, so y goes first to give x and not y.
    static M AndNot(M x, M y) { return _mm_andnot_si128(y, x); }
    static M LowBit(V x) {
        return _mm_sub_epi64(_mm_setzero_si128(), _mm_and_si128(x, _mm_set1_epi64x(1)));
    }
    // Merges bit by bit, so each lane of the mask must be all ones or all zeros, as Equal and
    // LowBit make it.
    static V Choose(M where, V ifSet, V ifClear) {
        return _mm_or_si128(_mm_and_si128(where, ifSet), _mm_andnot_si128(where, ifClear));
    }
};
#endif

}  // namespace

namespace lane_kernels {

void RunPlain(ModulusKind kind, const PowerColumns& columns, std::size_t count) {
    lane_steps::Run<PlainLanes>(kind, columns, count);
}

void RootsPlain(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count) {
    lane_steps::RootChunks<PlainLanes>(m, a, columns, count);
}

#if defined(__x86_64__)
void RunSse2(ModulusKind kind, const PowerColumns& columns, std::size_t count) {
    lane_steps::Run<Sse2Lanes>(kind, columns, count);
}

void RootsSse2(std::uint32_t m, std::uint32_t a, const RootColumns& columns, std::size_t count) {
    lane_steps::RootChunks<Sse2Lanes>(m, a, columns, count);
}
#endif

}  // namespace lane_kernels

// Asks the processor once, on the first call, and tries the widest kind first. The test for
// avx512f alone is enough because that is the one extension the AVX-512 kernels are built for.
PowerLanes FastestPowerLanes() {
#if defined(__x86_64__)
    static const PowerLanes fastest = [] {
        if (__builtin_cpu_supports("avx512f")) {
            return PowerLanes::Avx512;
        }
        return __builtin_cpu_supports("avx2") ? PowerLanes::Avx2 : PowerLanes::Sse2;
    }();
    return fastest;
#else
    return PowerLanes::Plain;
#endif
}

// Relies on PowerLanes being declared from narrow to wide, and on a processor with one kind having
// the narrower ones too. With Avx2 as the fastest, the list is Plain, Sse2, Avx2; off x86-64 it is
// Plain alone.
std::vector<PowerLanes> PowerLanesHere() {
    std::vector<PowerLanes> lanes = {PowerLanes::Plain};
    for (const PowerLanes wider : {PowerLanes::Sse2, PowerLanes::Avx2, PowerLanes::Avx512}) {
        if (static_cast<int>(wider) <= static_cast<int>(FastestPowerLanes())) {
            lanes.push_back(wider);
        }
    }
    return lanes;
}

// The kind must match the form of the helper, one and base columns. The processor is not asked
// again here, so lanes must be a kind it runs.
void RunPowers(ModulusKind kind, const PowerColumns& columns, std::size_t count, PowerLanes lanes) {
    switch (lanes) {
#if defined(__x86_64__)
        case PowerLanes::Avx512:
            lane_kernels::RunAvx512(kind, columns, count);
            return;
        case PowerLanes::Avx2:
            lane_kernels::RunAvx2(kind, columns, count);
            return;
        case PowerLanes::Sse2:
            lane_kernels::RunSse2(kind, columns, count);
            return;
#endif
        // Plain comes here, and off x86-64 so does any wider kind, whose kernels are not built
        // there.
        default:
            lane_kernels::RunPlain(kind, columns, count);
            return;
    }
}

}  // namespace velgor

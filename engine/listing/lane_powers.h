#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velgor {

// base^exponent mod p for many odd moduli at once, in vector lanes.
//
// The powers run bit by bit, the same steps for every modulus: power *=
// base where the exponent has the bit (else times one), base *= base.
// Chunks of four vectors run side by side, their values in registers
// throughout, so that independent chains keep the multiplier busy. The
// widest lanes the processor has are chosen when the program runs, so one
// build serves machines with and without AVX2 or AVX-512.

// How the products are reduced, and so what the columns hold.
enum class ModulusKind {
    // Moduli below 2^16; helper = floor(2^32 / p); values and results as
    // they are. x * y < 2^32, and the quotient estimated from the helper is
    // at most one short.
    Small,
    // Moduli below 2^31; helper = -1/p mod 2^32; base, one and the result
    // in Montgomery's form xR mod p with R = 2^32.
    Montgomery,
};

enum class PowerLanes {
    Plain,   // one 64-bit value at a time
    Sse2,    // two 64-bit lanes
    Avx2,    // four
    Avx512,  // eight
};

// Every column must have room for whole chunks of the widest lanes: a
// count rounded up to a multiple of this.
inline constexpr std::size_t kPowerChunkRoom = 32;

// One 64-bit entry per modulus in each column, each value below 2^32.
struct PowerColumns {
    const std::uint64_t* modulus;
    const std::uint64_t* helper;
    const std::uint64_t* one;  // 1, in the form of the kind
    const std::uint64_t* exponent;
    const std::uint64_t* base;  // below the modulus
    std::uint64_t* power;       // written
};

// The widest lanes this processor runs.
PowerLanes FastestPowerLanes();
// Every kind of lanes this processor runs, for tests.
std::vector<PowerLanes> PowerLanesHere();

// The powers of the first `count` entries, a multiple of kPowerChunkRoom.
void RunPowers(ModulusKind kind, const PowerColumns& columns, std::size_t count,
               PowerLanes lanes = FastestPowerLanes());

}  // namespace velgor

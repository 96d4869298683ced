#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "listing/gaussian_ways.h"
#include "listing/lane_powers.h"
#include "listing/lane_roots.h"
#include "listing/modular_arithmetic.h"
#include "listing/prime_splits.h"
#include "listing/two_square_table.h"

namespace velgor {

// The lines of one outer root a of a large n, found by sieving: every
// b² + c² + d² = n - a² with a <= b <= c <= d, in ascending order of b and
// then of c. Work and memory per call follow the square root of n, not n.
class SieveListing {
  public:
    // For every n up to `last`, at most 2147483647; the powers in `lanes`.
    explicit SieveListing(std::int64_t last, PowerLanes lanes = FastestPowerLanes());

    // Calls visit(b, c, d) for every line of n with outer root a, in order.
    template <class Visit>
    void ForEachLine(std::int64_t n, std::int64_t a, Visit&& visit) {
        if (SearchIsCheaper(n, a)) {
            const std::int64_t m = n - a * a;
            for (std::int64_t b = a; 3 * b * b <= m; ++b) {
                TwoSquareTable::ForEachBySearch(
                    m - b * b, b, [&](std::int64_t c, std::int64_t d) { visit(b, c, d); });
            }
            return;
        }
        for (const std::uint32_t i : SieveBlock(n, a)) {
            const std::int64_t b = a + i;
            for (const TwoSquareWay& way : WaysAt(i, b)) {
                visit(b, way.c, way.d);
            }
        }
    }

    // Whether a plain two-pointer search over the (b, c) of this a costs
    // less than the sieve: the sieve pays a square root per prime however
    // few values of b there are, which the short blocks of the largest a
    // do not repay.
    bool SearchIsCheaper(std::int64_t n, std::int64_t a) const;

  private:
    struct SievePrime {
        OddModulus modulus;
        SquarePair split;  // x² + y² for a prime 1 mod 4
    };
    // No t below 2^31 has more than six distinct primes 1 mod 4: the
    // product of the smallest seven, 5 * 13 * ... * 53, is above it.
    static constexpr int kMaxSplitPrimes = 6;
    struct Factor {
        std::uint16_t prime;  // index into primes_
        std::uint8_t exponent;
    };

    // The b - a of the block whose t are sums of two squares, ascending.
    std::span<const std::uint32_t> SieveBlock(std::int64_t n, std::int64_t a);
    void FindSums(std::int64_t count);
    void LayOutRootLanes();
    void AddRootLane(std::optional<std::size_t> primeIndex);
    void FindRoots(std::uint32_t m, std::uint32_t a, std::uint32_t largestPrime);
    void GatherRooted(std::size_t primeCount);
    // For a prime modulo which m has roots.
    void SieveWith(std::size_t primeIndex, std::int64_t count);
    void SplitLeftOverPrimes();
    void WalkPrime3Mod4(const OddModulus& modulus, std::int64_t i, std::int64_t count);
    void WalkPrime1Mod4(const OddModulus& modulus, std::size_t primeIndex, std::int64_t i,
                        std::int64_t count);
    std::span<const TwoSquareWay> WaysAt(std::int64_t i, std::int64_t b);
    std::span<const TwoSquareWay> OnlyWay(std::size_t at, std::int64_t b);

    PowerLanes lanes_;
    std::vector<SievePrime> primes_;  // the odd primes up to the root of last
    // Per prime, the first b - a in the classes of its roots ±r of m, or
    // kNoRoot where m has none, and for the second where r = 0.
    struct Classes {
        std::uint32_t first;
        std::uint32_t second;
    };
    std::vector<Classes> classes_;
    std::vector<std::uint32_t> rooted_;  // the primes with roots, as GatherRooted orders them
    std::size_t rootedCount_ = 0;
    std::vector<std::uint64_t> primeValue_;  // p of each prime, ascending
    // The primes in the order of the lane roots (lane_roots.h): grouped by
    // the power of 2 in p - 1, ascending within a group, each group from
    // a whole chunk on, so that a chunk's lanes mostly take the same
    // rounds and the primes up to a bound are the start of each group.
    struct RootGroup {
        std::size_t begin;
        std::size_t size;
    };
    std::vector<RootGroup> rootGroups_;
    std::vector<std::uint32_t> rootOrder_;  // the index into primes_ of each
    struct RootLanes {
        std::vector<std::uint64_t> modulus, fraction, exponent, unity, twos, first, second;
    };
    RootLanes rootLanes_;
    // Per b of the block, b - a as index: t = n - a² - b² with its factors
    // found so far divided out, whether t is already known to be no sum of
    // two squares, the power of 2 and its primes 1 mod 4. All that a walk
    // reads and writes of one t lies in one 32-byte entry: one cache line.
    struct alignas(32) Entry {
        std::uint32_t cofactor;
        std::uint8_t refused;
        std::uint8_t twos;
        std::uint8_t factorCount;
        std::array<Factor, kMaxSplitPrimes> factors;
    };
    static_assert(sizeof(Entry) == 32);
    std::vector<Entry> block_;
    // The product of the halved powers of primes 3 mod 4, rarely written.
    std::vector<std::uint32_t> realFactor_;
    std::vector<SquarePair> split_;    // of the prime left over, when 1 mod 4
    std::vector<std::uint32_t> sums_;  // the block's b - a whose t are sums
    std::size_t sumCount_ = 0;
    PrimeSplits leftOverSplits_;             // of the primes left over
    std::vector<std::uint32_t> leftOverAt_;  // their b - a
    GaussianWays ways_;
    TwoSquareWay onlyWay_{};
};

}  // namespace velgor

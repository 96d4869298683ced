#include "listing/modular_arithmetic.h"

#include "listing/batch_powers.h"
#include "listing/gaussian_ways.h"
#include "listing/lane_powers.h"
#include "listing/lane_roots.h"
#include "listing/prime_splits.h"
#include "listing/two_square_table.h"
#include "two_squares_of_prime.h"

#include <algorithm>
#include <bit>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace velgor {
namespace {

bool IsPrime(std::uint32_t n) {
    if (n < 2) {
        return false;
    }
    for (std::uint64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

// Small odd moduli, the sieve's largest primes and moduli near 2^31.
const std::vector<std::uint32_t> kModuli = {
    3, 5, 7, 9, 15, 97, 65521, 46337, 46339, 2147483629, 2147483647, 2147483645};

TEST(OddModulus, ReducesAndDividesAsTheRemainderDoes) {
    std::vector<std::uint64_t> values = {
        0, 1, 2, 46337, 2147483646, 4294967295, (std::uint64_t{1} << 62) - 1};
    for (std::uint64_t v = 12345; v < (std::uint64_t{1} << 62); v = v * 7 + 3) {
        values.push_back(v);
    }
    for (std::uint32_t m : kModuli) {
        const OddModulus modulus(m);
        for (std::uint64_t v : values) {
            ASSERT_EQ(modulus.Reduce(v), v % m) << v << " mod " << m;
            if (v <= 0xffffffffu) {
                const auto x = static_cast<std::uint32_t>(v);
                ASSERT_EQ(modulus.Divides(x), x % m == 0) << x << " by " << m;
                if (x % m == 0) {
                    ASSERT_EQ(modulus.DivideExactly(x), x / m);
                }
            }
        }
    }
}

std::string LanesName(PowerLanes lanes) {
    switch (lanes) {
        case PowerLanes::Plain:
            return "plain";
        case PowerLanes::Sse2:
            return "SSE2";
        case PowerLanes::Avx2:
            return "AVX2";
        case PowerLanes::Avx512:
            return "AVX-512";
    }
    return "?";
}

struct PowerCase {
    std::uint32_t modulus, base, exponent;
};

// Powers of the moduli given, from 3 up to just below the kind's limit,
// with bases from 0 to the modulus less one and exponents with no bit,
// the lowest, the 32nd and 64th lane's largest.
std::vector<PowerCase> PowerCases(const std::vector<std::uint32_t>& moduli) {
    std::vector<PowerCase> cases;
    for (std::uint32_t m : moduli) {
        for (std::uint32_t base : {0u, 1u, 2u, m / 2, m - 2, m - 1, 0x9e3779b9u % m}) {
            for (std::uint32_t e : {0u, 1u, 2u, 3u, 1000u, (m - 1) / 4, m - 2, 0xffffffffu}) {
                cases.push_back({m, base, e});
            }
        }
    }
    return cases;
}

TEST(BatchPowers, SameAsOnePowerAtATimeInEveryKindOfLanes) {
    // An odd count, so that the last chunk has spare lanes, and moduli from
    // 3 to just below 2^31 with bases above the modulus.
    std::vector<PowerCase> cases;
    for (std::uint32_t m : kModuli) {
        for (std::uint32_t e : {0u, 1u, 2u, 3u, 1000u, (m - 1) / 4, m - 2}) {
            cases.push_back({m, 0x9e3779b9u % (2 * m) + 1, e});
        }
    }
    for (const PowerCase& c : PowerCases({3, 5, 65521, 2147483629, 2147483647})) {
        cases.push_back(c);
    }
    cases.push_back({2147483647, 2147483646, 536870911});
    if (cases.size() % 2 == 0) {
        cases.push_back({97, 5, 7});
    }
    for (const PowerLanes lanes : PowerLanesHere()) {
        BatchPowers batch(lanes);
        for (int round = 0; round < 2; ++round) {  // Clear() makes it reusable
            batch.Clear();
            for (const PowerCase& c : cases) {
                batch.Add(c.modulus, c.base, c.exponent);
            }
            batch.Run();
            ASSERT_EQ(batch.Size(), cases.size());
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const PowerCase& c = cases[k];
                const OddModulus modulus(c.modulus);
                ASSERT_EQ(batch.Result(k), modulus.Power(c.base % c.modulus, c.exponent))
                    << c.base << "^" << c.exponent << " mod " << c.modulus << " in "
                    << LanesName(lanes);
            }
        }
    }
}

TEST(LanePowers, SmallModuliSameAsOnePowerAtATimeInEveryKindOfLanes) {
    // The sieve's moduli, below 2^16: the smallest, primes near 2^15 and
    // 2^16 and the largest odd one, whose products come closest to 2^32.
    const std::vector<PowerCase> cases =
        PowerCases({3, 5, 7, 97, 32749, 32771, 46337, 46349, 65519, 65521, 65535});
    const std::size_t room =
        (cases.size() + kPowerChunkRoom - 1) / kPowerChunkRoom * kPowerChunkRoom;
    std::vector<std::uint64_t> modulus(room, 3);
    std::vector<std::uint64_t> fraction(room, (std::uint64_t{1} << 32) / 3);
    std::vector<std::uint64_t> one(room, 1);
    std::vector<std::uint64_t> exponent(room, 0);
    std::vector<std::uint64_t> base(room, 0);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        modulus[k] = cases[k].modulus;
        fraction[k] = (std::uint64_t{1} << 32) / cases[k].modulus;
        exponent[k] = cases[k].exponent;
        base[k] = cases[k].base;
    }
    for (const PowerLanes lanes : PowerLanesHere()) {
        std::vector<std::uint64_t> power(room, 0);
        RunPowers(ModulusKind::Small,
                  {modulus.data(), fraction.data(), one.data(), exponent.data(), base.data(),
                   power.data()},
                  room, lanes);
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const PowerCase& c = cases[k];
            ASSERT_EQ(power[k], OddModulus(c.modulus).Power(c.base, c.exponent))
                << c.base << "^" << c.exponent << " mod " << c.modulus << " in "
                << LanesName(lanes);
        }
    }
}

// The columns of the lane roots for these primes, as many entries as
// whole chunks take; the spare ones a modulus 3.
struct RootTable {
    explicit RootTable(const std::vector<std::uint32_t>& primes) {
        const std::size_t room =
            (primes.size() + kPowerChunkRoom - 1) / kPowerChunkRoom * kPowerChunkRoom;
        for (std::size_t k = 0; k < room; ++k) {
            const std::uint32_t p = k < primes.size() ? primes[k] : 3;
            const int s = std::countr_zero(p - 1);
            modulus.push_back(p);
            fraction.push_back((std::uint64_t{1} << 32) / p);
            exponent.push_back(((p - 1) >> s) / 2);
            unity.push_back(TwoPowerRootOfUnity(OddModulus(p)));
            twos.push_back((std::uint64_t{2} << s) - 1);
        }
        first.assign(room, 0);
        second.assign(room, 0);
    }
    void Run(std::uint32_t m, std::uint32_t a, PowerLanes lanes) {
        RunRoots(m, a,
                 {modulus.data(), fraction.data(), exponent.data(), unity.data(), twos.data(),
                  first.data(), second.data()},
                 modulus.size(), lanes);
    }
    std::vector<std::uint64_t> modulus, fraction, exponent, unity, twos, first, second;
};

// The classes (±r - a) mod p of the roots r of m, by trying every residue:
// none for a non-square, one for r = 0.
std::vector<std::uint64_t> ClassesByTrial(std::uint32_t m, std::uint32_t a, std::uint32_t p) {
    std::vector<std::uint64_t> classes;
    for (std::uint64_t r = 0; r < p; ++r) {
        if (r * r % p == m % p) {
            classes.push_back((r + p - a % p) % p);
        }
    }
    std::sort(classes.begin(), classes.end());
    return classes;
}

TEST(LaneRoots, TheClassesOfTheRootsInEveryKindOfLanes) {
    // Primes with every power of 2 in p - 1 from 2^1 to 2^13, side by side
    // so that lanes of fewer rounds sit out the others' (the sieve groups
    // them, with a mixed group last); p - 1 a power of 2; the largest
    // below 2^16. Twice over, so that the last chunk is partly spare.
    std::vector<std::uint32_t> primes = {3,   5,   7,    13,    17,    41,    97,   193,
                                         257, 449, 7681, 12289, 40961, 46337, 65521};
    primes.insert(primes.end(), primes.begin(), primes.end());
    RootTable table(primes);
    // m: 0, squares and non-squares, multiples of several of the primes,
    // near 2^32; a: 0 to beyond every p.
    for (const std::uint32_t m : {0u, 1u, 2u, 3u, 4u, 10u, 131042u, 3u * 5 * 7 * 13 * 17 * 41,
                                  2147483647u, 1000000007u, 4294967294u, 4294967295u}) {
        for (const std::uint32_t a : {0u, 1u, 100u, 65535u, 4000000000u}) {
            table.Run(m, a, PowerLanes::Plain);
            const std::vector<std::uint64_t> plainFirst = table.first;
            const std::vector<std::uint64_t> plainSecond = table.second;
            for (std::size_t k = 0; k < primes.size(); ++k) {
                std::vector<std::uint64_t> found;
                for (const std::uint64_t start : {table.first[k], table.second[k]}) {
                    if (start != kNoLaneRoot) {
                        found.push_back(start);
                    }
                }
                std::sort(found.begin(), found.end());
                ASSERT_EQ(found, ClassesByTrial(m, a, primes[k]))
                    << "m = " << m << ", a = " << a << ", p = " << primes[k];
                ASSERT_TRUE(table.first[k] != kNoLaneRoot || table.second[k] == kNoLaneRoot);
            }
            for (const PowerLanes lanes : PowerLanesHere()) {
                table.Run(m, a, lanes);
                for (std::size_t k = 0; k < primes.size(); ++k) {
                    ASSERT_EQ(table.first[k], plainFirst[k])
                        << "m = " << m << ", a = " << a << ", p = " << primes[k] << " in "
                        << LanesName(lanes);
                    ASSERT_EQ(table.second[k], plainSecond[k])
                        << "m = " << m << ", a = " << a << ", p = " << primes[k] << " in "
                        << LanesName(lanes);
                }
            }
        }
    }
}

TEST(LanePowers, TheWidestLanesAreAmongThoseHere) {
    const std::vector<PowerLanes> here = PowerLanesHere();
    EXPECT_EQ(here.front(), PowerLanes::Plain);
    EXPECT_EQ(here.back(), FastestPowerLanes());
}

TEST(SquareRootModPrime, FindsARootJustForTheSquares) {
    // Every residue of primes of each kind: 3 mod 4, 5 mod 8, 1 mod 8 with
    // 2-power parts up to 2^4.
    for (std::uint32_t p : {3u, 5u, 7u, 13u, 17u, 41u, 97u, 193u, 257u, 337u}) {
        const OddModulus modulus(p);
        const std::uint32_t unity = TwoPowerRootOfUnity(modulus);
        std::vector<bool> square(p, false);
        for (std::uint32_t r = 0; r < p; ++r) {
            square[r * r % p] = true;
        }
        for (std::uint32_t x = 0; x < p; ++x) {
            const auto root = SquareRootModPrime(x, modulus, unity);
            ASSERT_EQ(root.has_value(), square[x]) << x << " mod " << p;
            ASSERT_EQ(JacobiSymbol(x, p), x == 0 ? 0 : (square[x] ? 1 : -1)) << x << " mod " << p;
            if (root) {
                ASSERT_EQ(*root * *root % p, x) << x << " mod " << p;
            }
        }
    }
}

TEST(SquareRootModPrime, LargePrimes) {
    for (std::uint32_t p : {46337u, 65521u, 2147483629u, 2147483647u}) {
        const OddModulus modulus(p);
        const std::uint32_t unity = TwoPowerRootOfUnity(modulus);
        for (std::uint64_t r : {1ull, 2ull, 12345ull, 46336ull, p - 1ull}) {
            const std::uint64_t x = r * r % p;
            const auto root = SquareRootModPrime(static_cast<std::uint32_t>(x), modulus, unity);
            ASSERT_TRUE(root.has_value()) << x << " mod " << p;
            ASSERT_EQ(std::uint64_t{*root} * *root % p, x) << x << " mod " << p;
        }
        const std::uint32_t nonSquare = SmallestNonResidue(p);
        EXPECT_FALSE(SquareRootModPrime(nonSquare, modulus, unity).has_value()) << p;
    }
}

// The primes 1 mod 4 below `below`, and those from just below 2^31 down
// to `downTo`.
std::vector<std::uint32_t> Primes1Mod4(std::uint32_t below, std::uint32_t downTo) {
    std::vector<std::uint32_t> primes;
    for (std::uint32_t p = 5; p < below; p += 4) {
        if (IsPrime(p)) {
            primes.push_back(p);
        }
    }
    for (std::uint32_t p = 2147483645; p > downTo; p -= 4) {
        if (IsPrime(p)) {
            primes.push_back(p);
        }
    }
    return primes;
}

TEST(TwoSquaresOfPrime, EveryPrime1Mod4UpTo100000AndNear2To31) {
    for (std::uint32_t p : Primes1Mod4(100000, 2147480000)) {
        const SquarePair pair = TwoSquaresOfPrime(p);
        ASSERT_LT(pair.x, pair.y) << p;
        ASSERT_EQ(std::uint64_t{pair.x} * pair.x + std::uint64_t{pair.y} * pair.y, p) << p;
    }
}

TEST(SplitWithRootOfMinusOne, EitherRootGivesThePairOfEveryPrime1Mod4) {
    // All primes 1 mod 4 up to 2^17 and those closest below 2^31, where
    // the remainders come nearest the square root's rounding.
    for (std::uint32_t p : Primes1Mod4(1u << 17, 2147470000)) {
        const OddModulus modulus(p);
        const std::uint32_t root = modulus.Power(QuickNonResidue(p), (p - 1) / 4);
        ASSERT_EQ(modulus.Multiply(root, root), p - 1) << p;
        for (std::uint32_t r : {root, p - root}) {
            const SquarePair pair = SplitWithRootOfMinusOne(p, r);
            ASSERT_LT(pair.x, pair.y) << p << " from " << r;
            ASSERT_EQ(std::uint64_t{pair.x} * pair.x + std::uint64_t{pair.y} * pair.y, p)
                << p << " from " << r;
        }
    }
}

// Whether p is a square modulo every odd prime up to 23: the lanes find
// no non-square for such p among their small primes.
bool SquareModSmallPrimes(std::uint32_t p) {
    for (std::uint32_t q : {3u, 5u, 7u, 11u, 13u, 17u, 19u, 23u}) {
        if (q != p && JacobiSymbol(p % q, q) != 1) {
            return false;
        }
    }
    return true;
}

TEST(PrimeSplits, SameAsOnePrimeAtATimeInEveryKindOfLanes) {
    // The primes of the test above, among them some 1 mod 8 that are
    // squares modulo every small prime, in batches of every size class: the
    // whole table (an odd count), one prime, and one past a whole chunk, so
    // that the last chunk has spare lanes.
    const std::vector<std::uint32_t> primes = Primes1Mod4(1u << 17, 2147470000);
    ASSERT_GT(std::count_if(primes.begin(), primes.end(),
                            [](std::uint32_t p) { return p % 8 == 1 && SquareModSmallPrimes(p); }),
              0);
    ASSERT_EQ(primes.size() % 2, 1u);
    std::vector<SquarePair> expected;
    expected.reserve(primes.size());
    for (std::uint32_t p : primes) {
        expected.push_back(TwoSquaresOfPrime(p));
    }
    for (const PowerLanes lanes : PowerLanesHere()) {
        PrimeSplits splits(lanes);
        for (const std::size_t count : {primes.size(), std::size_t{1}, std::size_t{33}}) {
            // Each batch from its end, so that no two hold the same primes.
            const std::size_t first = primes.size() - count;
            std::uint32_t* room = splits.Room(count);
            std::copy(primes.begin() + static_cast<std::ptrdiff_t>(first), primes.end(), room);
            const std::span<const SquarePair> found = splits.Split(count);
            ASSERT_EQ(found.size(), count);
            for (std::size_t k = 0; k < count; ++k) {
                ASSERT_EQ(found[k].x, expected[first + k].x)
                    << primes[first + k] << " in " << LanesName(lanes);
                ASSERT_EQ(found[k].y, expected[first + k].y)
                    << primes[first + k] << " in " << LanesName(lanes);
            }
        }
    }
}

TEST(GaussianWays, OneSideOfAnOddPowerGivesEveryWay) {
    // Every t up to 30000 from its factorisation, with the first prime
    // 1 mod 4 of odd power taken on one side only (MultiplyByPrimeOnce
    // when it is held once, and every third time the general form), against
    // the plain search.
    GaussianWays ways;
    for (std::uint32_t t = 1; t <= 30000; ++t) {
        std::uint32_t rest = t;
        int twos = 0;
        for (; rest % 2 == 0; rest /= 2) {
            ++twos;
        }
        std::int64_t realFactor = 1;
        bool isSum = true;
        std::vector<std::pair<std::uint32_t, int>> splitPrimes;
        for (std::uint32_t p = 3; rest > 1; p += 2) {
            int exponent = 0;
            for (; rest % p == 0; rest /= p) {
                ++exponent;
            }
            if (exponent > 0 && p % 4 == 3) {
                isSum = isSum && exponent % 2 == 0;
                for (int k = 0; k < exponent / 2; ++k) {
                    realFactor *= p;
                }
            } else if (exponent > 0) {
                splitPrimes.emplace_back(p, exponent);
            }
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> expected;
        TwoSquareTable::ForEachBySearch(
            t, 0, [&](std::int64_t c, std::int64_t d) { expected.emplace_back(c, d); });
        if (!isSum) {
            ASSERT_TRUE(expected.empty()) << t;
            continue;
        }
        ways.Start(realFactor, twos);
        bool halved = false;
        for (const auto& [p, exponent] : splitPrimes) {
            const SquarePair split = TwoSquaresOfPrime(p);
            if (!halved && exponent == 1 && t % 3 != 0) {
                ways.MultiplyByPrimeOnce(split);
                halved = true;
            } else if (!halved && exponent % 2 != 0) {
                ways.MultiplyByPrime(split, exponent, (exponent + 1) / 2);
                halved = true;
            } else {
                ways.MultiplyByPrime(split, exponent);
            }
        }
        std::vector<std::pair<std::int64_t, std::int64_t>> found;
        for (const TwoSquareWay& way : ways.Ways(0)) {
            found.emplace_back(way.c, way.d);
        }
        ASSERT_EQ(found, expected) << t;
    }
}

}  // namespace
}  // namespace velgor

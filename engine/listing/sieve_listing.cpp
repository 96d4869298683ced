// Sieving for the lines of one outer root a of a large n.
//
// For fixed a, m = n - a², the lines are the b² + c² + d² = m with
// a <= b <= c <= d, so b runs from a while 3b² <= m, and for each b the
// lines are the ways t = m - b² = c² + d² with c >= b. The values t form a
// quadratic sequence in b, and an odd prime p divides t just when
// b² = m (mod p): when m is a square modulo p, for the b in two residue
// classes ±r mod p, r found once per p by Tonelli-Shanks; otherwise for
// none. Walking each class through the block and dividing p out as often
// as it goes factors every t with about log log n steps per value. Every
// prime up to the square root of the largest t, m - a², is sieved, so what
// is left of a t afterwards is 1 or a single prime: two left-over factors
// would both exceed that root and their product t.
//
// A t is a sum of two squares just when each prime 3 mod 4 divides it an
// even number of times; its odd part is then 1 mod 4, which rejects half of
// them before the sieve. For the rest the ways come from the factorisation
// (GaussianWays). Memory is one entry per b of the block and one per prime
// up to the root of the run's last number: both O(square root of n).
#include "listing/sieve_listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "listing/two_square_table.h"

namespace velgor {

namespace {

std::vector<std::uint32_t> OddPrimesUpTo(std::int64_t limit) {
    std::vector<bool> composite(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1);
    std::vector<std::uint32_t> primes;
    for (std::int64_t p = 3; p <= limit; p += 2) {
        if (composite[static_cast<std::size_t>(p)]) {
            continue;
        }
        primes.push_back(static_cast<std::uint32_t>(p));
        for (std::int64_t k = p * p; k <= limit; k += 2 * p) {
            composite[static_cast<std::size_t>(k)] = true;
        }
    }
    return primes;
}

// Entry::refused values besides 0 (still a candidate)
constexpr std::uint8_t kNoSum = 1;  // not a sum of two squares
constexpr std::uint8_t kZero = 2;   // t = 0, only in n = 0: the way 0² + 0²

// The roots_ entry of a prime modulo which m is no square.
constexpr std::uint32_t kNoRoot = ~std::uint32_t{0};

// x mod p for x < 2^32 and p < 2^16: the quotient estimated with
// floor(2^32 / p) is at most one short, and x * fraction < 2^64.
std::uint32_t RemainderSmall(std::uint64_t x, std::uint32_t p, std::uint32_t fraction) {
    const std::uint64_t quotient = (x * fraction) >> 32;
    const auto rest = static_cast<std::uint32_t>(x - quotient * p);
    return rest >= p ? rest - p : rest;
}

// x * y mod p for x, y < p < 2^16, whose product is below 2^32.
std::uint32_t MultiplySmall(std::uint32_t x, std::uint32_t y, std::uint32_t p,
                            std::uint32_t fraction) {
    return RemainderSmall(std::uint64_t{x} * y, p, fraction);
}

// Each prime 1 mod 4 up to `limit` as x² + y², 0 < x < y: every such prime
// has exactly one, so walking all pairs finds them all at once.
std::vector<SquarePair> SplitsUpTo(std::int64_t limit, const std::vector<std::uint32_t>& primes) {
    std::vector<SquarePair> byValue(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)) + 1);
    for (std::uint32_t x = 1; 2 * std::int64_t{x} * x < limit; ++x) {
        for (std::uint32_t y = x + 1; std::int64_t{x} * x + std::int64_t{y} * y <= limit; ++y) {
            byValue[x * x + y * y] = {x, y};
        }
    }
    std::vector<SquarePair> splits;
    splits.reserve(primes.size());
    for (std::uint32_t p : primes) {
        splits.push_back(p % 4 == 1 ? byValue[p] : SquarePair{0, 0});
    }
    return splits;
}

}  // namespace

SieveListing::SieveListing(std::int64_t last, PowerLanes lanes)
    : lanes_(lanes), leftOverSplits_(lanes) {
    const std::int64_t root = TwoSquareTable::IntegerSqrt(last);
    const std::vector<std::uint32_t> primes = OddPrimesUpTo(root);
    const std::vector<SquarePair> splits = SplitsUpTo(root, primes);
    for (std::size_t j = 0; j < primes.size(); ++j) {
        const std::uint32_t p = primes[j];
        const std::uint32_t q = (p - 1) >> std::countr_zero(p - 1);
        primes_.push_back({OddModulus(p), splits[j]});
        primeValue_.push_back(p);
        primeFraction_.push_back(static_cast<std::uint32_t>((std::uint64_t{1} << 32) / p));
        primeHalfOddPart_.push_back((q - 1) / 2);
    }
    rootOfUnity_.assign(primes_.size(), 0);
    for (std::size_t j = 0; j < primes_.size(); ++j) {
        if (primes_[j].modulus.Value() % 8 == 5) {
            rootOfUnity_[j] = TwoPowerRootOfUnity(primes_[j].modulus);
        }
    }
    roots_.assign(primes_.size(), kNoRoot);
    pending_.resize(primes_.size());
    // One spare: GatherRooted writes an entry past the last it takes.
    rooted_.resize(primes_.size() + 1);
    // Room for a whole last chunk of PowerChunk; the spare entries are a
    // harmless modulus 3.
    const std::size_t room =
        (primes_.size() + kPowerChunkRoom - 1) / kPowerChunkRoom * kPowerChunkRoom;
    primeValue_.resize(room, 3);
    primeFraction_.resize(room, (std::uint64_t{1} << 32) / 3);
    primeHalfOddPart_.resize(room, 0);
    primeOne_.assign(room, 1);
    residue_.resize(room);
    power_.resize(room);
}

bool SieveListing::SearchIsCheaper(std::int64_t n, std::int64_t a) const {
    // Measured on one machine: a sieve prime costs about as much as
    // kStepsPerPrime steps of the search, a value of b about kStepsPerValue.
    constexpr std::int64_t kStepsPerPrime = 60;
    constexpr std::int64_t kStepsPerValue = 60;
    const std::int64_t m = n - a * a;
    const std::int64_t count = TwoSquareTable::IntegerSqrt(m / 3) - a + 1;
    if (count <= 0) {
        return true;
    }
    // c runs from b to the root of (m - b²) / 2: about half of the first
    // b's run on average.
    const std::int64_t steps = count * (TwoSquareTable::IntegerSqrt((m - a * a) / 2) - a + 1) / 2;
    // The primes up to the root of m - a², by the prime number theorem.
    const double root = std::sqrt(static_cast<double>(m - a * a));
    const auto primes = static_cast<std::int64_t>(root / std::max(1.0, std::log(root)));
    return steps < kStepsPerPrime * primes + kStepsPerValue * count;
}

std::span<const std::uint32_t> SieveListing::SieveBlock(std::int64_t n, std::int64_t a) {
    const std::int64_t m = n - a * a;
    if (m < 0) {
        return {};
    }
    const std::int64_t count = TwoSquareTable::IntegerSqrt(m / 3) - a + 1;
    if (count <= 0) {
        return {};
    }
    const auto size = static_cast<std::size_t>(count);
    if (block_.size() < size) {
        block_.resize(size);
        realFactor_.resize(size);
        split_.resize(size);
        sums_.resize(size);
    }
    for (std::size_t i = 0; i < size; ++i) {
        const std::int64_t b = a + static_cast<std::int64_t>(i);
        auto t = static_cast<std::uint32_t>(m - b * b);
        const int twos = t == 0 ? 0 : std::countr_zero(t);
        t >>= twos;
        Entry& entry = block_[i];
        entry.cofactor = t;
        entry.twos = static_cast<std::uint8_t>(twos);
        entry.refused = t == 0 ? kZero : (t % 4 == 3 ? kNoSum : 0);
        entry.factorCount = 0;
        realFactor_[i] = 1;
    }
    const std::int64_t largestT = m - a * a;
    const auto primeCount = static_cast<std::size_t>(
        std::upper_bound(primeValue_.begin(),
                         primeValue_.begin() + static_cast<std::ptrdiff_t>(primes_.size()),
                         static_cast<std::uint64_t>(TwoSquareTable::IntegerSqrt(largestT))) -
        primeValue_.begin());
    FindRoots(static_cast<std::uint32_t>(m), primeCount);
    GatherRooted(primeCount);
    for (std::size_t k = 0; k < rootedCount_; ++k) {
        SieveWith(rooted_[k], count, a);
    }
    FindSums(count);
    SplitLeftOverPrimes();
    return {sums_.data(), sumCount_};
}

// The t not refused whose rest, 1 or a prime, is not 3 mod 4, and t = 0.
// Gathered without a branch: half the t or more fail, at random.
void SieveListing::FindSums(std::int64_t count) {
    sumCount_ = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        // t = 0, marked kZero, has the rest 0.
        const auto sum = static_cast<unsigned>(block_[i].refused != kNoSum) &
                         static_cast<unsigned>(block_[i].cofactor % 4 != 3);
        sums_[sumCount_] = static_cast<std::uint32_t>(i);
        sumCount_ += sum;
    }
}

// The left-over primes 1 mod 4 of the block as x² + y², all at once so
// that the steps of different primes overlap. Gathered without a branch:
// whether a t has one is a coin toss.
void SieveListing::SplitLeftOverPrimes() {
    if (leftOverAt_.size() < sumCount_) {
        leftOverAt_.resize(sumCount_);
    }
    std::uint32_t* primes = leftOverSplits_.Room(sumCount_);
    std::size_t count = 0;
    for (std::size_t k = 0; k < sumCount_; ++k) {
        const std::uint32_t i = sums_[k];
        primes[count] = block_[i].cofactor;
        leftOverAt_[count] = i;
        count += static_cast<unsigned>(block_[i].refused == 0) &
                 static_cast<unsigned>(block_[i].cofactor > 1);
    }
    const std::span<const SquarePair> splits = leftOverSplits_.Split(count);
    for (std::size_t k = 0; k < count; ++k) {
        split_[leftOverAt_[k]] = splits[k];
    }
}

// The square roots of m modulo every sieve prime. The costly first step of
// Tonelli-Shanks, w = m^((q-1)/2), is done bit by bit for chunks of primes
// at once, the same steps for each, so that the multiplications of
// different primes overlap instead of each waiting for the one before.
void SieveListing::FindRoots(std::uint32_t m, std::size_t primeCount) {
    // Whole chunks: the entries past primeCount, and the spare modulus 3,
    // get values below their primes and powers nobody reads.
    const std::size_t chunked =
        (primeCount + kPowerChunkRoom - 1) / kPowerChunkRoom * kPowerChunkRoom;
    for (std::size_t j = 0; j < chunked; ++j) {
        residue_[j] = RemainderSmall(m, static_cast<std::uint32_t>(primeValue_[j]),
                                     static_cast<std::uint32_t>(primeFraction_[j]));
    }
    RunPowers(ModulusKind::Small,
              {primeValue_.data(), primeFraction_.data(), primeOne_.data(),
               primeHalfOddPart_.data(), residue_.data(), power_.data()},
              chunked, lanes_);
    // With w = x^((q-1)/2): r = x w is a root when t = x^q = r w is 1, and
    // when x = 0 (r is 0 then). Otherwise, for a prime 3 mod 4 t is -1 and
    // x no square; for a prime 5 mod 8 r i is the root when t is -1 (i a
    // square root of -1: (r i)² = x t (-1)), else x is no square; for a
    // prime 1 mod 8 the rest of Tonelli-Shanks decides, in a second pass.
    // Whether m is a square is a coin toss per prime, so this pass has no
    // branch on it.
    std::size_t pending = 0;
    for (std::size_t j = 0; j < primeCount; ++j) {
        const auto p = static_cast<std::uint32_t>(primeValue_[j]);
        const auto fraction = static_cast<std::uint32_t>(primeFraction_[j]);
        const auto x = static_cast<std::uint32_t>(residue_[j]);
        const auto w = static_cast<std::uint32_t>(power_[j]);
        const std::uint32_t r = MultiplySmall(x, w, p, fraction);
        const std::uint32_t t = MultiplySmall(r, w, p, fraction);
        const bool found = t == 1 || x == 0;
        const bool turned = t == p - 1 && p % 8 == 5;
        const std::uint32_t turnedRoot = MultiplySmall(r, rootOfUnity_[j], p, fraction);
        roots_[j] = found ? r : (turned ? turnedRoot : kNoRoot);
        pending_[pending] = static_cast<std::uint32_t>(j);
        pending += !found && p % 8 == 1 ? 1 : 0;
    }
    for (std::size_t k = 0; k < pending; ++k) {
        const std::uint32_t j = pending_[k];
        roots_[j] = FinishRoot(j, static_cast<std::uint32_t>(residue_[j]),
                               static_cast<std::uint32_t>(power_[j]))
                        .value_or(kNoRoot);
    }
}

// The primes modulo which m has roots, those 3 mod 4 first. Gathered
// without a branch, as whether m is a square is a coin toss per prime;
// grouped, the walks' kind is predictable. Either order of the walks
// gives the same factors.
void SieveListing::GatherRooted(std::size_t primeCount) {
    rootedCount_ = 0;
    for (const std::uint32_t rest : {3u, 1u}) {
        for (std::size_t j = 0; j < primeCount; ++j) {
            const auto take = static_cast<unsigned>(roots_[j] != kNoRoot) &
                              static_cast<unsigned>(primeValue_[j] % 4 == rest);
            rooted_[rootedCount_] = static_cast<std::uint32_t>(j);
            rootedCount_ += take;
        }
    }
}

// The rest of Tonelli-Shanks for a prime 1 mod 8 and x != 0 mod it, with
// w = x^((q-1)/2).
std::optional<std::uint32_t> SieveListing::FinishRoot(std::size_t primeIndex, std::uint32_t x,
                                                      std::uint32_t power) {
    const auto p = static_cast<std::uint32_t>(primeValue_[primeIndex]);
    const auto fraction = static_cast<std::uint32_t>(primeFraction_[primeIndex]);
    const auto multiply = [p, fraction](std::uint32_t u, std::uint32_t v) {
        return MultiplySmall(u, v, p, fraction);
    };
    std::uint32_t& unity = rootOfUnity_[primeIndex];
    if (unity == 0) {
        unity = TwoPowerRootOfUnity(primes_[primeIndex].modulus);
    }
    return FinishSquareRootModPrime(x, power, p, unity, multiply);
}

void SieveListing::SieveWith(std::size_t primeIndex, std::int64_t count, std::int64_t a) {
    const std::uint32_t root = roots_[primeIndex];
    // A copy the compiler can keep in registers through the walks.
    const OddModulus modulus = primes_[primeIndex].modulus;
    const std::uint32_t p = modulus.Value();
    const std::uint32_t aResidue = modulus.Reduce(static_cast<std::uint64_t>(a));
    // The first b >= a in the class of r is a + ((r - a) mod p).
    const auto walk = [&](std::uint32_t r) {
        const std::uint32_t offset = r >= aResidue ? r - aResidue : r + p - aResidue;
        if (p % 4 == 3) {
            WalkPrime3Mod4(modulus, offset, count);
        } else {
            WalkPrime1Mod4(modulus, primeIndex, offset, count);
        }
    };
    walk(root);
    if (root != 0) {
        walk(p - root);
    }
}

namespace {

// Divides every factor p out of `rest`, which p divides; returns how many.
int DivideOutPowers(const OddModulus& modulus, std::uint32_t& rest) {
    int exponent = 0;
    do {
        rest = modulus.DivideExactly(rest);
        ++exponent;
    } while (modulus.Divides(rest));
    return exponent;
}

}  // namespace

// A prime 3 mod 4 refuses a t with an odd power of it and adds half of an
// even power to the real factor.
void SieveListing::WalkPrime3Mod4(const OddModulus& modulus, std::int64_t i, std::int64_t count) {
    const std::uint32_t p = modulus.Value();
    for (; i < count; i += p) {
        const auto at = static_cast<std::size_t>(i);
        Entry& entry = block_[at];
        if (entry.refused != 0) {
            continue;
        }
        const int exponent = DivideOutPowers(modulus, entry.cofactor);
        if (exponent % 2 != 0) {
            entry.refused = kNoSum;
            continue;
        }
        for (int k = 0; k < exponent / 2; ++k) {
            realFactor_[at] *= p;
        }
    }
}

// A prime 1 mod 4 joins the t's factors.
void SieveListing::WalkPrime1Mod4(const OddModulus& modulus, std::size_t primeIndex, std::int64_t i,
                                  std::int64_t count) {
    const std::uint32_t p = modulus.Value();
    for (; i < count; i += p) {
        Entry& entry = block_[static_cast<std::size_t>(i)];
        if (entry.refused != 0) {
            continue;
        }
        const int exponent = DivideOutPowers(modulus, entry.cofactor);
        entry.factors[entry.factorCount++] =
            Factor{static_cast<std::uint16_t>(primeIndex), static_cast<std::uint8_t>(exponent)};
    }
}

// With no sieve prime 1 mod 4, t = s² 2^e p with p = x² + y² or 1 has one
// way: z = s (1+i)^e (x+yi) and its conjugate, units aside, give the same
// pair, (s x, s y) for even e and (s (y-x), s (x+y)) for odd e; p = 1 is
// x = 0, y = 1. The general products give the same, slower.
std::span<const TwoSquareWay> SieveListing::OnlyWay(std::size_t at, std::int64_t b) {
    const Entry& entry = block_[at];
    const std::int64_t scale = std::int64_t{realFactor_[at]} << (entry.twos / 2);
    const SquarePair split = entry.cofactor > 1 ? split_[at] : SquarePair{0, 1};
    const std::int64_t x = split.x;
    const std::int64_t y = split.y;
    onlyWay_ = entry.twos % 2 == 0 ? TwoSquareWay{scale * x, scale * y}
                                   : TwoSquareWay{scale * (y - x), scale * (x + y)};
    if (onlyWay_.c < b) {
        return {};
    }
    return {&onlyWay_, 1};
}

std::span<const TwoSquareWay> SieveListing::WaysAt(std::int64_t i, std::int64_t b) {
    const auto at = static_cast<std::size_t>(i);
    const Entry& entry = block_[at];
    if (entry.refused == kZero) {
        ways_.Start(0, 0);
        return ways_.Ways(b);
    }
    // What is left is 1 or a prime 1 mod 4: FindSums took no other t.
    const std::uint32_t rest = entry.cofactor;
    if (entry.factorCount == 0) {
        return OnlyWay(at, b);
    }
    ways_.Start(realFactor_[at], entry.twos);
    // One prime of odd power, taken on one side of its conjugates only,
    // halves the products: the prime left over if any, else the first.
    bool halved = rest > 1;
    if (halved) {
        ways_.MultiplyByPrimeOnce(split_[at]);
    }
    for (std::size_t k = 0; k < entry.factorCount; ++k) {
        const Factor& factor = entry.factors[k];
        const int fromS = !halved && factor.exponent % 2 != 0 ? (factor.exponent + 1) / 2 : 0;
        halved = halved || fromS > 0;
        ways_.MultiplyByPrime(primes_[factor.prime].split, factor.exponent, fromS);
    }
    return ways_.Ways(b);
}

}  // namespace velgor

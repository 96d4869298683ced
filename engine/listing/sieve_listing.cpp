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

// The classes_ entry of a prime modulo which m is no square: past the
// end of every block, so a walk from it takes no step.
constexpr auto kNoRoot = static_cast<std::uint32_t>(kNoLaneRoot);
static_assert(kNoRoot > 46341, "blocks are shorter than the root of 2^31");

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
        primes_.push_back({OddModulus(primes[j]), splits[j]});
        primeValue_.push_back(primes[j]);
    }
    classes_.assign(primes_.size(), {kNoRoot, kNoRoot});
    // Two halves, each with a spare: GatherRooted writes an entry past the
    // last it takes.
    rooted_.resize(2 * (primes_.size() + 1));
    LayOutRootLanes();
}

// The groups of the lane roots: s = 1 (the primes 3 mod 4), 2, 3, 4 and
// the rest, rarer by half for each s, whose chunks take the largest s of
// their lanes.
void SieveListing::LayOutRootLanes() {
    constexpr int kLastGroup = 5;
    for (int group = 1; group <= kLastGroup; ++group) {
        const std::size_t begin = rootOrder_.size();
        for (std::size_t j = 0; j < primes_.size(); ++j) {
            const auto p = static_cast<std::uint32_t>(primeValue_[j]);
            if (std::min(std::countr_zero(p - 1), kLastGroup) == group) {
                AddRootLane(j);
            }
        }
        rootGroups_.push_back({begin, rootOrder_.size() - begin});
        // The spare entries up to a whole chunk: a harmless modulus 3.
        while (rootOrder_.size() % kPowerChunkRoom != 0) {
            AddRootLane(std::nullopt);
        }
    }
}

void SieveListing::AddRootLane(std::optional<std::size_t> primeIndex) {
    const OddModulus modulus = primeIndex ? primes_[*primeIndex].modulus : OddModulus(3);
    const std::uint32_t p = modulus.Value();
    const int s = std::countr_zero(p - 1);
    rootOrder_.push_back(static_cast<std::uint32_t>(primeIndex.value_or(0)));
    rootLanes_.modulus.push_back(p);
    rootLanes_.fraction.push_back((std::uint64_t{1} << 32) / p);
    rootLanes_.exponent.push_back(((p - 1) >> s) / 2);
    rootLanes_.unity.push_back(TwoPowerRootOfUnity(modulus));
    rootLanes_.twos.push_back((std::uint64_t{2} << s) - 1);
    rootLanes_.first.push_back(kNoLaneRoot);
    rootLanes_.second.push_back(kNoLaneRoot);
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
        // The whole entry, factors as well: whole lines written, faster
        // than its first fields alone.
        const auto refused = static_cast<std::uint8_t>(t == 0 ? kZero : (t % 4 == 3 ? kNoSum : 0));
        block_[i] = Entry{t, refused, static_cast<std::uint8_t>(twos), 0, {}};
        realFactor_[i] = 1;
    }
    const std::int64_t largestT = m - a * a;
    const auto primeCount = static_cast<std::size_t>(
        std::upper_bound(primeValue_.begin(),
                         primeValue_.begin() + static_cast<std::ptrdiff_t>(primes_.size()),
                         static_cast<std::uint64_t>(TwoSquareTable::IntegerSqrt(largestT))) -
        primeValue_.begin());
    FindRoots(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(a),
              static_cast<std::uint32_t>(TwoSquareTable::IntegerSqrt(largestT)));
    GatherRooted(primeCount);
    for (std::size_t k = 0; k < rootedCount_; ++k) {
        SieveWith(rooted_[k], count);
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

// The square roots of m modulo every sieve prime up to the largest, in
// lanes, and then in the primes' own order.
void SieveListing::FindRoots(std::uint32_t m, std::uint32_t a, std::uint32_t largestPrime) {
    RootLanes& lanes = rootLanes_;
    for (const RootGroup& group : rootGroups_) {
        const auto first = lanes.modulus.begin() + static_cast<std::ptrdiff_t>(group.begin);
        const auto count = static_cast<std::size_t>(
            std::upper_bound(first, first + static_cast<std::ptrdiff_t>(group.size),
                             std::uint64_t{largestPrime}) -
            first);
        const std::size_t at = group.begin;
        RunRoots(m, a,
                 {lanes.modulus.data() + at, lanes.fraction.data() + at, lanes.exponent.data() + at,
                  lanes.unity.data() + at, lanes.twos.data() + at, lanes.first.data() + at,
                  lanes.second.data() + at},
                 (count + kPowerChunkRoom - 1) / kPowerChunkRoom * kPowerChunkRoom, lanes_);
        for (std::size_t k = at; k < at + count; ++k) {
            classes_[rootOrder_[k]] = {static_cast<std::uint32_t>(lanes.first[k]),
                                       static_cast<std::uint32_t>(lanes.second[k])};
        }
    }
}

// The primes modulo which m has roots, those 3 mod 4 first. Gathered
// without a branch, as whether m is a square is a coin toss per prime;
// grouped, the walks' kind is predictable. Either order of the walks
// gives the same factors.
void SieveListing::GatherRooted(std::size_t primeCount) {
    // In one pass: those 1 mod 4 into the second half, then moved up.
    const std::size_t half = primes_.size() + 1;
    std::size_t threes = 0;
    std::size_t ones = 0;
    for (std::size_t j = 0; j < primeCount; ++j) {
        const auto rooted = static_cast<unsigned>(classes_[j].first != kNoRoot);
        const auto three = static_cast<unsigned>(primeValue_[j] % 4 == 3);
        rooted_[threes] = static_cast<std::uint32_t>(j);
        rooted_[half + ones] = static_cast<std::uint32_t>(j);
        threes += rooted & three;
        ones += rooted & (three ^ 1);
    }
    const auto from = rooted_.begin() + static_cast<std::ptrdiff_t>(half);
    std::copy(from, from + static_cast<std::ptrdiff_t>(ones),
              rooted_.begin() + static_cast<std::ptrdiff_t>(threes));
    rootedCount_ = threes + ones;
}

void SieveListing::SieveWith(std::size_t primeIndex, std::int64_t count) {
    const OddModulus& modulus = primes_[primeIndex].modulus;
    const Classes classes = classes_[primeIndex];
    // kNoRoot is past every block.
    if (modulus.Value() % 4 == 3) {
        WalkPrime3Mod4(modulus, classes.first, count);
        WalkPrime3Mod4(modulus, classes.second, count);
    } else {
        WalkPrime1Mod4(modulus, primeIndex, classes.first, count);
        WalkPrime1Mod4(modulus, primeIndex, classes.second, count);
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
//
// Most t the walks meet have p just once, refused already or not, at
// random: those take a path without a branch on either. Their factor is
// taken out, so a refused t has its factors found so far divided out as
// well. A second factor p, and t = 0, which every p divides, take the
// general path.
void SieveListing::WalkPrime3Mod4(const OddModulus& prime, std::int64_t i, std::int64_t count) {
    // A copy that no store to an entry can alias, so it stays in registers.
    const OddModulus modulus = prime;
    const std::uint32_t p = modulus.Value();
    for (; i < count; i += p) {
        const auto at = static_cast<std::size_t>(i);
        Entry& entry = block_[at];
        const std::uint32_t once = modulus.DivideExactly(entry.cofactor);
        if (!modulus.Divides(once)) {
            entry.cofactor = once;
            entry.refused = kNoSum;
            continue;
        }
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

// A prime 1 mod 4 joins the t's factors; p once as in WalkPrime3Mod4. A
// refused t as well takes no more factors than its distinct primes 1 mod
// 4, which fit (kMaxSplitPrimes).
void SieveListing::WalkPrime1Mod4(const OddModulus& prime, std::size_t primeIndex, std::int64_t i,
                                  std::int64_t count) {
    const OddModulus modulus = prime;  // as in WalkPrime3Mod4
    const std::uint32_t p = modulus.Value();
    const auto index = static_cast<std::uint16_t>(primeIndex);
    for (; i < count; i += p) {
        Entry& entry = block_[static_cast<std::size_t>(i)];
        const std::uint32_t once = modulus.DivideExactly(entry.cofactor);
        if (!modulus.Divides(once)) {
            entry.cofactor = once;
            entry.factors[entry.factorCount++] = Factor{index, 1};
            continue;
        }
        if (entry.refused != 0) {
            continue;
        }
        const int exponent = DivideOutPowers(modulus, entry.cofactor);
        entry.factors[entry.factorCount++] = Factor{index, static_cast<std::uint8_t>(exponent)};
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

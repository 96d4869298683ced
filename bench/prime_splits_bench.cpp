// The splits of a block's left-over primes into two squares: the whole
// batch in lanes against the lane powers with Euclid's remainders one
// prime at a time. Rates are primes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "listing/batch_powers.h"
#include "listing/lane_powers.h"
#include "listing/modular_arithmetic.h"
#include "listing/prime_splits.h"

namespace {

bool IsPrime(std::uint32_t n) {
    for (std::uint32_t d = 3; d * d <= n; d += 2) {
        if (n % d == 0) {
            return false;
        }
    }
    return n % 2 != 0;
}

// The first `count` primes 1 mod 4 from `from` up, the size of a block's
// batch for numbers near `from`.
std::vector<std::uint32_t> PrimesFrom(std::uint32_t from, std::size_t count) {
    std::vector<std::uint32_t> primes;
    for (std::uint32_t p = from | 1; primes.size() < count; p += 2) {
        if (p % 4 == 1 && IsPrime(p)) {
            primes.push_back(p);
        }
    }
    return primes;
}

constexpr std::size_t kBatch = 4000;

void BM_PrimeSplits(benchmark::State& state) {
    const std::vector<std::uint32_t> primes =
        PrimesFrom(static_cast<std::uint32_t>(state.range(0)), kBatch);
    velgor::PrimeSplits splits(static_cast<velgor::PowerLanes>(state.range(1)));
    for (auto _ : state) {
        std::uint32_t* room = splits.Room(primes.size());
        std::copy(primes.begin(), primes.end(), room);
        benchmark::DoNotOptimize(splits.Split(primes.size()).data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * primes.size()));
}

// The powers in the widest lanes, the rest one prime at a time.
void BM_SplitOneByOne(benchmark::State& state) {
    const std::vector<std::uint32_t> primes =
        PrimesFrom(static_cast<std::uint32_t>(state.range(0)), kBatch);
    velgor::BatchPowers powers;
    std::vector<velgor::SquarePair> splits(primes.size());
    for (auto _ : state) {
        powers.Clear();
        for (const std::uint32_t p : primes) {
            powers.Add(p, velgor::QuickNonResidue(p), (p - 1) / 4);
        }
        powers.Run();
        for (std::size_t k = 0; k < primes.size(); ++k) {
            splits[k] = velgor::SplitWithRootOfMinusOne(primes[k], powers.Result(k));
        }
        benchmark::DoNotOptimize(splits.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * primes.size()));
}

void Lanes(benchmark::internal::Benchmark* bench) {
    for (const std::int64_t from : {1000000, 999000000, 2140000000}) {
        for (const velgor::PowerLanes lanes : velgor::PowerLanesHere()) {
            bench->Args({from, static_cast<std::int64_t>(lanes)});
        }
    }
}

}  // namespace

BENCHMARK(BM_PrimeSplits)->Apply(Lanes);
BENCHMARK(BM_SplitOneByOne)->Arg(1000000)->Arg(999000000)->Arg(2140000000);

BENCHMARK_MAIN();

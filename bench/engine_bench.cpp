// Side by side: the engine, a three-loop search, the exhaustive four-loop
// search and the bare cost of copying a ready-made report of the same size
// into the same sink. Bytes per second are report bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <climits>
#include <string>

#include "exhaustive_report.h"
#include "listing/prime_factors.h"
#include "outer_root_listings.h"
#include "pump_gap_host.h"
#include "run/report_engine.h"
#include "sink_host.h"
#include "three_loop_report.h"
#include "whole_report.h"

namespace {

using velgor::bench::PumpGapHost;
using velgor::bench::SinkHost;

// Times write(host) filling a fresh sink for the range of the arguments,
// and counts the report's bytes.
template <class Write>
void TimeReport(benchmark::State& state, Write write) {
    const auto start = std::to_string(state.range(0));
    const auto last = std::to_string(state.range(1));
    std::size_t bytes = 0;
    for (auto _ : state) {
        SinkHost host(start, last);
        write(host);
        bytes = host.Bytes();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

void BM_Engine(benchmark::State& state) {
    TimeReport(state, [](SinkHost& host) {
        velgor::ReportEngine engine(host);
        engine.Run();
    });
}

void BM_ThreeLoop(benchmark::State& state) {
    TimeReport(state, [&state](SinkHost& host) {
        velgor::bench::ThreeLoopReport(state.range(0), state.range(1), host);
    });
}

void BM_Exhaustive(benchmark::State& state) {
    TimeReport(state, [&state](SinkHost& host) {
        host.AppendToReport(velgor::reference::ExhaustiveReport(state.range(0), state.range(1)));
    });
}

// The output-bound limit: the same bytes, already made, copied in 64 KB chunks.
void BM_CopyReadyReport(benchmark::State& state) {
    const std::string report =
        velgor::ReportOf(std::to_string(state.range(0)), std::to_string(state.range(1)));
    constexpr std::size_t kChunk = std::size_t{64} * 1024;
    for (auto _ : state) {
        SinkHost host("", "");
        for (std::size_t at = 0; at < report.size(); at += kChunk) {
            host.AppendToReport(std::string_view(report).substr(at, kChunk));
        }
        benchmark::DoNotOptimize(host.Bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(report.size() * state.iterations()));
}

void BM_FactorLine(benchmark::State& state) {
    SinkHost host("", "");
    velgor::ReportBuffer out(host);
    for (auto _ : state) {
        auto cofactor = static_cast<std::int32_t>(state.range(0));
        std::int64_t divisor = 0;
        velgor::AppendFactorText(cofactor, divisor, out);
        out.Flush();
        benchmark::DoNotOptimize(divisor);
    }
}

// One large number through the engine, up to the checkpoint after the
// pump given as the second argument (one pump for the number, then one per
// outer root a from 0): bytes per second and the longest time between two
// pumps, from the run's start to its end.
void BM_EngineLargeNumber(benchmark::State& state) {
    const auto number = std::to_string(state.range(0));
    const auto pumps = static_cast<int>(state.range(1));
    std::size_t bytes = 0;
    double longestGap = 0;
    for (auto _ : state) {
        PumpGapHost host(number, number, pumps);
        velgor::ReportEngine engine(host);
        engine.Run();
        bytes = host.Bytes();
        longestGap = std::max(longestGap, host.LongestGapMs());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
    state.counters["longest_pump_gap_ms"] = longestGap;
}

// The lines of the outer roots a = range(1) .. range(1) + range(2) - 1 of
// n = range(0), found by one of the three searches of outer_root_listings.h.
template <void (*Lines)(std::int64_t, std::int64_t, std::int64_t, velgor::ReportBuffer&)>
void BM_OuterRoots(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        SinkHost host("", "");
        velgor::ReportBuffer out(host);
        Lines(state.range(0), state.range(1), state.range(2), out);
        out.Flush();
        bytes = host.Bytes();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes * state.iterations()));
}

// The whole of 10000001 and 100000001; the first 100 values of a (pumps 2
// to 101) of 999999999 and 2147483647.
void LargeNumbers(benchmark::internal::Benchmark* b) {
    b->Args({10000001, INT_MAX})->Args({100000001, INT_MAX});
    b->Args({999999999, 102})->Args({2147483647, 102})->Args({2147483647, 2});
    b->Unit(benchmark::kMillisecond);
}

// Stretches of outer roots: the first 3 and the last 100 that have lines
// (4a² <= n) of the four large numbers.
void OuterRootStretches(benchmark::internal::Benchmark* b) {
    b->Args({10000001, 0, 3})->Args({10000001, 1482, 100});
    b->Args({100000001, 0, 3})->Args({100000001, 4901, 100});
    b->Args({999999999, 0, 3})->Args({999999999, 15712, 100});
    b->Args({2147483647, 0, 3})->Args({2147483647, 23071, 100});
    b->Unit(benchmark::kMillisecond);
}

// The range through the engine on range(2) worker threads; wall time.
void BM_Workers(benchmark::State& state) {
    TimeReport(state, [&state](SinkHost& host) {
        velgor::ReportEngine(host, {.workers = static_cast<unsigned>(state.range(2))}).Run();
    });
}

void Ranges(benchmark::internal::Benchmark* b) {
    b->Args({100, 105})->Args({1, 2000})->Args({1, 10000})->Args({1000001, 1000001});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Engine)->Apply(Ranges);
BENCHMARK(BM_ThreeLoop)->Apply(Ranges);
BENCHMARK(BM_CopyReadyReport)->Apply(Ranges);
BENCHMARK(BM_Exhaustive)->Args({100, 105})->Args({1, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineLargeNumber)->Apply(LargeNumbers);
// The longest pump gap over every outer root of the two largest: one run
// each, some 15 and 25 seconds.
BENCHMARK(BM_EngineLargeNumber)
    ->Args({999999999, INT_MAX})
    ->Args({2147483647, INT_MAX})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuterRoots<velgor::bench::SieveLines>)->Apply(OuterRootStretches);
BENCHMARK(BM_OuterRoots<velgor::bench::SolverLines>)->Apply(OuterRootStretches);
BENCHMARK(BM_OuterRoots<velgor::bench::ThreeLoopLines>)->Apply(OuterRootStretches);
BENCHMARK(BM_Workers)
    ->Args({10000001, 10000001, 8})
    ->Args({100000001, 100000001, 1})
    ->Args({100000001, 100000001, 8})
    ->Args({999999999, 999999999, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ThreeLoop)->Args({10000001, 10000001})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorLine)->Arg(1000001)->Arg(2147483647)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

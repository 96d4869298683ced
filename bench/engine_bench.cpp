// Side by side: the engine, a three-loop search, the exhaustive four-loop
// search and the bare cost of copying a ready-made report of the same size
// into the same sink. Bytes per second are report bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "exhaustive_report.h"
#include "plain_host.h"
#include "prime_factors.h"
#include "report_engine.h"
#include "sink_host.h"
#include "three_loop_report.h"

namespace {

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

void Ranges(benchmark::internal::Benchmark* b) {
    b->Args({100, 105})->Args({1, 2000})->Args({1, 10000})->Args({1000001, 1000001});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Engine)->Apply(Ranges);
BENCHMARK(BM_ThreeLoop)->Apply(Ranges);
BENCHMARK(BM_CopyReadyReport)->Apply(Ranges);
BENCHMARK(BM_Exhaustive)->Args({100, 105})->Args({1, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorLine)->Arg(1000001)->Arg(2147483647)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

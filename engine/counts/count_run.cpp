// The table of counts for a range, on the threads of a TaskGang.
//
// Small numbers come many to a batch: up to QuarterWaysTable::kMaxLimit,
// when the range is long enough to pay for it, every W(m) up to the last
// number is looked up in a table built once; otherwise each number is sieved
// whole by one thread. A large number is shared out instead: first its
// roots modulo the primes, chunk by chunk, then the spans of its two sums.
// Either way a row depends on its number alone, so the rows are the same
// whatever the threads, and they are written in order after each batch.
#include "counts/count_run.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "counts/quarter_ways_table.h"
#include "counts/task_gang.h"
#include "counts/two_square_sieve.h"
#include "text/report_texts.h"

namespace velgor {

namespace {

// A number whose sums hold more values than this is shared out span by
// span; so is a smaller one of a range too short to keep every thread busy.
constexpr std::int64_t kSharedFrom = 2 * TwoSquareSieve::kSpan;
constexpr std::int64_t kSharedInShortRangesFrom = std::int64_t{1} << 13;
// The least work of a task of a shared number: values of a span, primes
// whose roots are found.
constexpr std::int64_t kLeastSpan = std::int64_t{1} << 12;
constexpr std::size_t kLeastPrimes = std::size_t{1} << 9;
// Tasks per thread for a shared number, so that none waits long for the
// last.
constexpr std::size_t kTasksPerThread = 4;
// Look-ups per task of a table run, so that handing out tasks costs little.
constexpr std::int64_t kLookupsPerTask = std::int64_t{1} << 18;

// "                        1 Quadratzahl:  " -> "1 Quadratzahl"
std::string_view GroupName(std::string_view label) {
    label.remove_prefix(label.find_first_not_of(' '));
    return label.substr(0, label.find(':'));
}

struct SieveState {
    PolynomialRoots roots;
    TwoSquareSieve sieve;
};

// Σ over 1 <= x <= end of W(n - k x²), span after span.
std::uint64_t SieveSum(SieveState& state, int k, std::int64_t end) {
    std::uint64_t sum = 0;
    for (std::int64_t lo = 1; lo <= end; lo += TwoSquareSieve::kSpan) {
        sum += state.sieve.Sum(state.roots, k, lo, std::min(end + 1, lo + TwoSquareSieve::kSpan));
    }
    return sum;
}

GroupCounts SieveCounts(const SievePrimes& primes, SieveState& state, std::int64_t n) {
    if (n < 1) {
        return {};
    }
    state.roots.Prepare(primes, n);
    state.roots.Compute(primes, 0, state.roots.Count());
    state.roots.Finish();
    const QuadraticSums sums{SieveSum(state, 1, SquaresEnd(n)), SieveSum(state, 2, DoublesEnd(n))};
    return CountsFromSums(n, sums);
}

GroupCounts TableCounts(const QuarterWaysTable& table, std::int64_t n) {
    QuadraticSums sums;
    for (std::int64_t x = 1, end = SquaresEnd(n); x <= end; ++x) {
        sums.alongSquares += table[n - x * x];
    }
    for (std::int64_t x = 1, end = DoublesEnd(n); x <= end; ++x) {
        sums.alongDoubles += table[n - 2 * x * x];
    }
    return CountsFromSums(n, sums);
}

std::int64_t ValuesOf(std::int64_t n) {
    return SquaresEnd(n) + DoublesEnd(n);
}

// One span of one of the two sums of a shared number.
struct Span {
    int k;
    std::int64_t lo;
    std::int64_t hi;
};

std::vector<Span> SpansOf(std::int64_t n, std::int64_t length) {
    std::vector<Span> spans;
    for (int k : {1, 2}) {
        const std::int64_t end = k == 1 ? SquaresEnd(n) : DoublesEnd(n);
        for (std::int64_t lo = 1; lo <= end; lo += length) {
            spans.push_back({k, lo, std::min(end + 1, lo + length)});
        }
    }
    return spans;
}

class CountRun {
  public:
    CountRun(CountSink& sink, std::int64_t first, std::int64_t last, const CountOptions& options)
        : sink_(sink),
          first_(first),
          last_(last),
          lineBreak_(options.lineBreak),
          gang_(options.threads >= 2 ? options.threads - 1 : 0),
          states_(gang_.Threads()) {}

    CountOutcome Run() {
        sink_.Write(CountsHeader(lineBreak_));
        sink_.Pump();
        if (sink_.Failed() || first_ > last_) {
            return sink_.Failed() ? CountOutcome::WriteFailed : CountOutcome::Completed;
        }
        return UsesTable() ? RunWithTable() : RunWithSieve();
    }

  private:
    // The table costs about ten steps per entry; sieving a number about a
    // hundred per prime below its root for the roots, which a long range
    // of numbers pays over and over.
    bool UsesTable() const {
        const double count = static_cast<double>(last_ - first_) + 1;
        return last_ <= QuarterWaysTable::kMaxLimit &&
               count * std::sqrt(static_cast<double>(last_)) >= static_cast<double>(last_) / 16;
    }

    CountOutcome RunWithTable() {
        const QuarterWaysTable table(last_);
        const std::int64_t perTask =
            std::max<std::int64_t>(1, kLookupsPerTask / (ValuesOf(last_) + 1));
        return RunBatches(perTask, [&](std::int64_t n, unsigned) { return TableCounts(table, n); });
    }

    // Runs of small numbers in batches, each large one by itself.
    CountOutcome RunWithSieve() {
        primes_.emplace(last_);
        for (std::int64_t n = first_; n <= last_;) {
            const bool shared = IsShared(n);
            const std::int64_t end = shared ? n : std::min(last_, SmallEnd(n));
            const CountOutcome outcome =
                shared ? RunShared(n) : RunBatchesOver(n, end, 1, [&](std::int64_t m, unsigned t) {
                    return SieveCounts(*primes_, State(t), m);
                });
            if (outcome != CountOutcome::Completed) {
                return outcome;
            }
            n = end + 1;
        }
        return CountOutcome::Completed;
    }

    CountOutcome RunShared(std::int64_t n) {
        WriteRow(n, SharedCounts(n));
        return AfterBatch(n + 1).value_or(CountOutcome::Completed);
    }

    // The last number from n on that is sieved whole by one thread.
    std::int64_t SmallEnd(std::int64_t n) const {
        std::int64_t end = n;
        while (end < last_ && !IsShared(end + 1)) {
            ++end;
            if (end - n >= (std::int64_t{1} << 20)) {
                break;
            }
        }
        return end;
    }

    bool IsShared(std::int64_t n) const {
        const bool fewNumbers = last_ - first_ < static_cast<std::int64_t>(gang_.Threads());
        return ValuesOf(n) > kSharedFrom ||
               (gang_.Threads() > 1 && fewNumbers && ValuesOf(n) > kSharedInShortRangesFrom);
    }

    SieveState& State(unsigned thread) {
        if (!states_[thread]) {
            states_[thread] = std::make_unique<SieveState>();
        }
        return *states_[thread];
    }

    template <class Counts>
    CountOutcome RunBatches(std::int64_t perTask, Counts counts) {
        return RunBatchesOver(first_, last_, perTask, counts);
    }

    // The rows of from..to, perTask numbers to a task, a few tasks per
    // thread to a batch.
    template <class Counts>
    CountOutcome RunBatchesOver(std::int64_t from, std::int64_t to, std::int64_t perTask,
                                Counts counts) {
        const std::int64_t perBatch = perTask * 4 * gang_.Threads();
        std::vector<std::string> texts;
        for (std::int64_t start = from; start <= to; start += perBatch) {
            const std::int64_t end = std::min(to, start + perBatch - 1);
            texts.assign(static_cast<std::size_t>((end - start) / perTask + 1), std::string());
            gang_.Run(texts.size(), [&](std::size_t task, unsigned thread) {
                // From the start: a task is done again when a helper runs out of memory.
                texts[task].clear();
                const std::int64_t lo = start + static_cast<std::int64_t>(task) * perTask;
                for (std::int64_t n = lo; n <= std::min(end, lo + perTask - 1); ++n) {
                    AppendCountsRow(texts[task], n, counts(n, thread), lineBreak_);
                }
            });
            for (const std::string& text : texts) {
                sink_.Write(text);
            }
            if (const std::optional<CountOutcome> stop = AfterBatch(end + 1); stop) {
                return *stop;
            }
        }
        return CountOutcome::Completed;
    }

    GroupCounts SharedCounts(std::int64_t n) {
        const std::size_t tasks = kTasksPerThread * gang_.Threads();
        PolynomialRoots& roots = State(0).roots;
        roots.Prepare(*primes_, n);
        const std::size_t perChunk = std::max(kLeastPrimes, roots.Count() / tasks + 1);
        gang_.Run((roots.Count() + perChunk - 1) / perChunk, [&](std::size_t chunk, unsigned) {
            roots.Compute(*primes_, chunk * perChunk,
                          std::min(roots.Count(), (chunk + 1) * perChunk));
        });
        roots.Finish();
        const std::int64_t length = std::clamp(ValuesOf(n) / static_cast<std::int64_t>(tasks) + 1,
                                               kLeastSpan, TwoSquareSieve::kSpan);
        const std::vector<Span> spans = SpansOf(n, length);
        std::vector<std::uint64_t> sums(spans.size());
        std::size_t ownDone = 0;
        gang_.Run(
            spans.size(),
            [&](std::size_t i, unsigned thread) {
                // Each thread's sieve; the roots are the caller's, read by all.
                TwoSquareSieve& sieve = State(thread).sieve;
                sums[i] = sieve.Sum(roots, spans[i].k, spans[i].lo, spans[i].hi);
            },
            [&] {
                ++ownDone;
                sink_.Progress(Done(n, static_cast<double>(ownDone * gang_.Threads()) /
                                           static_cast<double>(spans.size())));
            });
        QuadraticSums total;
        for (std::size_t i = 0; i < spans.size(); ++i) {
            (spans[i].k == 1 ? total.alongSquares : total.alongDoubles) += sums[i];
        }
        return CountsFromSums(n, total);
    }

    void WriteRow(std::int64_t n, const GroupCounts& counts) {
        std::string row;
        AppendCountsRow(row, n, counts, lineBreak_);
        sink_.Write(row);
    }

    // The share of the run done with the numbers before n done and `within`
    // of n itself.
    double Done(std::int64_t n, double within) const {
        const double count = static_cast<double>(last_ - first_) + 1;
        return (static_cast<double>(n - first_) + std::min(within, 1.0)) / count;
    }

    // After the rows up to next - 1: hands them on, and stops the run on a
    // failed write.
    std::optional<CountOutcome> AfterBatch(std::int64_t next) {
        sink_.Pump();
        if (sink_.Failed()) {
            return CountOutcome::WriteFailed;
        }
        sink_.Progress(Done(next, 0));
        return std::nullopt;
    }

    CountSink& sink_;
    std::int64_t first_;
    std::int64_t last_;
    std::string_view lineBreak_;
    TaskGang gang_;
    std::vector<std::unique_ptr<SieveState>> states_;
    std::optional<SievePrimes> primes_;
};

}  // namespace

std::string CountsHeader(std::string_view lineBreak) {
    std::string header = "n";
    for (std::string_view label :
         {texts::kLabel1, texts::kLabel2, texts::kLabel3, texts::kLabel4}) {
        header += '\t';
        header += GroupName(label);
    }
    header += lineBreak;
    return header;
}

void AppendCountsRow(std::string& text, std::int64_t n, const GroupCounts& counts,
                     std::string_view lineBreak) {
    text += std::to_string(n);
    for (std::uint64_t count : {counts.one, counts.two, counts.three, counts.four}) {
        text += '\t';
        text += std::to_string(count);
    }
    text += lineBreak;
}

GroupCounts CountsOf(std::int64_t n) {
    const SievePrimes primes(n);
    SieveState state;
    return SieveCounts(primes, state, n);
}

CountOutcome WriteCounts(CountSink& sink, std::int64_t first, std::int64_t last,
                         const CountOptions& options) {
    try {
        CountRun run(sink, first, last, options);
        return run.Run();
    } catch (const std::bad_alloc&) {
        return CountOutcome::OutOfMemory;
    }
}

}  // namespace velgor

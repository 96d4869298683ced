#include "parallel_report.h"

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "number_text.h"
#include "prime_factors.h"
#include "range_limits.h"
#include "report_texts.h"
#include "square_sum_listing.h"
#include "two_square_table.h"

namespace velgor {

namespace {

// The work of a run in units: spans of outer roots of one number, each
// a from 0 while 4a² <= n (a <= b <= c <= d), with about valuesPerUnit
// values of b in all, so that the handing over costs little beside the
// listing.
class Units {
  public:
    // A value of a costs a square root per sieve prime besides its b.
    static constexpr std::int64_t kValuesPerOuterRoot = 256;

    Units(std::int64_t first, std::int64_t last, std::int64_t valuesPerUnit)
        : n_(first), last_(last), valuesPerUnit_(valuesPerUnit) {
        Measure();
    }

    bool Done() const { return n_ > last_; }
    std::int64_t N() const { return n_; }
    std::int64_t From() const { return from_; }
    std::int64_t To() const { return to_; }
    bool LastOfNumber() const { return to_ == LastOuterRoot(); }

    void Next() {
        if (LastOfNumber()) {
            ++n_;
            from_ = 0;
        } else {
            from_ = to_ + 1;
        }
        Measure();
    }

  private:
    std::int64_t LastOuterRoot() const { return TwoSquareTable::IntegerSqrt(n_ / 4); }

    void Measure() {
        if (Done()) {
            return;
        }
        const std::int64_t lastA = LastOuterRoot();
        std::int64_t values = 0;
        to_ = from_;
        for (; to_ < lastA && values < valuesPerUnit_; ++to_) {
            const std::int64_t m = n_ - to_ * to_;
            values += TwoSquareTable::IntegerSqrt(m / 3) - to_ + 1 + kValuesPerOuterRoot;
        }
    }

    std::int64_t n_;
    std::int64_t from_ = 0;
    std::int64_t to_ = 0;
    std::int64_t last_;
    std::int64_t valuesPerUnit_;
};

struct Slot {
    std::string text;
    std::int32_t lastTermCount = 10;  // as the lines leave it
    bool ready = false;
};

class WorkerRun {
  public:
    WorkerRun(std::int64_t first, std::int64_t last, unsigned workers, std::int64_t valuesPerUnit)
        : last_(last),
          valuesPerUnit_(valuesPerUnit),
          slots_(static_cast<std::size_t>(workers) + 4),
          next_(first, last, valuesPerUnit) {}

    void Work() {
        SquareSumListing listing(SquareSumListing::Method::Sieve, last_);
        StringHost host;
        ReportBuffer out(host);
        for (;;) {
            std::int64_t n = 0;
            std::int64_t from = 0;
            std::int64_t to = 0;
            std::size_t unit = 0;
            {
                std::unique_lock lock(mutex_);
                if (stopped_ || next_.Done()) {
                    return;
                }
                n = next_.N();
                from = next_.From();
                to = next_.To();
                unit = taken_++;
                next_.Next();
                // Memory stays bounded: no unit more than the ring ahead.
                roomFree_.wait(lock, [&] { return stopped_ || unit < written_ + slots_.size(); });
                if (stopped_) {
                    return;
                }
            }
            host.report.clear();
            // For a >= 1 every line has four squares; written as if their
            // group were open, the join fixes the first line's label.
            std::int32_t lastTermCount = from == 0 ? 10 : -4;
            for (std::int64_t a = from; a <= to; ++a) {
                listing.AppendLines(n, a, lastTermCount, out);
            }
            out.Flush();
            {
                const std::lock_guard lock(mutex_);
                // The slot's text, emptied by the join, keeps its room for
                // the next unit: the texts circulate instead of each unit
                // allocating one afresh.
                Slot& slot = slots_[unit % slots_.size()];
                slot.text.swap(host.report);
                slot.lastTermCount = lastTermCount;
                slot.ready = true;
            }
            unitReady_.notify_one();
        }
    }

    // Appends the units in order; runs on the calling thread. False when
    // the host asked for the run to end.
    bool Join(PlainHost& host, std::int64_t first) {
        ReportBuffer out(host);
        std::int32_t lastTermCount = 10;
        for (Units at(first, last_, valuesPerUnit_); !at.Done(); at.Next()) {
            // Where the ordinary run would pump and pass a checkpoint: the
            // host may flush its output there, or ask to stop.
            if (!Pump(host, out)) {
                Stop();
                return false;
            }
            if (at.From() == 0) {
                AppendHead(at.N(), host, out);
                lastTermCount = 10;
            }
            // No worker touches this slot again before written_ passes it.
            Slot& slot = slots_[written_ % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                unitReady_.wait(lock, [&] { return slot.ready; });
            }
            AppendUnit(slot, at.From(), lastTermCount, out);
            if (at.LastOfNumber()) {
                out.Put(texts::kLineBreak);
            }
            {
                const std::lock_guard lock(mutex_);
                slot.text.clear();
                slot.ready = false;
                ++written_;
            }
            roomFree_.notify_all();
        }
        out.Flush();
        return true;
    }

    // Lets the workers go when the joining ends early.
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        roomFree_.notify_all();
    }

  private:
    static bool Pump(PlainHost& host, ReportBuffer& out) {
        out.Flush();
        host.PumpEvents();
        if (FieldValue(host.InterruptionRequest()) != 1) {
            return true;
        }
        host.SetInterruptionRequest("0");
        host.SetIndicatorVisible(false);
        return false;
    }

    static void AppendHead(std::int64_t n, PlainHost& host, ReportBuffer& out) {
        const std::string number = NumberText(n);
        host.SetIndicatorText(std::string(texts::kRunningAt) + number);
        out.Put(number);
        out.Put(texts::kEquals);
        if (n > 1) {
            auto cofactor = static_cast<std::int32_t>(n);
            std::int64_t divisor = 0;
            AppendFactorText(cofactor, divisor, out);
        }
        out.Put(texts::kLineBreak);
        out.Put(texts::kSumOf);
        out.Put(texts::kLineBreak);
    }

    static void AppendUnit(const Slot& slot, std::int64_t from, std::int32_t& lastTermCount,
                           ReportBuffer& out) {
        if (slot.text.empty()) {
            return;
        }
        if (from == 0 || lastTermCount == -4) {
            out.Put(slot.text);
        } else {
            // The first line of four squares in this number opens the group.
            out.Put(texts::kLineBreak);
            out.Put(texts::kLabel4);
            out.Put(std::string_view(slot.text).substr(texts::kFiller.size()));
        }
        lastTermCount = slot.lastTermCount;
    }

    std::int64_t last_;
    std::int64_t valuesPerUnit_;
    std::mutex mutex_;
    std::condition_variable unitReady_;
    std::condition_variable roomFree_;
    std::vector<Slot> slots_;
    Units next_;
    std::size_t taken_ = 0;
    std::size_t written_ = 0;
    bool stopped_ = false;
};

// Whole numbers from `start` to `last` that the sieve lists, or none.
bool WorthWorkers(double start, double last) {
    return start == std::floor(start) && start >= 0 && start <= last &&
           std::floor(last) <= static_cast<double>(kLargestWhole) &&
           std::floor(last) > TwoSquareTable::kMaxLimit;
}

}  // namespace

RunOutcome RunWithWorkers(PlainHost& host, unsigned workers, std::int64_t valuesPerUnit) {
    const double last = FieldValue(host.EndText());
    const double start = FieldValue(host.StartText());
    if (workers < 2 || !WorthWorkers(start, last)) {
        ReportEngine engine(host);
        return engine.Run();
    }
    host.SetIndicatorText(texts::kRunning);
    host.SetIndicatorVisible(true);
    const auto first = static_cast<std::int64_t>(start);
    WorkerRun run(first, static_cast<std::int64_t>(std::floor(last)), workers, valuesPerUnit);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned k = 0; k < workers; ++k) {
        threads.emplace_back([&run] { run.Work(); });
    }
    const bool completed = run.Join(host, first);
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (!completed) {
        return RunOutcome::Interrupted;
    }
    host.SetIndicatorVisible(false);
    return RunOutcome::Completed;
}

}  // namespace velgor

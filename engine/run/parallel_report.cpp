#include "run/parallel_report.h"

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "host/plain_host.h"
#include "listing/listing_line.h"
#include "listing/square_sum_listing.h"
#include "machine/memory_budget.h"
#include "run/number_head.h"
#include "run/run_pace.h"
#include "run/unit_ring.h"
#include "text/number_text.h"
#include "text/report_texts.h"

namespace velgor {

namespace {

// What one worker needs, made before its thread starts, so that a lack of
// memory shows as fewer workers instead of a failed run.
struct Worker {
    Worker(std::int64_t last, std::string_view lineBreak)
        : listing(SquareSumListing::Method::Sieve, last), out{host, lineBreak} {}
    // Touches room for a unit's text at once: fresh pages are slow to come
    // by while the other threads make their tables.
    void PrepareText() {
        host.report.resize(std::size_t{1} << 20);
        host.report.clear();
    }
    SquareSumListing listing;
    StringHost host;
    ReportBuffer out;
    std::vector<std::size_t> lineEnds;
    std::int32_t lastTermCount = kNoLineYet;
};

class WorkerRun {
  public:
    WorkerRun(std::int64_t first, std::int64_t last, unsigned workers, const RunOptions& options)
        : beforeListing_(options.beforeListing),
          lineBreak_(LineBreakOf(options)),
          ring_(first, last, workers, options.valuesPerUnit) {}

    // Makes the worker's tables on its own thread, so that all are made at
    // once, then lists units. A worker whose tables do not fit leaves the
    // work to the others.
    void Work(std::int64_t last) {
        std::unique_ptr<Worker> worker;
        try {
            worker = std::make_unique<Worker>(last, lineBreak_);
        } catch (const std::bad_alloc&) {
            return;
        }
        try {
            while (WorkOnce(*worker)) {
            }
        } catch (const std::bad_alloc&) {
            ring_.FailOutOfMemory();
        }
    }

    // Hands the units on in order; runs on the calling thread, which lists
    // a unit itself with `joiner` when no worker has taken it.
    RunOutcome Join(ReportHost& host, Worker& joiner) {
        joiner_ = &joiner;
        const RunOutcome outcome = host.HandlesEvents() ? JoinExactly(host) : JoinInBatches(host);
        // What came before a checkpoint that stopped the run stays.
        HandOn(host);
        Stop();
        return outcome;
    }

    // Lets the workers go when the joining ends.
    void Stop() { ring_.Stop(); }

  private:
    static constexpr std::size_t kMostUnitsPerBatch = 16;

    // Lists a unit, or the one the join waits for when its worker is late,
    // and hands it over; false when there is nothing left to do.
    bool WorkOnce(Worker& worker) {
        const std::optional<TakenUnit> taken = ring_.TakeForWorker();
        if (!taken) {
            return false;
        }
        if (beforeListing_) {
            beforeListing_(taken->index, taken->again);
        }
        Deposit(*taken, Write(taken->unit, worker), worker);
        return true;
    }

    void Deposit(const TakenUnit& taken, std::size_t headEnd, Worker& worker) {
        // The other listing of a late unit may have come first.
        ring_.Deposit(taken, worker.host.report, worker.lineEnds, headEnd, worker.lastTermCount);
    }

    // Lists the next unit on the joining thread when no worker has taken it
    // yet, as at the start while the workers make their tables.
    void ListHereIfUntaken() {
        if (joiner_ == nullptr) {
            return;
        }
        if (const std::optional<TakenUnit> taken = ring_.TakeIfUntaken()) {
            Deposit(*taken, Write(taken->unit, *joiner_), *joiner_);
        }
    }

    // Writes the unit's text into the worker's host; returns the head's end.
    static std::size_t Write(const Unit& unit, Worker& worker) {
        worker.host.report.clear();
        worker.lineEnds.clear();
        auto written = [&] { return worker.host.report.size() + worker.out.Pending(); };
        if (unit.from == 0) {
            AppendNumberHeadText(static_cast<double>(unit.n), worker.out);
        }
        const std::size_t headEnd = written();
        // For a >= 1 every line has four squares; written as if their group
        // were open, the join opens it where no earlier a has.
        std::int32_t lastTermCount = unit.from == 0 ? kNoLineYet : kFourSquareLine;
        for (std::int64_t a = unit.from; a <= unit.to; ++a) {
            worker.listing.AppendLines(unit.n, a, lastTermCount, worker.out);
            worker.lineEnds.push_back(written());
        }
        if (unit.lastOfNumber) {
            worker.out.Put(worker.out.LineBreak());
        }
        worker.out.Flush();
        worker.lastTermCount = lastTermCount;
        return headEnd;
    }

    // The text of the unit `ahead` places past the next one, once listed;
    // null when the workers have run out of memory.
    const ListedUnit* WaitForListed(std::size_t ahead) {
        if (ahead == 0) {
            ListHereIfUntaken();
        }
        return ring_.WaitForListed(ahead);
    }

    // Adds the lines [begin, end) of a listed unit, opening the group of four
    // squares when a span after the first brings the number's first line.
    void AddLines(const ListedUnit& listed, std::size_t begin, std::size_t end) {
        if (begin == end) {
            return;
        }
        const std::string_view lines = std::string_view(listed.text).substr(begin, end - begin);
        if (listed.unit.from > 0 && !fourOpen_) {
            pieces_.push_back(lineBreak_);
            pieces_.push_back(texts::kLabel4);
            pieces_.push_back(lines.substr(texts::kFiller.size()));
        } else {
            pieces_.push_back(lines);
        }
        if (listed.unit.from > 0) {
            fourOpen_ = true;
        }
    }

    void AddTail(const ListedUnit& listed) {
        if (listed.unit.from == 0) {
            fourOpen_ = listed.lastTermCount == kFourSquareLine;
        }
        const std::size_t linesEnd = listed.lineEnds.back();
        if (linesEnd < listed.text.size()) {
            pieces_.push_back(std::string_view(listed.text).substr(linesEnd));
        }
    }

    void HandOn(ReportHost& host) {
        if (!pieces_.empty()) {
            host.AppendPiecesToReport(pieces_);
            pieces_.clear();
        }
    }

    static void NameNumber(ReportHost& host, std::int64_t n) {
        host.SetIndicatorText(std::string(texts::kRunningAt) + NumberText(n));
    }

    // With the one-thread run's pumps and checkpoints, and every piece handed
    // on before the pump after it.
    RunOutcome JoinExactly(ReportHost& host) {
        auto pump = [&] {
            HandOn(host);
            host.PumpEvents();
        };
        bool numberOpen = false;
        for (;;) {
            // The number's pump and checkpoint come before anything of it.
            if (!numberOpen) {
                pump();
                if (!PassCheckpoint(host)) {
                    return RunOutcome::Interrupted;
                }
            }
            const ListedUnit* listed = WaitForListed(0);
            if (listed == nullptr) {
                return RunOutcome::OutOfMemory;
            }
            const Unit& unit = listed->unit;
            numberOpen = !unit.lastOfNumber;
            if (unit.from == 0) {
                NameNumber(host, unit.n);
                pieces_.push_back(std::string_view(listed->text).substr(0, listed->headEnd));
                pace_.emplace(host, static_cast<double>(unit.n));
            }
            std::size_t begin = listed->headEnd;
            for (std::int64_t a = unit.from; a <= unit.to; ++a) {
                if (pace_->Enter(a, pump) == OuterRootPace::Step::Stop) {
                    return RunOutcome::Interrupted;
                }
                // Every a of a unit has a b iteration, since 4a² <= n.
                const std::size_t end = listed->lineEnds[static_cast<std::size_t>(a - unit.from)];
                AddLines(*listed, begin, end);
                begin = end;
            }
            if (unit.lastOfNumber) {
                // The outer roots past the last that can have lines.
                for (std::int64_t a = unit.to + 1; pace_->Covers(a); ++a) {
                    if (pace_->Enter(a, pump) == OuterRootPace::Step::Stop) {
                        return RunOutcome::Interrupted;
                    }
                }
            }
            AddTail(*listed);
            HandOn(host);
            const bool lastOfRun = unit.lastOfRun;
            ring_.Release(1);
            if (lastOfRun) {
                return RunOutcome::Completed;
            }
        }
    }

    // A pump and a checkpoint per batch: the listed units that are ready, handed on
    // together so that a host can write them in one go.
    RunOutcome JoinInBatches(ReportHost& host) {
        for (;;) {
            host.PumpEvents();
            if (!PassCheckpoint(host)) {
                return RunOutcome::Interrupted;
            }
            std::size_t count = 0;
            bool lastOfRun = false;
            do {
                const ListedUnit* listed = WaitForListed(count);
                if (listed == nullptr) {
                    return RunOutcome::OutOfMemory;
                }
                if (listed->unit.from == 0) {
                    NameNumber(host, listed->unit.n);
                }
                AddLines(*listed, 0, listed->lineEnds.back());
                AddTail(*listed);
                ++count;
                lastOfRun = listed->unit.lastOfRun;
            } while (!lastOfRun && count < kMostUnitsPerBatch && ring_.IsListed(count));
            HandOn(host);
            ring_.Release(count);
            if (lastOfRun) {
                return RunOutcome::Completed;
            }
        }
    }

    std::function<void(std::size_t, bool)> beforeListing_;
    std::string_view lineBreak_;
    UnitRing ring_;
    Worker* joiner_ = nullptr;
    // The join's own state.
    std::vector<std::string_view> pieces_;
    std::optional<OuterRootPace> pace_;
    bool fourOpen_ = false;  // whether the number's group of four squares is open
};

}  // namespace

std::optional<RunOutcome> ListWithWorkers(ReportHost& host, std::int64_t first, std::int64_t last,
                                          const RunOptions& options) {
    const unsigned wanted = WorkersWithinAddressSpace(options.workers, last);
    if (wanted < 2) {
        return std::nullopt;  // one worker beside the join gains nothing
    }
    // Made before the workers start, so that its making is not slowed by
    // theirs: the run's first pumps wait for it, as for the one-thread run's.
    Worker joiner(last, LineBreakOf(options));
    joiner.PrepareText();
    WorkerRun run(first, last, wanted, options);
    // The workers are started from a thread of their own: starting a thread
    // waits for the address space's lock, which the ones already started
    // hold while they make their tables, and the join's first pumps should
    // not wait for that.
    std::vector<std::thread> threads;
    std::thread starter;
    try {
        starter = std::thread([&] {
            try {
                threads.reserve(wanted);
                while (threads.size() < wanted) {
                    threads.emplace_back([&run, last] { run.Work(last); });
                }
            } catch (const std::exception&) {
                // No more threads to be had: the ones running and the
                // joining thread do the work.
            }
        });
    } catch (const std::system_error&) {
        // Not even one: the joining thread does it all.
    }
    auto joinAll = [&] {
        if (starter.joinable()) {
            starter.join();
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    };
    RunOutcome outcome = RunOutcome::Completed;
    try {
        outcome = run.Join(host, joiner);
    } catch (...) {
        run.Stop();  // a host that throws ends the run; the threads end first
        joinAll();
        throw;
    }
    joinAll();
    return outcome;
}

}  // namespace velgor

#include "run/parallel_report.h"

#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "listing/listing_line.h"
#include "listing/square_sum_listing.h"
#include "machine/memory_budget.h"
#include "run/number_head.h"
#include "run/number_schedule.h"
#include "run/unit_ring.h"
#include "text/report_buffer.h"

namespace velgor {

namespace {

// What one worker needs, made before its thread starts, so that a lack of
// memory shows as fewer workers instead of a failed run.
struct Worker {
    Worker(std::int64_t last, std::string_view lineBreak)
        : listing(SquareSumListing::Method::Sieve, last), out(lineBreak) {}
    // Touches room for a unit's text at once: fresh pages are slow to come
    // by while the other threads make their tables.
    void PrepareText() {
        constexpr std::size_t kRoom = std::size_t{1} << 20;
        out.Reserve(kRoom);
        std::memset(out.Cursor(), 0, kRoom);
    }
    SquareSumListing listing;
    ReportBuffer out;  // the text of the unit being listed
    std::size_t headEnd = 0;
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
        if (ring_.Stopped()) {
            return;
        }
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
    // a unit itself with `joiner` when no worker has taken it. The workers
    // are let go however the joining ends.
    RunOutcome Join(ReportHost& host, Worker& joiner) {
        joiner_ = &joiner;
        try {
            const RunOutcome outcome =
                host.HandlesEvents() ? JoinExactly(host) : JoinInBatches(host);
            // What came before a checkpoint that stopped the run stays.
            HandOn(host);
            Stop();
            return outcome;
        } catch (...) {
            Stop();  // a host that throws ends the run
            throw;
        }
    }

    // Lets the workers go: what they list from now on is dropped.
    void Stop() {
        joiner_ = nullptr;
        ring_.Stop();
    }

    bool Stopped() const { return ring_.Stopped(); }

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
        ListAndDeposit(*taken, worker);
        return true;
    }

    void ListAndDeposit(const TakenUnit& taken, Worker& worker) {
        // The other listing of a late unit may have come first.
        if (Write(taken.unit, worker)) {
            ring_.Deposit(taken, worker.out, worker.lineEnds, worker.headEnd, worker.lastTermCount);
        }
    }

    // Lists the next unit on the joining thread when no worker has taken it
    // yet, as at the start while the workers make their tables.
    void ListHereIfUntaken() {
        if (joiner_ == nullptr) {
            return;
        }
        if (const std::optional<TakenUnit> taken = ring_.TakeIfUntaken()) {
            ListAndDeposit(*taken, *joiner_);
        }
    }

    // Writes the unit's text into the worker's buffer; false when the run
    // stopped first: the unit is left unfinished, its text is past the stop.
    bool Write(const Unit& unit, Worker& worker) {
        worker.out.Clear();
        worker.lineEnds.clear();
        if (unit.from == 0) {
            AppendNumberHead(static_cast<double>(unit.n), worker.out);
        }
        worker.headEnd = worker.out.Pending();
        // For a >= 1 every line has four squares; written as if their group
        // were open, the join opens it where no earlier a has.
        std::int32_t lastTermCount = unit.from == 0 ? kNoLineYet : kFourSquareLine;
        for (std::int64_t a = unit.from; a <= unit.to; ++a) {
            if (ring_.Stopped()) {
                return false;
            }
            worker.listing.AppendLines(unit.n, a, lastTermCount, worker.out);
            worker.lineEnds.push_back(worker.out.Pending());
        }
        if (unit.lastOfNumber) {
            AppendNumberEnd(worker.out);
        }
        worker.lastTermCount = lastTermCount;
        return true;
    }

    // The text of the unit `ahead` places past the next one, once listed;
    // null when the workers have run out of memory.
    const ListedUnit* WaitForListed(std::size_t ahead) {
        if (ahead == 0) {
            ListHereIfUntaken();
        }
        return ring_.WaitForListed(ahead);
    }

    // The number's head, when the unit starts the number.
    void AddHead(const ListedUnit& listed, NumberSchedule& schedule) {
        if (listed.unit.from == 0) {
            schedule.Name(static_cast<double>(listed.unit.n));
            pieces_.push_back(listed.text.Text().substr(0, listed.headEnd));
        }
    }

    // Adds the lines [begin, end) of a listed unit, opening the group of four
    // squares when a span after the first brings the number's first line.
    void AddLines(const ListedUnit& listed, std::size_t begin, std::size_t end) {
        if (begin == end) {
            return;
        }
        const std::string_view lines = listed.text.Text().substr(begin, end - begin);
        if (listed.unit.from > 0 && !fourOpen_) {
            AppendOpeningFourSquares(lines, lineBreak_, pieces_);
        } else {
            pieces_.push_back(lines);
        }
        if (listed.unit.from > 0) {
            fourOpen_ = true;
        }
    }

    // The lines of each outer root of the unit, each after its pump and
    // checkpoints; false when one of those ends the run.
    bool AddEachRoot(const ListedUnit& listed, NumberSchedule& schedule) {
        const Unit& unit = listed.unit;
        std::size_t begin = listed.headEnd;
        for (std::int64_t a = unit.from; a <= unit.to; ++a) {
            if (schedule.Enter(a) == NumberSchedule::Step::Stop) {
                return false;
            }
            // Every a of a unit has a b iteration, since 4a² <= n.
            const std::size_t end = listed.lineEnds[static_cast<std::size_t>(a - unit.from)];
            AddLines(listed, begin, end);
            begin = end;
        }
        // The outer roots past the last that can have lines.
        return !unit.lastOfNumber || schedule.PassRootsFrom(unit.to + 1);
    }

    // The number's closing line break, when the unit ends the number.
    void AddTail(const ListedUnit& listed) {
        if (listed.unit.from == 0) {
            fourOpen_ = listed.lastTermCount == kFourSquareLine;
        }
        const std::string_view text = listed.text.Text();
        const std::size_t linesEnd = listed.lineEnds.back();
        if (linesEnd < text.size()) {
            pieces_.push_back(text.substr(linesEnd));
        }
    }

    void HandOn(ReportHost& host) {
        if (!pieces_.empty()) {
            host.AppendPiecesToReport(pieces_);
            pieces_.clear();
        }
    }

    // With the one-thread run's pumps and checkpoints, and every piece handed
    // on before the pump after it.
    RunOutcome JoinExactly(ReportHost& host) {
        NumberSchedule schedule(host, [&] { HandOn(host); });
        bool numberOpen = false;
        for (;;) {
            // The number's pump and checkpoint come before anything of it.
            if (!numberOpen && !schedule.Begin()) {
                return RunOutcome::Interrupted;
            }
            const ListedUnit* listed = WaitForListed(0);
            if (listed == nullptr) {
                return RunOutcome::OutOfMemory;
            }
            numberOpen = !listed->unit.lastOfNumber;
            AddHead(*listed, schedule);
            if (!AddEachRoot(*listed, schedule)) {
                return RunOutcome::Interrupted;
            }
            AddTail(*listed);
            HandOn(host);
            const bool lastOfRun = listed->unit.lastOfRun;
            ring_.Release(1);
            if (lastOfRun) {
                return RunOutcome::Completed;
            }
        }
    }

    // A pump and a checkpoint per batch: the listed units that are ready, handed on
    // together so that a host can write them in one go.
    RunOutcome JoinInBatches(ReportHost& host) {
        NumberSchedule schedule(host, [] {});
        for (;;) {
            if (!schedule.Begin()) {
                return RunOutcome::Interrupted;
            }
            std::size_t count = 0;
            bool lastOfRun = false;
            do {
                const ListedUnit* listed = WaitForListed(count);
                if (listed == nullptr) {
                    return RunOutcome::OutOfMemory;
                }
                AddHead(*listed, schedule);
                AddLines(*listed, listed->headEnd, listed->lineEnds.back());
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
    bool fourOpen_ = false;  // whether the number's group of four squares is open
};

}  // namespace

// The workers of one run, their threads, and the joining thread's own
// worker.
class ParallelReport::Crew {
  public:
    // The joining thread's worker is made first, so that its making is not
    // slowed by theirs: the run's first pumps wait for it, as for the
    // one-thread run's.
    Crew(std::int64_t first, std::int64_t last, unsigned workers, const RunOptions& options)
        : joiner_(last, LineBreakOf(options)), run_(first, last, workers, options) {
        joiner_.PrepareText();
    }

    ~Crew() {
        run_.Stop();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // On a thread of its own: starts the workers, then waits for the join
    // to end. Starting a thread waits for the address space's lock, which
    // the workers already started hold while they make their tables, and
    // the join's first pumps should not wait for that.
    void Keep(std::int64_t last, unsigned workers) {
        try {
            threads_.reserve(workers);
            while (threads_.size() < workers && !run_.Stopped()) {
                threads_.emplace_back([this, last] { run_.Work(last); });
            }
        } catch (const std::exception&) {
            // No more threads to be had: the ones running and the joining
            // thread do the work.
        }
        std::unique_lock lock(mutex_);
        joinEnded_.wait(lock, [&] { return joined_; });
    }

    // On the calling thread; the keeper may free the crew once it returns.
    RunOutcome Join(ReportHost& host) {
        const EndOfJoin end(*this);
        return run_.Join(host, joiner_);
    }

  private:
    // Tells the keeper, however the join ends.
    class EndOfJoin {
      public:
        explicit EndOfJoin(Crew& crew) : crew_(crew) {}
        ~EndOfJoin() {
            // Notified under the lock: the keeper may free the crew as soon
            // as it has it.
            const std::lock_guard lock(crew_.mutex_);
            crew_.joined_ = true;
            crew_.joinEnded_.notify_one();
        }
        EndOfJoin(const EndOfJoin&) = delete;
        EndOfJoin& operator=(const EndOfJoin&) = delete;

      private:
        Crew& crew_;
    };

    Worker joiner_;
    WorkerRun run_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable joinEnded_;
    bool joined_ = false;
};

ParallelReport::ParallelReport() = default;

ParallelReport::~ParallelReport() {
    Reap();
}

std::optional<RunOutcome> ParallelReport::List(ReportHost& host, std::int64_t first,
                                               std::int64_t last, const RunOptions& options) {
    Reap();
    const unsigned wanted = WorkersWithinAddressSpace(options.workers, last);
    if (wanted < 2) {
        return std::nullopt;  // one worker beside the join gains nothing
    }
    auto crew = std::make_unique<Crew>(first, last, wanted, options);
    Crew& running = *crew;
    try {
        // The keeper starts the workers, and after the join waits for them
        // and frees the run's memory, which takes milliseconds: after a stop
        // the caller returns at once, while the workers still listing end at
        // their next outer root.
        keeper_ = std::thread([&running, last, wanted] {
            const std::unique_ptr<Crew> kept(&running);
            kept->Keep(last, wanted);
        });
        static_cast<void>(crew.release());  // the keeper's now
    } catch (const std::system_error&) {
        // Not even one thread: the joining thread does it all.
    }
    const RunOutcome outcome = running.Join(host);
    // A run that ends otherwise leaves no thread behind.
    if (outcome != RunOutcome::Interrupted) {
        Reap();
    }
    return outcome;
}

void ParallelReport::Reap() {
    if (keeper_.joinable()) {
        keeper_.join();
    }
}

}  // namespace velgor

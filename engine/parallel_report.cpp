#include "parallel_report.h"

#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "listing_line.h"
#include "memory_budget.h"
#include "number_head.h"
#include "number_text.h"
#include "plain_host.h"
#include "report_texts.h"
#include "run_pace.h"
#include "square_sum_listing.h"
#include "two_square_table.h"

namespace velgor {

namespace {

// One span of outer roots of one number.
struct Unit {
    std::int64_t n = 0;
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool lastOfNumber = false;
    bool lastOfRun = false;
};

// The work of a run cut into units: spans of outer roots of one number,
// each a from 0 while 4a² <= n (a <= b <= c <= d), of about a given number
// of values of b.
class Units {
  public:
    // A value of a costs a square root per sieve prime besides its b.
    static constexpr std::int64_t kValuesPerOuterRoot = 256;

    Units(std::int64_t first, std::int64_t last) : n_(first), last_(last) {}

    bool Done() const { return n_ > last_; }

    Unit Take(std::int64_t values) {
        Unit unit{n_, from_, from_};
        const std::int64_t lastA = TwoSquareTable::IntegerSqrt(n_ / 4);
        std::int64_t counted = 0;
        for (; unit.to < lastA && counted < values; ++unit.to) {
            const std::int64_t m = n_ - unit.to * unit.to;
            counted += TwoSquareTable::IntegerSqrt(m / 3) - unit.to + 1 + kValuesPerOuterRoot;
        }
        unit.lastOfNumber = unit.to == lastA;
        unit.lastOfRun = unit.lastOfNumber && n_ == last_;
        if (unit.lastOfNumber) {
            ++n_;
            from_ = 0;
        } else {
            from_ = unit.to + 1;
        }
        return unit;
    }

  private:
    std::int64_t n_;
    std::int64_t from_ = 0;
    std::int64_t last_;
};

// A unit's text as a worker made it: the number's head first when the
// unit starts the number, then the lines of each a, then the closing line
// break when it ends the number.
struct Slot {
    Unit unit;
    std::string text;
    std::size_t headEnd = 0;
    std::vector<std::size_t> lineEnds;        // where the lines of each a end
    std::int32_t lastTermCount = kNoLineYet;  // as the lines leave it
    bool ready = false;
};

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
        : valuesPerUnit_(options.valuesPerUnit),
          beforeListing_(options.beforeListing),
          lineBreak_(LineBreakOf(options)),
          slots_(SlotsFor(workers)),
          next_(first, last) {}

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
            // The unit this worker took can never be handed on.
            {
                const std::lock_guard lock(mutex_);
                outOfMemory_ = true;
                stopped_ = true;
            }
            unitReady_.notify_all();
            roomFree_.notify_all();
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
    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        roomFree_.notify_all();
    }

  private:
    static constexpr std::size_t kMostSlotsPerBatch = 16;

    // Units take unequal times, and the join hands them on in order: with
    // room for about one finished unit per worker, a slow unit or a slow
    // write holds no one up for long. With only a few (workers + 4), the
    // workers stood idle behind a full ring: 999999999 on 15 processors took
    // 1.3 times as long into a file in memory, 1.1 times into /dev/null.
    static std::size_t SlotsFor(unsigned workers) { return 2 * std::size_t{workers} + 4; }

    // Takes a unit, or the one the join waits for when its worker is late,
    // lists it and hands it over; false when there is nothing left to do.
    bool WorkOnce(Worker& worker) {
        Unit unit;
        std::size_t index = 0;
        std::size_t retakenIndex = std::numeric_limits<std::size_t>::max();
        {
            std::unique_lock lock(mutex_);
            roomFree_.wait(lock, [&] { return stopped_ || HasRoom() || LateUnitWanted(); });
            if (stopped_) {
                return false;
            }
            if (LateUnitWanted()) {
                // Listed twice, the first text to arrive is taken: a worker
                // that has lost its processor holds up no one for long.
                index = written_;
                unit = inFlight_.at(index);
                retaken_ = index;
                retakenIndex = index;
            } else {
                unit = next_.Take(valuesPerUnit_);
                index = taken_++;
                inFlight_.emplace(index, unit);
            }
        }
        if (beforeListing_) {
            beforeListing_(index, index == retakenIndex);
        }
        const std::size_t headEnd = Write(unit, worker);
        {
            const std::lock_guard lock(mutex_);
            if (!Deposit(index, unit, headEnd, worker)) {
                return true;  // the other listing of a late unit came first
            }
        }
        unitReady_.notify_one();
        return true;
    }

    // Puts a listed unit into its slot unless it is there already; under
    // the lock.
    bool Deposit(std::size_t index, const Unit& unit, std::size_t headEnd, Worker& worker) {
        Slot& slot = slots_[index % slots_.size()];
        if (index < written_ || slot.ready) {
            return false;
        }
        inFlight_.erase(index);
        // The slot's text, emptied by the join, keeps its room for the next
        // unit: the texts circulate instead of being made afresh.
        slot.unit = unit;
        slot.text.swap(worker.host.report);
        slot.lineEnds.swap(worker.lineEnds);
        slot.headEnd = headEnd;
        slot.lastTermCount = worker.lastTermCount;
        slot.ready = true;
        return true;
    }

    // Lists the next unit on the joining thread when no worker has taken it
    // yet, as at the start while the workers make their tables; under the
    // lock, which it leaves while listing.
    void ListHereIfUntaken(std::unique_lock<std::mutex>& lock) {
        if (joiner_ == nullptr || taken_ != written_ || !HasRoom()) {
            return;
        }
        const Unit unit = next_.Take(valuesPerUnit_);
        const std::size_t index = taken_++;
        lock.unlock();
        const std::size_t headEnd = Write(unit, *joiner_);
        lock.lock();
        Deposit(index, unit, headEnd, *joiner_);
    }

    // Whether a new unit may be taken: memory stays bounded, no unit more
    // than the ring ahead of the join.
    bool HasRoom() const { return !next_.Done() && taken_ < written_ + slots_.size(); }

    // Whether the join waits for a unit that a worker has taken and not yet
    // handed over, while the others have nothing to take.
    bool LateUnitWanted() const {
        return joinWaiting_ && !HasRoom() && retaken_ != written_ && inFlight_.contains(written_);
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

    // Waits for the slot of the unit `ahead` places past the next one to be
    // handed on; null when the workers have run out of memory. No worker
    // touches a ready slot again before it is released.
    Slot* WaitForSlot(std::size_t ahead) {
        std::unique_lock lock(mutex_);
        Slot& slot = slots_[(written_ + ahead) % slots_.size()];
        if (!slot.ready && ahead == 0) {
            ListHereIfUntaken(lock);
        }
        if (!slot.ready && ahead == 0) {
            joinWaiting_ = true;
            roomFree_.notify_one();  // an idle worker may list it too
        }
        unitReady_.wait(lock, [&] { return slot.ready || outOfMemory_; });
        joinWaiting_ = false;
        return slot.ready ? &slot : nullptr;
    }

    bool SlotIsReady(std::size_t ahead) {
        const std::lock_guard lock(mutex_);
        return ahead < slots_.size() && slots_[(written_ + ahead) % slots_.size()].ready;
    }

    // Frees the next `count` slots for the workers.
    void Release(std::size_t count) {
        {
            const std::lock_guard lock(mutex_);
            for (std::size_t k = 0; k < count; ++k) {
                Slot& slot = slots_[written_ % slots_.size()];
                slot.text.clear();
                slot.ready = false;
                ++written_;
            }
        }
        // One worker a slot: waking them all would have them queue for the
        // lock only to sleep again.
        for (std::size_t k = 0; k < count; ++k) {
            roomFree_.notify_one();
        }
    }

    // Adds the lines [begin, end) of a slot, opening the group of four
    // squares when a span after the first brings the number's first line.
    void AddLines(const Slot& slot, std::size_t begin, std::size_t end) {
        if (begin == end) {
            return;
        }
        const std::string_view lines = std::string_view(slot.text).substr(begin, end - begin);
        if (slot.unit.from > 0 && !fourOpen_) {
            pieces_.push_back(lineBreak_);
            pieces_.push_back(texts::kLabel4);
            pieces_.push_back(lines.substr(texts::kFiller.size()));
        } else {
            pieces_.push_back(lines);
        }
        if (slot.unit.from > 0) {
            fourOpen_ = true;
        }
    }

    void AddTail(const Slot& slot) {
        if (slot.unit.from == 0) {
            fourOpen_ = slot.lastTermCount == kFourSquareLine;
        }
        const std::size_t linesEnd = slot.lineEnds.back();
        if (linesEnd < slot.text.size()) {
            pieces_.push_back(std::string_view(slot.text).substr(linesEnd));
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
            Slot* slot = WaitForSlot(0);
            if (slot == nullptr) {
                return RunOutcome::OutOfMemory;
            }
            const Unit& unit = slot->unit;
            numberOpen = !unit.lastOfNumber;
            if (unit.from == 0) {
                NameNumber(host, unit.n);
                pieces_.push_back(std::string_view(slot->text).substr(0, slot->headEnd));
                pace_.emplace(host, static_cast<double>(unit.n));
            }
            std::size_t begin = slot->headEnd;
            for (std::int64_t a = unit.from; a <= unit.to; ++a) {
                if (pace_->Enter(a, pump) == OuterRootPace::Step::Stop) {
                    return RunOutcome::Interrupted;
                }
                // Every a of a unit has a b iteration, since 4a² <= n.
                const std::size_t end = slot->lineEnds[static_cast<std::size_t>(a - unit.from)];
                AddLines(*slot, begin, end);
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
            AddTail(*slot);
            HandOn(host);
            const bool lastOfRun = unit.lastOfRun;
            Release(1);
            if (lastOfRun) {
                return RunOutcome::Completed;
            }
        }
    }

    // A pump and a checkpoint per batch: the slots that are ready, handed on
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
                Slot* slot = WaitForSlot(count);
                if (slot == nullptr) {
                    return RunOutcome::OutOfMemory;
                }
                if (slot->unit.from == 0) {
                    NameNumber(host, slot->unit.n);
                }
                AddLines(*slot, 0, slot->lineEnds.back());
                AddTail(*slot);
                ++count;
                lastOfRun = slot->unit.lastOfRun;
            } while (!lastOfRun && count < kMostSlotsPerBatch && SlotIsReady(count));
            HandOn(host);
            Release(count);
            if (lastOfRun) {
                return RunOutcome::Completed;
            }
        }
    }

    std::int64_t valuesPerUnit_;
    std::function<void(std::size_t, bool)> beforeListing_;
    std::string_view lineBreak_;
    std::mutex mutex_;
    std::condition_variable unitReady_;
    std::condition_variable roomFree_;
    std::vector<Slot> slots_;
    Units next_;
    std::size_t taken_ = 0;
    std::size_t written_ = 0;
    // The units taken and not yet handed over, by index.
    std::map<std::size_t, Unit> inFlight_;
    bool joinWaiting_ = false;  // for the unit at written_
    // The late unit listed a second time, if any.
    std::size_t retaken_ = std::numeric_limits<std::size_t>::max();
    bool stopped_ = false;
    bool outOfMemory_ = false;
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

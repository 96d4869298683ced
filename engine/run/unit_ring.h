#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "listing/listing_line.h"
#include "run/outer_root_units.h"
#include "text/report_buffer.h"

namespace velgor {

// A unit's text as a worker made it: the number's head first when the
// unit starts the number, then the lines of each a, then the closing line
// break when it ends the number.
struct ListedUnit {
    Unit unit;
    ReportBuffer text;
    std::size_t headEnd = 0;
    std::vector<std::size_t> lineEnds;        // where the lines of each a end
    std::int32_t lastTermCount = kNoLineYet;  // as the lines leave it
    bool ready = false;
};

// A unit handed out for listing, with its place in the report.
struct TakenUnit {
    Unit unit;
    std::size_t index = 0;
    bool again = false;  // a late unit, listed a second time
};

// The units between the workers that list them and the join that hands
// them on in order: no unit is taken more than the ring ahead of the join,
// so memory stays bounded, and a unit whose worker is late while the join
// waits for it is handed out a second time.
class UnitRing {
  public:
    UnitRing(std::int64_t first, std::int64_t last, unsigned workers, std::int64_t valuesPerUnit);

    // For a worker: waits for a unit to list, the next one or the late one
    // the join waits for; empty once the ring is stopped.
    std::optional<TakenUnit> TakeForWorker();

    // For the join: the next unit when no worker has taken it yet, as at
    // the start while the workers make their tables.
    std::optional<TakenUnit> TakeIfUntaken();

    // Puts a listed unit's text into its place in the ring, by swapping: the
    // emptied text keeps its room for the lister's next unit. False when
    // the other listing of a late unit came first, or the ring is stopped.
    bool Deposit(const TakenUnit& taken, ReportBuffer& text, std::vector<std::size_t>& lineEnds,
                 std::size_t headEnd, std::int32_t lastTermCount);

    // A worker ran out of memory: the unit it took can never be handed on.
    void FailOutOfMemory();

    // For the join: waits for the text of the unit `ahead` places past the
    // next one to be handed on; null when the workers have run out of
    // memory. No worker touches a ready place again before it is released.
    const ListedUnit* WaitForListed(std::size_t ahead);
    bool IsListed(std::size_t ahead);

    // Frees the next `count` places for the workers.
    void Release(std::size_t count);

    // Lets the workers go when the joining ends: the units listed and not
    // handed on are dropped, and so is any listed from now on.
    void Stop();

    // For a worker, between the outer roots of a unit: whether the ring is
    // stopped, so that the unit can be left unfinished. Without the lock.
    bool Stopped() const { return stopping_.load(std::memory_order_relaxed); }

  private:
    bool HasRoom() const;
    bool LateUnitWanted() const;

    std::int64_t valuesPerUnit_;
    std::mutex mutex_;
    std::condition_variable unitReady_;
    std::condition_variable roomFree_;
    std::vector<ListedUnit> places_;
    Units next_;
    std::size_t taken_ = 0;
    std::size_t written_ = 0;
    // The units taken by workers and not yet handed over, by index.
    std::map<std::size_t, Unit> inFlight_;
    bool joinWaiting_ = false;  // for the unit at written_
    // The late unit listed a second time, if any.
    std::size_t retaken_ = std::numeric_limits<std::size_t>::max();
    bool stopped_ = false;
    std::atomic<bool> stopping_ = false;  // stopped_, for reading without the lock
    bool outOfMemory_ = false;
};

}  // namespace velgor

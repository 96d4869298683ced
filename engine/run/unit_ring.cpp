#include "run/unit_ring.h"

namespace velgor {

namespace {

// Units take unequal times, and the join hands them on in order: with
// room for about one finished unit per worker, a slow unit or a slow
// write holds no one up for long. With only a few (workers + 4), the
// workers stood idle behind a full ring: 999999999 on 15 processors took
// 1.3 times as long into a file in memory, 1.1 times into /dev/null.
std::size_t PlacesFor(unsigned workers) {
    return 2 * std::size_t{workers} + 4;
}

}  // namespace

UnitRing::UnitRing(std::int64_t first, std::int64_t last, unsigned workers,
                   std::int64_t valuesPerUnit)
    : valuesPerUnit_(valuesPerUnit), places_(PlacesFor(workers)), next_(first, last) {}

std::optional<TakenUnit> UnitRing::TakeForWorker() {
    std::unique_lock lock(mutex_);
    roomFree_.wait(lock, [&] { return stopped_ || HasRoom() || LateUnitWanted(); });
    if (stopped_) {
        return std::nullopt;
    }
    if (LateUnitWanted()) {
        // Listed twice, the first text to arrive is taken: a worker that
        // has lost its processor holds up no one for long.
        retaken_ = written_;
        return TakenUnit{inFlight_.at(written_), written_, true};
    }
    const TakenUnit taken{next_.Take(valuesPerUnit_), taken_++, false};
    inFlight_.emplace(taken.index, taken.unit);
    return taken;
}

std::optional<TakenUnit> UnitRing::TakeIfUntaken() {
    const std::lock_guard lock(mutex_);
    if (taken_ != written_ || !HasRoom()) {
        return std::nullopt;
    }
    return TakenUnit{next_.Take(valuesPerUnit_), taken_++, false};
}

bool UnitRing::Deposit(const TakenUnit& taken, ReportBuffer& text,
                       std::vector<std::size_t>& lineEnds, std::size_t headEnd,
                       std::int32_t lastTermCount) {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) {
            return false;
        }
        ListedUnit& listed = places_[taken.index % places_.size()];
        if (taken.index < written_ || listed.ready) {
            return false;
        }
        inFlight_.erase(taken.index);
        listed.unit = taken.unit;
        listed.text.SwapText(text);
        listed.lineEnds.swap(lineEnds);
        listed.headEnd = headEnd;
        listed.lastTermCount = lastTermCount;
        listed.ready = true;
    }
    unitReady_.notify_one();
    return true;
}

void UnitRing::FailOutOfMemory() {
    {
        const std::lock_guard lock(mutex_);
        outOfMemory_ = true;
        stopped_ = true;
        stopping_ = true;
    }
    unitReady_.notify_all();
    roomFree_.notify_all();
}

const ListedUnit* UnitRing::WaitForListed(std::size_t ahead) {
    std::unique_lock lock(mutex_);
    const ListedUnit& listed = places_[(written_ + ahead) % places_.size()];
    if (!listed.ready && ahead == 0) {
        joinWaiting_ = true;
        roomFree_.notify_one();  // an idle worker may list it too
    }
    unitReady_.wait(lock, [&] { return listed.ready || outOfMemory_; });
    joinWaiting_ = false;
    return listed.ready ? &listed : nullptr;
}

bool UnitRing::IsListed(std::size_t ahead) {
    const std::lock_guard lock(mutex_);
    return ahead < places_.size() && places_[(written_ + ahead) % places_.size()].ready;
}

void UnitRing::Release(std::size_t count) {
    {
        const std::lock_guard lock(mutex_);
        for (std::size_t k = 0; k < count; ++k) {
            ListedUnit& listed = places_[written_ % places_.size()];
            listed.text.Clear();
            listed.ready = false;
            ++written_;
        }
    }
    // One worker a freed place: waking them all would have them queue for the
    // lock only to sleep again.
    for (std::size_t k = 0; k < count; ++k) {
        roomFree_.notify_one();
    }
}

void UnitRing::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        stopping_ = true;
    }
    roomFree_.notify_all();
}

// Whether a new unit may be taken: memory stays bounded, no unit more than
// the ring ahead of the join. Under the lock.
bool UnitRing::HasRoom() const {
    return !next_.Done() && taken_ < written_ + places_.size();
}

// Whether the join waits for a unit that a worker has taken and not yet
// handed over, while the others have nothing to take. Under the lock.
bool UnitRing::LateUnitWanted() const {
    return joinWaiting_ && !HasRoom() && retaken_ != written_ && inFlight_.contains(written_);
}

}  // namespace velgor

/*
 * Finds the match nearest to a starting point by cutting the text into units of match starts that
 * several threads can search at once. The constructor prepares the needle and lists the units in
 * search order; StepWith hands out the next one through the atomic `next_`, Search reads and scans
 * it without a lock, and Record files the result under `mutex_`. The outcome follows the order of
 * the units, not the order in which threads finish. `stop_` ends the handing out once the outcome
 * is decided or the search cancelled.
 */
#include "search/text_search.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <tuple>

#include "search/case_fold.h"

namespace velgor {

namespace {

// The offset of the first (or last) match of `needle` in `hay` that starts
// before `limit`, or -1. glibc's memmem is the fast path of both.
std::int64_t FindIn(std::string_view hay, std::string_view needle, std::size_t limit, bool last) {
    std::int64_t found = -1;
    for (std::size_t from = 0; from < limit && from + needle.size() <= hay.size();) {
        const void* at = memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
        if (at == nullptr) {
            break;
        }
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(at) - hay.data());
        if (offset >= limit) {
            break;
        }
        found = static_cast<std::int64_t>(offset);
        if (!last) {
            break;
        }
        // On by one byte, not by the needle's length, so that overlapping matches count: the last
        // "aa" in "aaa" is at 1.
        from = offset + 1;
    }
    return found;
}

// Likewise by the needle's anchor (AnchorOf): memmem finds the anchor in
// the text as it is, and only around each find is the text compared, folded
// where `fold`. Case-blind, four times as fast as folding all of the text.
std::int64_t FindAnchored(std::string_view hay, std::string_view folded, std::size_t anchorAt,
                          std::size_t anchorLength, std::size_t limit, bool last, bool fold,
                          std::string& window) {
    const std::string_view anchor = folded.substr(anchorAt, anchorLength);
    window.resize(folded.size());
    std::int64_t found = -1;
    // An anchor stands `anchorAt` bytes into its match, so the scan begins there and `start` below
    // cannot go under 0.
    for (std::size_t from = anchorAt; from < limit + anchorAt && from < hay.size();) {
        const void* at = memmem(hay.data() + from, hay.size() - from, anchor.data(), anchor.size());
        if (at == nullptr) {
            break;
        }
        const auto offset = static_cast<std::size_t>(static_cast<const char*>(at) - hay.data());
        const std::size_t start = offset - anchorAt;
        if (start >= limit) {
            break;
        }
        from = offset + 1;
        if (start + folded.size() > hay.size()) {
            break;
        }
        if (fold) {
            FoldCase(hay.data() + start, folded.size(), window.data());
        }
        if ((fold ? std::string_view(window) : hay.substr(start, folded.size())) != folded) {
            continue;
        }
        found = static_cast<std::int64_t>(start);
        if (!last) {
            break;
        }
    }
    return found;
}

}  // namespace

TextSearch::TextSearch(std::shared_ptr<const TextSnapshot> text, SearchRequest request,
                       std::size_t unitBytes)
    : text_(std::move(text)), request_(std::move(request)), unitBytes_(unitBytes) {
    fold_ = !request_.matchCase && FoldingMatters(request_.needle);
    needle_ = fold_ ? FoldCase(request_.needle) : request_.needle;
    std::tie(anchorAt_, anchorLength_) = AnchorOf(needle_, fold_);
    // An anchor that is the whole needle would only have each find compared twice, so FindIn takes
    // that case. With folding the anchor is always shorter, as some byte of the needle folds.
    anchored_ = anchorLength_ >= kShortestAnchor && (fold_ || anchorLength_ < needle_.size());
    const std::size_t size = text_->Size();
    const std::size_t from = std::min(request_.from, size);
    if (!request_.backward) {
        // Units limit where a match starts, not where it ends, so one that straddles `from` turns
        // up in the second round.
        AddUnits(from, size);
        AddUnits(0, from);
    } else {
        // Starts up to `split` give matches that end at `from` or before.
        const std::size_t split = from >= needle_.size() ? from - needle_.size() + 1 : 0;
        // With `from` 100 and a needle of 5 bytes, `split` is 96: the last start in the first
        // round is 95, whose match ends at 100.
        AddUnits(0, split);
        AddUnits(split, size);
    }
    results_.assign(units_.size(), kPending);
    // No unit is handed out then, so Search can count on a needle of at least one byte. `decided_`
    // is not called in this case; Result() tells it.
    if (units_.empty() || needle_.empty()) {
        outcome_.state = State::kNotFound;
        stop_ = true;
    }
}

TextSearch::~TextSearch() {
    Cancel();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

// Forward from `begin`, or backward from `end`, a unit of starts each.
void TextSearch::AddUnits(std::size_t begin, std::size_t end) {
    // Units of 1000 over [0, 2500) begin at 0, 1000 and 2000; backward they are [1500, 2500),
    // [500, 1500) and [0, 500). `unitBytes_` must be above 0, or neither loop would advance.
    if (!request_.backward) {
        for (std::size_t at = begin; at < end; at += std::min(unitBytes_, end - at)) {
            units_.push_back({at, std::min(end, at + unitBytes_)});
        }
        return;
    }
    for (std::size_t at = end; at > begin;) {
        const std::size_t low = at - std::min(unitBytes_, at - begin);
        units_.push_back({low, at});
        at = low;
    }
}

unsigned TextSearch::StartThreads(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the units left go to those running, or to Step
        }
    }
    return static_cast<unsigned>(threads_.size());
}

void TextSearch::Work() {
    Buffers buffers;
    while (StepWith(buffers)) {
    }
}

bool TextSearch::Step() {
    return StepWith(own_);
}

void TextSearch::Cancel() {
    // A unit already being searched is still finished and recorded, but Record then leaves the
    // outcome alone.
    stop_ = true;
    std::lock_guard lock(mutex_);
    if (outcome_.state == State::kRunning) {
        outcome_.state = State::kCancelled;
    }
}

bool TextSearch::StepWith(Buffers& buffers) {
    if (stop_) {
        return false;
    }
    const std::size_t unit = next_.fetch_add(1);
    if (unit >= units_.size()) {
        return false;
    }
    Record(unit, Search(units_[unit], buffers));
    return true;
}

std::int64_t TextSearch::Search(const Unit& unit, Buffers& buffers) const {
    const std::size_t size = text_->Size();
    // The last start in the unit needs bytes beyond it. With units of 1000 and a needle of 5, the
    // first reads 1004 bytes: a match at 999 is found here, one at 1000 is left to the next unit
    // by `limit`.
    const std::size_t readEnd = std::min(size, unit.end + needle_.size() - 1);
    const std::size_t count = readEnd - unit.begin;
    if (count < needle_.size()) {
        return kNone;
    }
    buffers.bytes.resize(count);
    if (!text_->Read(unit.begin, count, buffers.bytes.data())) {
        return kUnreadable;
    }
    std::string_view hay = buffers.bytes;
    const std::size_t limit = unit.end - unit.begin;
    if (anchored_) {
        const std::int64_t found = FindAnchored(hay, needle_, anchorAt_, anchorLength_, limit,
                                                request_.backward, fold_, buffers.folded);
        return found < 0 ? kNone : static_cast<std::int64_t>(unit.begin) + found;
    }
    if (fold_) {
        buffers.folded.resize(count);
        FoldCase(buffers.bytes.data(), count, buffers.folded.data());
        hay = buffers.folded;
    }
    const std::int64_t found = FindIn(hay, needle_, limit, request_.backward);
    return found < 0 ? kNone : static_cast<std::int64_t>(unit.begin) + found;
}

void TextSearch::Record(std::size_t unit, std::int64_t result) {
    bool decided = false;
    {
        std::lock_guard lock(mutex_);
        results_[unit] = result;
        ++done_;
        // Stops at the first unit that is pending or has a result. If unit 1 reports a match while
        // unit 0 is pending, the search goes on; when unit 0 then reports none, unit 1 decides.
        while (undecided_ < results_.size() && results_[undecided_] == kNone) {
            ++undecided_;
        }
        if (outcome_.state != State::kRunning) {
            return;
        }
        if (undecided_ == results_.size()) {
            outcome_.state = State::kNotFound;
        } else if (results_[undecided_] == kUnreadable) {
            outcome_.state = State::kFailed;
        } else if (results_[undecided_] >= 0) {
            outcome_ = {State::kFound, static_cast<std::size_t>(results_[undecided_])};
        }
        decided = outcome_.state != State::kRunning;
        if (decided) {
            stop_ = true;
        }
    }
    // Called without the mutex, so that it may ask for Result(). On one of the search's own
    // threads it must not destroy the search: the destructor would join the very thread it runs
    // on.
    if (decided && decided_) {
        decided_();
    }
}

TextSearch::Outcome TextSearch::Result() const {
    std::lock_guard lock(mutex_);
    return outcome_;
}

std::size_t TextSearch::UnitsDone() const {
    std::lock_guard lock(mutex_);
    return done_;
}

}  // namespace velgor

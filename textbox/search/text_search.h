#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search/text_snapshot.h"

namespace velgor {

// What to find, and from where: forward, the first match that starts at
// `from` or after it; backward, the last that ends at `from` or before it.
// Past the end (or the start) the search goes on from the other end once.
struct SearchRequest {
    std::string needle;  // UTF-8, not empty
    bool matchCase = false;
    bool backward = false;
    std::size_t from = 0;
};

// One search over a snapshot of the text, cut into units of a megabyte of
// match starts, taken in the order the search meets them. Units go to
// whoever asks for one: the search's own threads, or a caller that steps
// the search by hand (a test, or the window's event loop when no thread can
// start). The first unit in order with a match decides the result, once
// every unit before it has none; units after it are left. Each taker reads
// its unit with the bytes a match starting in it needs, into buffers of its
// own: about 2 MB each.
class TextSearch {
  public:
    static constexpr std::size_t kUnitBytes = std::size_t{1} << 20;

    enum class State { kRunning, kFound, kNotFound, kFailed, kCancelled };
    struct Outcome {
        State state = State::kRunning;
        std::size_t at = 0;  // of the match, when found
    };

    // `unitBytes`: the tests take smaller units, so that a small text has many.
    TextSearch(std::shared_ptr<const TextSnapshot> text, SearchRequest request,
               std::size_t unitBytes = kUnitBytes);
    // Cancels, and waits for the threads (each at most a unit).
    ~TextSearch();
    TextSearch(const TextSearch&) = delete;
    TextSearch& operator=(const TextSearch&) = delete;

    // Called, on whichever thread decides it, once the outcome is decided.
    // Set before starting threads.
    void SetDecided(std::function<void()> decided) { decided_ = std::move(decided); }
    // Starts up to `count` threads; how many did (none where the system
    // refused one).
    unsigned StartThreads(unsigned count);
    // Searches the next unit on the calling thread; false when none is left.
    bool Step();
    // Stops the search: no unit is started after this.
    void Cancel();

    Outcome Result() const;
    // The units done, of all: the progress.
    std::size_t UnitsDone() const;
    std::size_t UnitCount() const { return units_.size(); }
    const SearchRequest& Request() const { return request_; }

  private:
    // Match starts in [begin, end), searched from its end when backward.
    struct Unit {
        std::size_t begin;
        std::size_t end;
    };
    struct Buffers {
        std::string bytes;
        std::string folded;
    };
    static constexpr std::int64_t kPending = -1;
    static constexpr std::int64_t kNone = -2;
    static constexpr std::int64_t kUnreadable = -3;

    void AddUnits(std::size_t begin, std::size_t end);
    bool StepWith(Buffers& buffers);
    std::int64_t Search(const Unit& unit, Buffers& buffers) const;
    void Record(std::size_t unit, std::int64_t result);
    void Work();

    std::shared_ptr<const TextSnapshot> text_;
    SearchRequest request_;
    std::string needle_;  // folded where folding matters
    bool fold_ = false;
    // Where the needle is looked for first (AnchorOf), when that is at
    // least this long and not the needle itself.
    static constexpr std::size_t kShortestAnchor = 4;
    std::size_t anchorAt_ = 0;
    std::size_t anchorLength_ = 0;
    bool anchored_ = false;
    std::size_t unitBytes_;
    std::vector<Unit> units_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::int64_t> results_;  // per unit
    std::size_t undecided_ = 0;          // the first unit not known to have no match
    std::size_t done_ = 0;
    Outcome outcome_;
    std::function<void()> decided_;
    Buffers own_;  // for Step
    std::vector<std::thread> threads_;
};

}  // namespace velgor

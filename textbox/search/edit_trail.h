#pragma once

#include <cstddef>
#include <vector>

namespace velgor {

// The user's edits since a search took its snapshot, so that a match the
// search found in the snapshot is found again in the text as it is now:
// an edit before it moves it, and one that touched it makes it stale.
// The program's appends come after every match and move none.
class EditTrail {
  public:
    void Clear() { edits_.clear(); }
    // At `at`, `removed` bytes gave way to `inserted` ones.
    void Note(std::size_t at, std::size_t removed, std::size_t inserted);
    // Everything from `at` on may have changed (a change too large to be told).
    void NoteUntold(std::size_t at);
    // Moves [at, at + count) of the snapshot to where it stands now; false
    // when an edit touched it.
    bool Map(std::size_t& at, std::size_t count) const;

  private:
    struct Edit {
        std::size_t at;
        std::size_t removed;
        std::size_t inserted;
        bool untold;
    };
    std::vector<Edit> edits_;
};

}  // namespace velgor

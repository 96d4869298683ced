/*
 * Keeps edits in the order they were made and replays them over a match's position, each in the
 * offsets its predecessors left.
 */
#include "search/edit_trail.h"

namespace velgor {

void EditTrail::Note(std::size_t at, std::size_t removed, std::size_t inserted) {
    edits_.push_back({at, removed, inserted, false});
}

void EditTrail::NoteUntold(std::size_t at) {
    edits_.push_back({at, 0, 0, true});
}

bool EditTrail::Map(std::size_t& at, std::size_t count) const {
    for (const Edit& edit : edits_) {
        if (at + count <= edit.at) {
            continue;  // the edit came after the stretch
        }
        if (edit.untold || at < edit.at + edit.removed) {
            return false;
        }
        // No underflow: the checks above let through only edits that end at or before `at`.
        at = at - edit.removed + edit.inserted;
    }
    return true;
}

}  // namespace velgor

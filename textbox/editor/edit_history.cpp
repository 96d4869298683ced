/*
 * Keeps edits on two stacks, the next step to use at the back. Record() adds to the undo stack or
 * joins its last step; undoing takes two calls, NextUndo() and then Undone(), with the caller
 * changing the text in between, and redoing likewise. The sums bytes_ (copied text) and held_ (cut
 * text) cover both stacks, so whatever adds or drops a step must adjust them.
 */
#include "editor/edit_history.h"

#include <algorithm>

namespace velgor {

void EditHistory::Record(TextEdit edit, EditKind kind) {
    ForgetRedo();
    if (BytesOf(edit) > kMaxBytes) {
        // Older steps hold positions in the text as it was before this edit, so they cannot be
        // applied without it.
        Clear();
        return;
    }
    bytes_ += BytesOf(edit);
    held_ += edit.away.Size();
    if (!Join(edit, kind)) {
        Step step;
        // After a paste of "abc" typing may join; after "abc" and a line break it may not, nor
        // after an erasure, which inserts nothing.
        step.typingJoins = !edit.whole && !edit.inserted.empty() &&
                           (kind == EditKind::kLineSeparator || edit.inserted.back() != '\n');
        step.erasingJoins = kind == EditKind::kBackspace || kind == EditKind::kDelete;
        step.edit = std::move(edit);
        undo_.push_back(std::move(step));
    }
    DropOldest();
}

bool EditHistory::Join(const TextEdit& edit, EditKind kind) {
    if (undo_.empty()) {
        return false;
    }
    Step& last = undo_.back();
    TextEdit& into = last.edit;
    if (into.whole || edit.whole) {
        return false;
    }
    switch (kind) {
        case EditKind::kLineSeparator:
        case EditKind::kTyping:
            if (!edit.removed.empty() || !last.typingJoins ||
                into.at + into.inserted.size() != edit.at) {
                return false;
            }
            into.inserted += edit.inserted;
            return true;
        case EditKind::kBackspace:
            // A one-byte Backspace at 8 joins a step at 9, as 8 + 1 is 9; its byte goes in front
            // and the step now begins at 8.
            if (!last.erasingJoins || edit.at + edit.removed.size() != into.at) {
                return false;
            }
            into.removed.insert(0, edit.removed);
            into.at = edit.at;
            return true;
        case EditKind::kDelete:
            // Text after the erased character moves up to the same position, so a run of Deletes
            // keeps one start.
            if (!last.erasingJoins || edit.at != into.at) {
                return false;
            }
            into.removed += edit.removed;
            return true;
        case EditKind::kOther:
            return false;
    }
    return false;
}

void EditHistory::Seal() {
    if (!undo_.empty()) {
        undo_.back().typingJoins = false;
        undo_.back().erasingJoins = false;
    }
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
    held_ = 0;
}

void EditHistory::ForgetRedo() {
    for (const Step& undone : redo_) {
        bytes_ -= BytesOf(undone.edit);
        held_ -= undone.edit.away.Size();
    }
    redo_.clear();
}

bool EditHistory::ForgetOldest() {
    // The step undone last is redone first, so the front of redo_ is the farthest and the others
    // still apply without it.
    std::vector<Step>& from = undo_.empty() ? redo_ : undo_;
    if (from.empty()) {
        return false;
    }
    bytes_ -= BytesOf(from.front().edit);
    held_ -= from.front().edit.away.Size();
    from.erase(from.begin());
    return true;
}

TextEdit* EditHistory::NextUndo() {
    if (undo_.empty()) {
        return nullptr;
    }
    redo_.reserve(redo_.size() + 1);
    heldBeforeMove_ = undo_.back().edit.away.Size();
    return &undo_.back().edit;
}

void EditHistory::Undone() {
    // The caller may have exchanged the text in away: from 5 bytes removed to 2 inserted, held_
    // falls by 3.
    held_ = held_ - heldBeforeMove_ + undo_.back().edit.away.Size();
    redo_.push_back(std::move(undo_.back()));  // into reserved room
    undo_.pop_back();
}

TextEdit* EditHistory::NextRedo() {
    if (redo_.empty()) {
        return nullptr;
    }
    undo_.reserve(undo_.size() + 1);
    heldBeforeMove_ = redo_.back().edit.away.Size();
    return &redo_.back().edit;
}

void EditHistory::Redone() {
    held_ = held_ - heldBeforeMove_ + redo_.back().edit.away.Size();
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
}

std::size_t EditHistory::BytesOf(const TextEdit& edit) {
    return edit.removed.size() + edit.inserted.size();
}

void EditHistory::DropOldest() {
    std::size_t dropped = 0;
    // The newest step stays, even when joins have grown it past kMaxBytes.
    while (bytes_ > kMaxBytes && dropped + 1 < undo_.size()) {
        bytes_ -= BytesOf(undo_[dropped].edit);
        held_ -= undo_[dropped].edit.away.Size();
        ++dropped;
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

}  // namespace velgor

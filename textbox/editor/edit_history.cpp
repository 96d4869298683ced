#include "edit_history.h"

#include <algorithm>

namespace velgor {

void EditHistory::Record(TextEdit edit, EditKind kind) {
    for (const Step& undone : redo_) {
        bytes_ -= BytesOf(undone.edit);
    }
    redo_.clear();
    if (BytesOf(edit) > kMaxBytes) {
        Clear();
        return;
    }
    bytes_ += BytesOf(edit);
    if (!Join(edit, kind)) {
        Step step;
        step.typingJoins =
            !edit.storedInserted && !edit.inserted.empty() && edit.inserted.back() != '\n';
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
    switch (kind) {
        case EditKind::kTyping:
            if (!last.typingJoins || into.at + into.inserted.size() != edit.at) {
                return false;
            }
            into.inserted += edit.inserted;
            return true;
        case EditKind::kBackspace:
            if (!last.erasingJoins || edit.at + edit.removed.size() != into.at) {
                return false;
            }
            into.removed.insert(0, edit.removed);
            into.at = edit.at;
            return true;
        case EditKind::kDelete:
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
}

const TextEdit* EditHistory::NextUndo() {
    if (undo_.empty()) {
        return nullptr;
    }
    redo_.reserve(redo_.size() + 1);
    return &undo_.back().edit;
}

void EditHistory::Undone() {
    redo_.push_back(std::move(undo_.back()));  // into reserved room
    undo_.pop_back();
}

const TextEdit* EditHistory::NextRedo() {
    if (redo_.empty()) {
        return nullptr;
    }
    undo_.reserve(undo_.size() + 1);
    return &redo_.back().edit;
}

void EditHistory::Redone() {
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
}

std::size_t EditHistory::BytesOf(const TextEdit& edit) {
    return edit.removed.size() + edit.inserted.size();
}

void EditHistory::DropOldest() {
    std::size_t dropped = 0;
    while (bytes_ > kMaxBytes && dropped + 1 < undo_.size()) {
        bytes_ -= BytesOf(undo_[dropped].edit);
        ++dropped;
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

}  // namespace velgor

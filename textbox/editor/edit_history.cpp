#include "edit_history.h"

#include <algorithm>

namespace velgor {

namespace {

bool IsTyping(const TextEdit& edit) {
    return edit.removed.empty() && !edit.inserted.empty() &&
           edit.inserted.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

void EditHistory::Record(TextEdit edit) {
    for (const TextEdit& undone : redo_) {
        bytes_ -= BytesOf(undone);
    }
    redo_.clear();
    if (BytesOf(edit) > kMaxBytes) {
        Clear();
        return;
    }
    const bool typing = IsTyping(edit);
    if (typing && typing_ && !undo_.empty() &&
        undo_.back().at + undo_.back().inserted.size() == edit.at) {
        bytes_ += edit.inserted.size();
        undo_.back().inserted += edit.inserted;
    } else {
        bytes_ += BytesOf(edit);
        undo_.push_back(std::move(edit));
    }
    typing_ = typing;
    DropOldest();
}

void EditHistory::Clear() {
    undo_.clear();
    redo_.clear();
    bytes_ = 0;
    typing_ = false;
}

std::optional<TextEdit> EditHistory::TakeUndo() {
    typing_ = false;
    if (undo_.empty()) {
        return std::nullopt;
    }
    redo_.push_back(std::move(undo_.back()));
    undo_.pop_back();
    return redo_.back();
}

std::optional<TextEdit> EditHistory::TakeRedo() {
    typing_ = false;
    if (redo_.empty()) {
        return std::nullopt;
    }
    undo_.push_back(std::move(redo_.back()));
    redo_.pop_back();
    return undo_.back();
}

std::size_t EditHistory::BytesOf(const TextEdit& edit) {
    return edit.removed.size() + edit.inserted.size();
}

void EditHistory::DropOldest() {
    std::size_t dropped = 0;
    while (bytes_ > kMaxBytes && dropped < undo_.size()) {
        bytes_ -= BytesOf(undo_[dropped]);
        ++dropped;
    }
    undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

}  // namespace velgor

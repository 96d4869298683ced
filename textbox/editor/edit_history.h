#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velgor {

// One edit of the user's: at `at`, `removed` gave way to `inserted`.
struct TextEdit {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    std::size_t caretBefore = 0;
    std::size_t anchorBefore = 0;
};

// Undo and redo of the user's edits. Typing in a row is one step. The
// history holds at most kMaxBytes of text: older steps are dropped, and an
// edit larger than that cannot be undone at all, so that deleting a huge
// report does not keep a second copy of it.
class EditHistory {
  public:
    static constexpr std::size_t kMaxBytes = std::size_t{32} * 1024 * 1024;

    void Record(TextEdit edit);
    // The next typing starts a step of its own.
    void EndTyping() { typing_ = false; }
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // The step to take back (or to do again); it moves to the other list.
    std::optional<TextEdit> TakeUndo();
    std::optional<TextEdit> TakeRedo();

  private:
    static std::size_t BytesOf(const TextEdit& edit);
    void DropOldest();

    std::vector<TextEdit> undo_;
    std::vector<TextEdit> redo_;
    std::size_t bytes_ = 0;
    bool typing_ = false;
};

}  // namespace velgor

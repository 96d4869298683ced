#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velgor {

// A text kept on disk rather than in memory: `size` bytes at `offset` of a
// file its keeper knows.
struct StoredText {
    std::uint64_t offset = 0;
    std::size_t size = 0;
};

// One edit of the user's: at `at`, `removed` gave way to `inserted`. Of a
// large edit, either text may rest on disk instead (`storedRemoved`,
// `storedInserted`), its string then empty.
struct TextEdit {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    std::size_t caretBefore = 0;
    std::size_t anchorBefore = 0;
    std::optional<StoredText> storedRemoved = std::nullopt;
    std::optional<StoredText> storedInserted = std::nullopt;

    std::size_t RemovedSize() const { return storedRemoved ? storedRemoved->size : removed.size(); }
    std::size_t InsertedSize() const {
        return storedInserted ? storedInserted->size : inserted.size();
    }
};

// What an edit was, which decides whether it joins the undo step before it.
enum class EditKind {
    kTyping,     // text without a line break typed at the caret, nothing selected
    kBackspace,  // one character before the caret erased (not a line break)
    kDelete,     // one character after the caret erased (not a line break)
    kOther,      // a paste, a line break, a selection replaced or erased, a word erased
};

// Undo and redo of the user's edits, grouped as Qt's text boxes group them:
// typing joins the step before it when it goes on where that step's text
// ends (typing, a paste, or typing over a selection, but not a line break);
// a Backspace or Delete joins a run of them that ends where it erases. So
// three Backspaces are one step, and typing straight after a paste joins
// it, while a paste or a line break starts a step of its own. Moving the
// caret does not end a step: typing on where the step ends still joins it.
//
// The history holds at most kMaxBytes of text in memory: older steps are
// dropped, and an edit larger than that cannot be undone at all. Texts kept
// on disk do not count.
class EditHistory {
  public:
    static constexpr std::size_t kMaxBytes = std::size_t{32} * 1024 * 1024;

    void Record(TextEdit edit, EditKind kind);
    // The next edit starts a step of its own.
    void Seal();
    void Clear();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Makes room for one more step, so that Record allocates nothing for the
    // list itself: whoever changes the text first may then record it.
    void ReserveStep() { undo_.reserve(undo_.size() + 1); }
    // The step to take back (or to do again), or null; once the caller has
    // applied it, Undone (Redone) moves it to the other list. Asking makes
    // room there, so that the move cannot fail after the text has changed.
    const TextEdit* NextUndo();
    void Undone();
    const TextEdit* NextRedo();
    void Redone();

  private:
    struct Step {
        TextEdit edit;
        bool typingJoins = false;   // its last part put text in, ending in no line break
        bool erasingJoins = false;  // a run of Backspace and Delete
    };

    static std::size_t BytesOf(const TextEdit& edit);
    bool Join(const TextEdit& edit, EditKind kind);
    void DropOldest();

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::size_t bytes_ = 0;
};

}  // namespace velgor

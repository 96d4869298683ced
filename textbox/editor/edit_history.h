#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/cut_text.h"

namespace velgor {

// One edit of the user's: at `at`, `removed` gave way to `inserted`. A
// large edit (`whole`) copies neither: its texts are taken out of the
// document whole (ReportDocument::Cut), and `away` holds the one that the
// document does not hold now, the removed text while the edit stands, the
// inserted one once it is undone. A move (`moved`, a large one) put the
// `removedSize` bytes at `at` at `movedTo` instead, and keeps no text. A
// small move is a copied edit of the stretch from the selection to the drop
// point, its two parts swapped; `movedBack` when the drop point was before.
struct TextEdit {
    std::size_t at = 0;
    std::string removed;
    std::string inserted;
    bool whole = false;
    bool moved = false;
    bool movedBack = false;
    std::size_t removedSize = 0;  // of a whole edit
    std::size_t insertedSize = 0;
    std::size_t movedTo = 0;
    CutText away{};

    std::size_t RemovedSize() const { return whole ? removedSize : removed.size(); }
    std::size_t InsertedSize() const { return whole ? insertedSize : inserted.size(); }
    // Where Qt's text boxes put the caret when the edit is undone: at the end
    // of the text that comes back, or of a move where it was dropped.
    std::size_t CaretAfterUndo() const {
        if (whole && moved) {
            return movedTo < at ? movedTo : movedTo + removedSize;
        }
        return movedBack ? at : at + RemovedSize();
    }
};

// What an edit was, which decides whether it joins the undo step before it.
enum class EditKind {
    kTyping,     // text without a line break typed at the caret, nothing selected
    kBackspace,  // one character before the caret erased (not a line break)
    kDelete,     // one character after the caret erased (not a line break)
    kOther,      // a paste, a line break, a selection replaced or erased, a word erased
    // Shift+Return: Qt's line separator, a character, so it joins typing and
    // typing joins it; over a selection it starts a step, as typing does.
    kLineSeparator,
};

// Undo and redo of the user's edits, grouped as Qt's text boxes group them:
// typing joins the step before it when it goes on where that step's text
// ends (typing, a paste, or typing over a selection, but not a line break
// other than Shift+Return's);
// a Backspace or Delete joins a run of them that ends where it erases. So
// three Backspaces are one step, and typing straight after a paste joins
// it, while a paste or a line break starts a step of its own. Moving the
// caret does not end a step: typing on where the step ends still joins it.
//
// The history holds at most kMaxBytes of copied text: older steps are
// dropped, and a copied edit larger than that cannot be undone at all. The
// texts of whole edits are not copies; what they keep away from the document
// is counted apart (HeldBytes), for the owner to weigh against its limit.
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
    // The caller may change the step's `away` meanwhile.
    TextEdit* NextUndo();
    void Undone();
    TextEdit* NextRedo();
    void Redone();

    // The bytes of the texts that whole edits keep away from the document.
    std::size_t HeldBytes() const { return held_; }
    // Forgets the oldest step, or with none left to undo the farthest one to
    // redo; false when there is none.
    bool ForgetOldest();
    void ForgetRedo();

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
    std::size_t held_ = 0;
    std::size_t heldBeforeMove_ = 0;  // of the step NextUndo or NextRedo gave
};

}  // namespace velgor

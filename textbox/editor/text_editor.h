#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/report_document.h"
#include "editor/edit_history.h"

namespace velgor {

// Where a position lies across its line as the view lays the line out, and
// back. Up and Down keep to the same x from line to line, which only the
// layout knows; the units are the layout's own.
class LineMeasure {
  public:
    virtual double XOf(std::size_t line, std::size_t column) const = 0;
    virtual std::size_t ColumnAt(std::size_t line, double x) const = 0;

  protected:
    ~LineMeasure() = default;
};

// One change of the text: at `at`, `removed` gave way to `inserted`. A change
// too large to be kept for undo, and the emptying of the text, come without
// their texts (`untold`), which spares a copy of half a report. The
// program's appends are not told: they change nothing before them.
struct TextChange {
    std::size_t at = 0;
    std::string_view removed;
    std::string_view inserted;
    bool untold = false;
};

enum class CaretStep {
    kNextChar,
    kPreviousChar,
    kNextWord,
    kPreviousWord,
    kLineStart,
    kLineEnd,
    kDocumentStart,
    kDocumentEnd,
};

// The editing of a report document, without a widget: the caret and the
// anchor (the selection lies between them), the goal column of Up and Down,
// the user's edit commands and their undo history. Positions are byte
// offsets into the document, and the caret never stands inside a character
// or a CR LF. The program's own writes at the end are not the user's edits:
// they cannot be undone, and the user's edits before them stay undoable.
class TextEditor {
  public:
    using ChangeListener = std::function<void(const TextChange&)>;

    const ReportDocument& Document() const { return document_; }
    // See ReportDocument::BlockPlaces: where a search reads the text.
    std::vector<ReportDocument::BlockPlace> BlockPlaces() { return document_.BlockPlaces(); }
    // Told of every change of the text, after it is made.
    void SetChangeListener(ChangeListener listener) { listener_ = std::move(listener); }

    std::size_t Caret() const { return caret_; }
    std::size_t Anchor() const { return anchor_; }
    bool HasSelection() const { return caret_ != anchor_; }
    std::size_t SelectionStart() const;
    std::size_t SelectionEnd() const;
    std::string SelectedBytes() const;

    void SetSelection(std::size_t anchor, std::size_t caret);
    void SelectAll();
    // Puts the caret at a position; `select` keeps the anchor where it is.
    void MoveTo(std::size_t position, bool select);
    // Where a step would take the caret: without `select` a selection
    // collapses to its start or end first.
    std::size_t StepTarget(CaretStep step, bool select) const;
    void Step(CaretStep step, bool select);
    // Up and Down by `lines`, aiming at the x where the first of a row of
    // them started. Past the first or last line the caret stays, or with
    // `select` goes to the text's start or end, as in Qt's text boxes.
    std::size_t LinesTarget(long lines, bool select, const LineMeasure& measure);
    void MoveLines(long lines, bool select, const LineMeasure& measure);
    // The next Up or Down aims afresh.
    void ForgetGoal() {
        goalX_ = -1;
        goalAt_ = kNoGoal;
    }

    // Each edit returns false, changing nothing, when the text would pass
    // the document's limit. Undo steps are grouped as EditHistory says.
    bool Fits(std::size_t inserted) const;
    // Whether such an edit can also be undone: a large one keeps what it
    // takes out for undo, which counts against the document's limit beside
    // the text, so a large selection can be replaced only where the text
    // would fit beside it. Edits that cannot are refused.
    bool KeepsUndo(std::size_t inserted) const;
    bool Type(std::string_view bytes);
    // A paste or a line break: an undo step of its own, which typing on joins.
    bool Insert(std::string_view bytes);
    // Shift+Return: a line break that joins the typing around it into one
    // undo step, as the line separator of Qt's text boxes does.
    bool TypeLineSeparator();
    // Drag and drop: the selection moved, or copied, to `at`, as one undo
    // step, with the caret after it. A move onto the selection itself
    // changes nothing, and a large one copies nothing; a copy can be
    // refused, as a paste can.
    void MoveSelectionTo(std::size_t at);
    bool CopySelectionTo(std::size_t at);
    // The selection, or else the stretch from the caret to a step's target.
    void Erase(CaretStep step);
    void EraseSelection();
    // Ctrl+K: the caret goes to its line's end, keeping the anchor, and what
    // is then selected is erased, as in Qt's text boxes.
    void EraseToLineEnd();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // Undone, an edit leaves the caret after the text that came back, with
    // nothing selected, as in Qt's text boxes.
    bool Undo();
    bool Redo();

    // The program's side of the text box: the one way the writes of whoever
    // fills the box (a report run) take, to the editor here and from it to
    // the document. The editor keeps what is its own right as the program
    // grows or empties the text: a caret or anchor at the end goes on with
    // the text, the oldest steps of the history go where the texts it keeps
    // leave no room beside the text, and an emptied text has no history. The
    // document stores, and alone decides whether it takes a write: its
    // limit, and a failed write to its file. The view is not on this path;
    // the writer tells it when to show what changed (ReportView::AppendedAtEnd,
    // ReportView::Emptied).
    bool AppendByProgram(std::string_view bytes);
    void SetLimit(std::size_t bytes) { document_.SetLimit(bytes); }
    // Keeps the text's blocks in `file` (see ReportDocument::UseFile); empties
    // the text and the history.
    void UseFile(std::unique_ptr<BlockFile> file, std::size_t cacheBlocks);
    // Empties the text and the history.
    void Clear();

  private:
    static bool IsLarge(std::size_t removed, std::size_t inserted) {
        return removed > kLargestHeld || inserted > kLargestHeld;
    }
    bool ReplaceSelection(std::string_view bytes, EditKind kind);
    void EraseRange(std::size_t from, std::size_t to, EditKind kind);
    bool ApplyEdit(std::size_t from, std::size_t to, std::string_view bytes, EditKind kind,
                   bool movedBack = false);
    std::size_t EndOfText() const;
    // Whether a caret there stands at the end of the text.
    bool AtEnd(std::size_t position) const;
    bool ApplyWholeEdit(std::size_t from, std::size_t to, std::string_view bytes, EditKind kind);
    void MoveWhole(std::size_t from, std::size_t to, std::size_t at);
    bool ApplyHistoryStep(TextEdit& edit, bool redo);
    bool SwapWhole(TextEdit& edit, bool redo);
    void SwapCopied(const TextEdit& edit, bool redo);
    bool MoveStretch(std::size_t from, std::size_t count, std::size_t to);
    void ReplaceInDocument(std::size_t at, std::size_t count, std::string_view bytes);
    void MakeRoom(std::size_t size);
    void Emptied();
    void Tell(const TextChange& change) const;

    // Texts longer than this of the user's edits are not copied for undo:
    // they are cut out of the document whole.
    static constexpr std::size_t kLargestHeld = std::size_t{1} << 20;

    ReportDocument document_;
    EditHistory history_;
    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;
    static constexpr std::size_t kNoGoal = static_cast<std::size_t>(-1);
    double goalX_ = -1;  // where Up and Down aim, while they are pressed in a row
    // Where the x to aim at is measured when there is none yet, if not at
    // the caret: where it stood before an append took it along.
    std::size_t goalAt_ = kNoGoal;
    ChangeListener listener_;
};

}  // namespace velgor

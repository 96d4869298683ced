#include "editor/text_editor.h"

#include <algorithm>
#include <new>

#include "editor/caret_steps.h"

namespace velgor {

std::size_t TextEditor::SelectionStart() const {
    return std::min(caret_, anchor_);
}

std::size_t TextEditor::SelectionEnd() const {
    return std::max(caret_, anchor_);
}

std::string TextEditor::SelectedBytes() const {
    return document_.Slice(SelectionStart(), SelectionEnd() - SelectionStart());
}

void TextEditor::SetSelection(std::size_t anchor, std::size_t caret) {
    anchor_ = std::min(anchor, document_.Size());
    caret_ = std::min(caret, document_.Size());
    ForgetGoal();
}

void TextEditor::SelectAll() {
    anchor_ = 0;
    caret_ = document_.Size();
}

void TextEditor::MoveTo(std::size_t position, bool select) {
    position = std::min(position, document_.Size());
    if (position != caret_) {
        goalAt_ = kNoGoal;
    }
    caret_ = position;
    if (!select) {
        anchor_ = caret_;
    }
}

std::size_t TextEditor::StepTarget(CaretStep step, bool select) const {
    const std::size_t line = document_.LineOf(caret_);
    switch (step) {
        case CaretStep::kNextChar:
            return HasSelection() && !select ? SelectionEnd() : NextPosition(document_, caret_);
        case CaretStep::kPreviousChar:
            return HasSelection() && !select ? SelectionStart()
                                             : PreviousPosition(document_, caret_);
        case CaretStep::kNextWord:
            return NextWordStart(document_, caret_);
        case CaretStep::kPreviousWord:
            return PreviousWordStart(document_, caret_);
        case CaretStep::kLineStart:
            return document_.LineStart(line);
        case CaretStep::kLineEnd:
            return document_.LineEnd(line);
        case CaretStep::kDocumentStart:
            return 0;
        case CaretStep::kDocumentEnd:
            return EndOfText();
    }
    return caret_;
}

void TextEditor::Step(CaretStep step, bool select) {
    ForgetGoal();
    MoveTo(StepTarget(step, select), select);
}

std::size_t TextEditor::LinesTarget(long lines, bool select, const LineMeasure& measure) {
    const auto line = static_cast<long>(document_.LineOf(caret_));
    const auto last = static_cast<long>(document_.LineCount()) - 1;
    const long wanted = line + lines;
    if (wanted < 0) {
        return select ? 0 : caret_;
    }
    if (wanted > last) {
        return select ? document_.LineEnd(static_cast<std::size_t>(last)) : caret_;
    }
    if (goalX_ < 0) {
        const std::size_t at = goalAt_ == kNoGoal ? caret_ : goalAt_;
        const std::size_t from = document_.LineOf(at);
        goalX_ = measure.XOf(from, at - document_.LineStart(from));
    }
    const auto target = static_cast<std::size_t>(wanted);
    return document_.LineStart(target) + measure.ColumnAt(target, goalX_);
}

void TextEditor::MoveLines(long lines, bool select, const LineMeasure& measure) {
    const long wanted = static_cast<long>(document_.LineOf(caret_)) + lines;
    if (!select && (wanted < 0 || wanted >= static_cast<long>(document_.LineCount()))) {
        return;  // no line to go to: the selection stays, as in Qt's text boxes
    }
    MoveTo(LinesTarget(lines, select, measure), select);
}

bool TextEditor::Fits(std::size_t inserted) const {
    const std::size_t selected = SelectionEnd() - SelectionStart();
    return inserted <= selected || document_.Fits(inserted - selected);
}

bool TextEditor::Type(std::string_view bytes) {
    const bool plain = !HasSelection() && bytes.find('\n') == std::string_view::npos;
    return ReplaceSelection(bytes, plain ? EditKind::kTyping : EditKind::kOther);
}

bool TextEditor::Insert(std::string_view bytes) {
    return ReplaceSelection(bytes, EditKind::kOther);
}

bool TextEditor::TypeLineSeparator() {
    return ReplaceSelection("\r\n", EditKind::kLineSeparator);
}

void TextEditor::Erase(CaretStep step) {
    if (HasSelection()) {
        EraseSelection();
        return;
    }
    const std::size_t target = StepTarget(step, false);
    const std::size_t from = std::min(caret_, target);
    const std::size_t to = std::max(caret_, target);
    // A character joins a run of erasing, a line break or a word does not.
    EditKind kind = EditKind::kOther;
    if (from < to && document_.ByteAt(to - 1) != '\n') {
        if (step == CaretStep::kPreviousChar) {
            kind = EditKind::kBackspace;
        } else if (step == CaretStep::kNextChar) {
            kind = EditKind::kDelete;
        }
    }
    EraseRange(from, to, kind);
}

void TextEditor::MoveSelectionTo(std::size_t at) {
    const std::size_t from = SelectionStart();
    const std::size_t to = SelectionEnd();
    at = std::min(at, document_.Size());
    if (at >= from && at <= to) {
        return;
    }
    if (IsLarge(to - from, 0)) {
        MoveWhole(from, to, at);
        return;
    }
    // One replacement of the stretch from the selection to `at`, with its
    // two parts swapped: one step to undo, which brings the selection back.
    const std::string moved = SelectedBytes();
    const std::size_t low = std::min(from, at);
    const std::size_t high = std::max(to, at);
    std::string swapped;
    if (at < from) {
        swapped = moved + document_.Slice(at, from - at);
    } else {
        swapped = document_.Slice(to, at - to) + moved;
    }
    if (ApplyEdit(low, high, swapped, EditKind::kOther, at < from)) {
        caret_ = anchor_ = at < from ? at + moved.size() : at;
    }
}

// A large selection moves as its blocks: cut out and put back elsewhere,
// with nothing copied and nothing kept for undo but the two places.
void TextEditor::MoveWhole(std::size_t from, std::size_t to, std::size_t at) {
    TextEdit edit;
    edit.at = from;
    edit.whole = true;
    edit.moved = true;
    edit.removedSize = edit.insertedSize = to - from;
    edit.movedTo = at < from ? at : at - (to - from);
    history_.ForgetRedo();
    history_.ReserveStep();
    if (!MoveStretch(edit.at, edit.removedSize, edit.movedTo)) {
        return;
    }
    caret_ = anchor_ = edit.movedTo + edit.removedSize;
    ForgetGoal();
    Tell({std::min(from, edit.movedTo), {}, {}, true});
    history_.Record(std::move(edit), EditKind::kOther);
}

bool TextEditor::CopySelectionTo(std::size_t at) {
    const std::string copied = SelectedBytes();
    if (!document_.Fits(copied.size())) {
        return false;
    }
    caret_ = anchor_ = std::min(at, document_.Size());
    return ReplaceSelection(copied, EditKind::kOther);
}

void TextEditor::EraseToLineEnd() {
    goalX_ = -1;
    MoveTo(document_.LineEnd(document_.LineOf(caret_)), true);
    EraseSelection();
}

void TextEditor::EraseSelection() {
    EraseRange(SelectionStart(), SelectionEnd(), EditKind::kOther);
}

bool TextEditor::KeepsUndo(std::size_t inserted) const {
    return !IsLarge(SelectionEnd() - SelectionStart(), inserted) || document_.Fits(inserted);
}

bool TextEditor::ReplaceSelection(std::string_view bytes, EditKind kind) {
    if (!Fits(bytes.size()) || !KeepsUndo(bytes.size())) {
        return false;
    }
    return ApplyEdit(SelectionStart(), SelectionEnd(), bytes, kind);
}

void TextEditor::EraseRange(std::size_t from, std::size_t to, EditKind kind) {
    if (from >= to) {
        return;
    }
    ApplyEdit(from, to, {}, kind);
}

bool TextEditor::ApplyEdit(std::size_t from, std::size_t to, std::string_view bytes, EditKind kind,
                           bool movedBack) {
    ForgetGoal();
    const std::size_t removed = to - from;
    if (IsLarge(removed, bytes.size())) {
        return ApplyWholeEdit(from, to, bytes, kind);
    }
    // What the history needs is allocated before the text changes.
    TextEdit edit{from, document_.Slice(from, removed), std::string(bytes)};
    edit.movedBack = movedBack;
    history_.ForgetRedo();
    MakeRoom(document_.Size() - removed + bytes.size());
    history_.ReserveStep();
    ReplaceInDocument(from, removed, bytes);
    caret_ = anchor_ = from + bytes.size();
    Tell({from, edit.removed, edit.inserted, false});
    history_.Record(std::move(edit), kind);
    return true;
}

// A large edit copies nothing for undo: the removed text is cut out whole
// and kept, and the inserted one is cut out when the edit is undone. The
// history keeps what the document gave up, so the two together stay within
// the document's limit, older steps giving way.
bool TextEditor::ApplyWholeEdit(std::size_t from, std::size_t to, std::string_view bytes,
                                EditKind kind) {
    TextEdit edit;
    edit.at = from;
    edit.whole = true;
    edit.removedSize = to - from;
    edit.insertedSize = bytes.size();
    history_.ForgetRedo();
    MakeRoom(document_.Size() + bytes.size());
    history_.ReserveStep();
    edit.away = document_.Cut(from, edit.removedSize);
    try {
        if (!bytes.empty() && !document_.Insert(from, bytes)) {
            (void)document_.Put(from, edit.away);
            return false;
        }
    } catch (const std::bad_alloc&) {
        (void)document_.Put(from, edit.away);
        throw;
    }
    caret_ = anchor_ = from + bytes.size();
    Tell({from, {}, {}, true});
    history_.Record(std::move(edit), kind);
    return true;
}

bool TextEditor::Undo() {
    TextEdit* edit = history_.NextUndo();
    if (edit == nullptr || !ApplyHistoryStep(*edit, false)) {
        return false;
    }
    history_.Undone();
    return true;
}

bool TextEditor::Redo() {
    TextEdit* edit = history_.NextRedo();
    if (edit == nullptr || !ApplyHistoryStep(*edit, true)) {
        return false;
    }
    history_.Redone();
    return true;
}

// The `count` bytes at `from` go to `to` (counted in the text without
// them), as their blocks; false, changing nothing, where they cannot.
bool TextEditor::MoveStretch(std::size_t from, std::size_t count, std::size_t to) {
    CutText moving = document_.Cut(from, count);
    try {
        if (document_.Put(to, moving)) {
            return true;
        }
    } catch (const std::bad_alloc&) {
        (void)document_.Put(from, moving);
        throw;
    }
    (void)document_.Put(from, moving);
    return false;
}

// Of a whole edit the text in the document is cut out and the one kept
// away put in its place: undo and redo alike, and neither copies.
bool TextEditor::SwapWhole(TextEdit& edit, bool redo) {
    if (edit.moved) {
        return redo ? MoveStretch(edit.at, edit.removedSize, edit.movedTo)
                    : MoveStretch(edit.movedTo, edit.removedSize, edit.at);
    }
    CutText present = document_.Cut(edit.at, redo ? edit.removedSize : edit.insertedSize);
    bool done = false;
    try {
        done = document_.Put(edit.at, edit.away);
    } catch (const std::bad_alloc&) {
        (void)document_.Put(edit.at, present);
        throw;
    }
    if (!done) {
        (void)document_.Put(edit.at, present);
        return false;
    }
    edit.away = std::move(present);
    return true;
}

bool TextEditor::ApplyHistoryStep(TextEdit& edit, bool redo) {
    if (!edit.whole) {
        SwapCopied(edit, redo);
    } else if (!SwapWhole(edit, redo)) {
        return false;
    }
    if (redo) {
        const std::size_t start = edit.moved ? edit.movedTo : edit.at;
        caret_ = anchor_ = start + edit.InsertedSize();
    } else {
        caret_ = anchor_ = edit.CaretAfterUndo();
    }
    ForgetGoal();
    if (edit.whole) {
        Tell({edit.moved ? std::min(edit.at, edit.movedTo) : edit.at, {}, {}, true});
    } else {
        const std::string& gone = redo ? edit.removed : edit.inserted;
        Tell({edit.at, gone, redo ? edit.inserted : edit.removed, false});
    }
    return true;
}

// Of an edit whose texts were copied, the one in the document gives way to
// the other. The text was there before, and a limit measured since (the
// disk's room) may have come down below it: it comes back all the same.
void TextEditor::SwapCopied(const TextEdit& edit, bool redo) {
    const std::size_t limit = document_.Limit();
    document_.SetLimit(ReportDocument::kUnlimited);
    const std::string& gone = redo ? edit.removed : edit.inserted;
    try {
        ReplaceInDocument(edit.at, gone.size(), redo ? edit.inserted : edit.removed);
    } catch (const std::bad_alloc&) {
        document_.SetLimit(limit);
        throw;
    }
    document_.SetLimit(limit);
}

// Inserting first keeps the text whole should the insertion fail for want of
// memory; only where the text would pass its limit until the erasure is the
// old text erased first.
void TextEditor::ReplaceInDocument(std::size_t at, std::size_t count, std::string_view bytes) {
    if (document_.Fits(bytes.size())) {
        document_.Insert(at, bytes);
        document_.Erase(at + bytes.size(), count);
    } else {
        document_.Erase(at, count);
        document_.Insert(at, bytes);
    }
}

// The history's oldest steps go until a text of `size` bytes and what the
// history keeps away from it fit within the limit together; an emptied text
// whose last kept stretch has gone gives its file's space back.
void TextEditor::MakeRoom(std::size_t size) {
    const std::size_t limit = document_.Limit();
    bool forgot = false;
    while (history_.HeldBytes() > 0 && (size > limit || history_.HeldBytes() > limit - size) &&
           history_.ForgetOldest()) {
        forgot = true;
    }
    if (forgot) {
        document_.Reclaim();
    }
}

bool TextEditor::AppendByProgram(std::string_view bytes) {
    if (!document_.TakesAppend(bytes.size())) {
        return false;
    }
    // Only the end of the text moves, so every step of the history still
    // finds its text where it left it.
    MakeRoom(document_.Size() + bytes.size());
    // Looked at before the text grows: at most the last byte is read, and
    // only where the caret stands just before it.
    const bool caretAtEnd = AtEnd(caret_);
    const bool anchorAtEnd = anchor_ == caret_ ? caretAtEnd : AtEnd(anchor_);
    if (!document_.Append(bytes)) {
        return false;
    }
    if (bytes.empty()) {
        return true;
    }
    // A caret or anchor at the end goes on with the text, as a cursor of
    // Qt's does after an insertion where it stands; Up and Down still aim
    // at the x where the caret was. A CR that ends the text waits for its LF.
    const std::size_t end = document_.Size() - (bytes.back() == '\r' ? 1 : 0);
    if (caretAtEnd) {
        if (goalX_ < 0 && goalAt_ == kNoGoal) {
            goalAt_ = caret_;
        }
        caret_ = end;
    }
    if (anchorAtEnd) {
        anchor_ = end;
    }
    return true;
}

bool TextEditor::AtEnd(std::size_t position) const {
    const std::size_t size = document_.Size();
    return position >= size || (position + 1 == size && document_.ByteAt(position) == '\r');
}

std::size_t TextEditor::EndOfText() const {
    return document_.LineEnd(document_.LineCount() - 1);
}

void TextEditor::UseFile(std::unique_ptr<BlockFile> file, std::size_t cacheBlocks) {
    history_.Clear();
    document_.UseFile(std::move(file), cacheBlocks);
    Emptied();
}

void TextEditor::Clear() {
    history_.Clear();
    document_.Clear();
    Emptied();
}

void TextEditor::Emptied() {
    caret_ = 0;
    anchor_ = 0;
    ForgetGoal();
    Tell({0, {}, {}, true});
}

void TextEditor::Tell(const TextChange& change) const {
    if (listener_) {
        listener_(change);
    }
}

}  // namespace velgor

#include "text_editor.h"

#include <algorithm>
#include <cstdlib>

#include "caret_steps.h"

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
    goalX_ = -1;
}

void TextEditor::SelectAll() {
    anchor_ = 0;
    caret_ = document_.Size();
}

void TextEditor::MoveTo(std::size_t position, bool select) {
    caret_ = std::min(position, document_.Size());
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
            return document_.LineEnd(document_.LineCount() - 1);
    }
    return caret_;
}

void TextEditor::Step(CaretStep step, bool select) {
    goalX_ = -1;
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
        const auto from = static_cast<std::size_t>(line);
        goalX_ = measure.XOf(from, caret_ - document_.LineStart(from));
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
    ApplyEdit(low, high, swapped, EditKind::kOther);
    caret_ = anchor_ = at < from ? at + moved.size() : at;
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

bool TextEditor::ReplaceSelection(std::string_view bytes, EditKind kind) {
    if (!Fits(bytes.size())) {
        return false;
    }
    ApplyEdit(SelectionStart(), SelectionEnd(), bytes, kind);
    return true;
}

void TextEditor::EraseRange(std::size_t from, std::size_t to, EditKind kind) {
    if (from >= to) {
        return;
    }
    ApplyEdit(from, to, {}, kind);
}

void TextEditor::ApplyEdit(std::size_t from, std::size_t to, std::string_view bytes,
                           EditKind kind) {
    goalX_ = -1;
    const std::size_t removed = to - from;
    if ((removed > kLargestHeld || bytes.size() > kLargestHeld) &&
        ApplyLargeEdit(from, to, bytes, kind)) {
        return;
    }
    if (removed + bytes.size() > EditHistory::kMaxBytes) {
        // Too large to undo: not even copied for the history.
        history_.Clear();
        ReplaceInDocument(from, removed, bytes);
        caret_ = anchor_ = from + bytes.size();
        Tell({from, {}, {}, true});
        return;
    }
    // What the history needs is allocated before the text changes.
    TextEdit edit{from, document_.Slice(from, removed), std::string(bytes), caret_, anchor_};
    history_.ReserveStep();
    ReplaceInDocument(from, removed, bytes);
    caret_ = anchor_ = from + bytes.size();
    Tell({from, edit.removed, edit.inserted, false});
    history_.Record(std::move(edit), kind);
}

bool TextEditor::Undo() {
    const TextEdit* edit = history_.NextUndo();
    if (edit == nullptr) {
        return false;
    }
    ApplyHistoryStep(*edit, false);
    history_.Undone();
    return true;
}

bool TextEditor::Redo() {
    const TextEdit* edit = history_.NextRedo();
    if (edit == nullptr) {
        return false;
    }
    ApplyHistoryStep(*edit, true);
    history_.Redone();
    return true;
}

bool TextEditor::ApplyLargeEdit(std::size_t from, std::size_t to, std::string_view bytes,
                                EditKind kind) {
    // The large texts go to disk before the text changes: the history then
    // holds no copy of them in memory, however large, and can undo any edit.
    TextEdit edit{from, {}, {}, caret_, anchor_, std::nullopt, std::nullopt};
    const std::size_t removed = to - from;
    if (removed > kLargestHeld) {
        edit.storedRemoved = StoreRange(from, removed);
        if (!edit.storedRemoved) {
            return false;
        }
    } else {
        edit.removed = document_.Slice(from, removed);
    }
    if (bytes.size() > kLargestHeld) {
        edit.storedInserted = StoreBytes(bytes);
        if (!edit.storedInserted) {
            return false;
        }
    } else {
        edit.inserted = std::string(bytes);
    }
    history_.ReserveStep();
    ReplaceInDocument(from, removed, bytes);
    caret_ = anchor_ = from + bytes.size();
    Tell({from, {}, {}, true});
    history_.Record(std::move(edit), kind);
    return true;
}

BlockFile* TextEditor::Store() {
    if (!storeTried_) {
        storeTried_ = true;
        store_ = OpenBlockFile(BlockFileDirectories(
            [](const char* name) -> const char* { return std::getenv(name); }));
    }
    return store_.get();
}

std::optional<StoredText> TextEditor::StoreRange(std::size_t from, std::size_t count) {
    BlockFile* store = Store();
    if (store == nullptr) {
        return std::nullopt;
    }
    // In slices, so that not even the copy passes through memory whole.
    const std::uint64_t start = store->End();
    for (std::size_t done = 0; done < count; done += kLargestHeld) {
        std::uint64_t offset = 0;
        if (!store->Add(document_.Slice(from + done, std::min(kLargestHeld, count - done)),
                        offset)) {
            return std::nullopt;
        }
    }
    return StoredText{start, count};
}

std::optional<StoredText> TextEditor::StoreBytes(std::string_view bytes) {
    BlockFile* store = Store();
    std::uint64_t offset = 0;
    if (store == nullptr || !store->Add(bytes, offset)) {
        return std::nullopt;
    }
    return StoredText{offset, bytes.size()};
}

void TextEditor::ReplaceFromStore(std::size_t at, std::size_t count, const StoredText& stored) {
    // As ReplaceInDocument: the stored text goes in first, slice by slice.
    const bool insertFirst = document_.Fits(stored.size);
    if (!insertFirst) {
        document_.Erase(at, count);
    }
    std::string slice;
    for (std::size_t done = 0; done < stored.size; done += kLargestHeld) {
        slice.resize(std::min(kLargestHeld, stored.size - done));
        if (!store_->Read(stored.offset + done, slice.size(), slice.data())) {
            break;  // the disk failed: what could be read is back
        }
        document_.Insert(at + done, slice);
    }
    if (insertFirst) {
        document_.Erase(at + stored.size, count);
    }
}

void TextEditor::ApplyHistoryStep(const TextEdit& edit, bool redo) {
    const std::optional<StoredText>& storedBack = redo ? edit.storedInserted : edit.storedRemoved;
    if (edit.storedRemoved || edit.storedInserted) {
        const std::size_t gone = redo ? edit.RemovedSize() : edit.InsertedSize();
        if (storedBack) {
            ReplaceFromStore(edit.at, gone, *storedBack);
        } else {
            ReplaceInDocument(edit.at, gone, redo ? edit.inserted : edit.removed);
        }
        const std::size_t back = redo ? edit.InsertedSize() : edit.RemovedSize();
        if (redo) {
            caret_ = anchor_ = edit.at + back;
        } else {
            caret_ = edit.caretBefore;
            anchor_ = edit.anchorBefore;
        }
        goalX_ = -1;
        Tell({edit.at, {}, {}, true});
        return;
    }
    const std::string& gone = redo ? edit.removed : edit.inserted;
    const std::string& back = redo ? edit.inserted : edit.removed;
    ReplaceInDocument(edit.at, gone.size(), back);
    if (redo) {
        caret_ = anchor_ = edit.at + back.size();
    } else {
        caret_ = edit.caretBefore;
        anchor_ = edit.anchorBefore;
    }
    goalX_ = -1;
    Tell({edit.at, gone, back, false});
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

bool TextEditor::AppendByProgram(std::string_view bytes) {
    // Only the end of the text moves, so every step of the history still
    // finds its text where it left it.
    return document_.Append(bytes);
}

void TextEditor::Clear() {
    document_.Clear();
    history_.Clear();
    if (store_) {
        store_->Empty();
    }
    caret_ = 0;
    anchor_ = 0;
    goalX_ = -1;
    Tell({0, {}, {}, true});
}

void TextEditor::Tell(const TextChange& change) const {
    if (listener_) {
        listener_(change);
    }
}

}  // namespace velgor

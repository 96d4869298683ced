// The report view's keys and mouse.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <array>

#include "caret_steps.h"
#include "report_line.h"
#include "report_view.h"

namespace velgor {

namespace {

enum class Move {
    NextChar,
    PreviousChar,
    NextWord,
    PreviousWord,
    NextLine,
    PreviousLine,
    LineStart,
    LineEnd,
    DocumentStart,
    DocumentEnd,
    NextPage,
    PreviousPage
};

struct MoveKey {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

constexpr std::array<MoveKey, 24> kMoveKeys = {{
    {QKeySequence::MoveToNextChar, Move::NextChar, false},
    {QKeySequence::MoveToPreviousChar, Move::PreviousChar, false},
    {QKeySequence::MoveToNextWord, Move::NextWord, false},
    {QKeySequence::MoveToPreviousWord, Move::PreviousWord, false},
    {QKeySequence::MoveToNextLine, Move::NextLine, false},
    {QKeySequence::MoveToPreviousLine, Move::PreviousLine, false},
    {QKeySequence::MoveToStartOfLine, Move::LineStart, false},
    {QKeySequence::MoveToEndOfLine, Move::LineEnd, false},
    {QKeySequence::MoveToStartOfDocument, Move::DocumentStart, false},
    {QKeySequence::MoveToEndOfDocument, Move::DocumentEnd, false},
    {QKeySequence::MoveToNextPage, Move::NextPage, false},
    {QKeySequence::MoveToPreviousPage, Move::PreviousPage, false},
    {QKeySequence::SelectNextChar, Move::NextChar, true},
    {QKeySequence::SelectPreviousChar, Move::PreviousChar, true},
    {QKeySequence::SelectNextWord, Move::NextWord, true},
    {QKeySequence::SelectPreviousWord, Move::PreviousWord, true},
    {QKeySequence::SelectNextLine, Move::NextLine, true},
    {QKeySequence::SelectPreviousLine, Move::PreviousLine, true},
    {QKeySequence::SelectStartOfLine, Move::LineStart, true},
    {QKeySequence::SelectEndOfLine, Move::LineEnd, true},
    {QKeySequence::SelectStartOfDocument, Move::DocumentStart, true},
    {QKeySequence::SelectEndOfDocument, Move::DocumentEnd, true},
    {QKeySequence::SelectNextPage, Move::NextPage, true},
    {QKeySequence::SelectPreviousPage, Move::PreviousPage, true},
}};

constexpr std::array<QKeySequence::StandardKey, 9> kEditKeys = {
    {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
     QKeySequence::Redo, QKeySequence::SelectAll, QKeySequence::Delete,
     QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord}};

bool IsTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty() || (event.modifiers() & Qt::ControlModifier) != 0) {
        return false;
    }
    return text.at(0).isPrint() || text.at(0) == QLatin1Char('\t');
}

bool IsReturn(const QKeyEvent& event) {
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Keys the view handles itself, which shortcuts of the window must not take.
bool IsViewKey(const QKeyEvent& event) {
    for (const MoveKey& entry : kMoveKeys) {
        if (event.matches(entry.key)) {
            return true;
        }
    }
    for (const QKeySequence::StandardKey key : kEditKeys) {
        if (event.matches(key)) {
            return true;
        }
    }
    return IsTypedText(event) || IsReturn(event) || event.key() == Qt::Key_Backspace;
}

}  // namespace

bool ReportView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsViewKey(*key)) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && !tabChangesFocus_) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier) == 0) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void ReportView::keyPressEvent(QKeyEvent* event) {
    if (HandleMoveKey(event) || HandleEditKey(event)) {
        event->accept();
        return;
    }
    event->ignore();
}

bool ReportView::HandleMoveKey(QKeyEvent* event) {
    const MoveKey* found = nullptr;
    for (const MoveKey& entry : kMoveKeys) {
        if (event->matches(entry.key)) {
            found = &entry;
            break;
        }
    }
    if (found == nullptr) {
        return false;
    }
    const bool vertical = found->move == Move::NextLine || found->move == Move::PreviousLine ||
                          found->move == Move::NextPage || found->move == Move::PreviousPage;
    if (!vertical) {
        goalX_ = -1;
    }
    MoveCaret(MoveTarget(static_cast<int>(found->move), found->select), found->select);
    return true;
}

std::size_t ReportView::MoveTarget(int how, bool select) {
    const std::size_t line = document_.LineOf(caret_);
    const long page = FullLinesInView();
    switch (static_cast<Move>(how)) {
        case Move::NextChar:
            // Without Shift, a selection collapses to its end.
            return HasSelection() && !select ? SelectionEnd() : NextPosition(document_, caret_);
        case Move::PreviousChar:
            return HasSelection() && !select ? SelectionStart()
                                             : PreviousPosition(document_, caret_);
        case Move::NextWord:
            return NextWordStart(document_, caret_);
        case Move::PreviousWord:
            return PreviousWordStart(document_, caret_);
        case Move::NextLine:
            return LineMoved(caret_, 1);
        case Move::PreviousLine:
            return LineMoved(caret_, -1);
        case Move::LineStart:
            return document_.LineStart(line);
        case Move::LineEnd:
            return document_.LineEnd(line);
        case Move::DocumentStart:
            return 0;
        case Move::DocumentEnd:
            return document_.LineEnd(document_.LineCount() - 1);
        case Move::NextPage:
        case Move::PreviousPage: {
            // The view moves by a page as well.
            const long lines = static_cast<Move>(how) == Move::NextPage ? page : -page;
            const std::size_t target = LineMoved(caret_, lines);
            const long top = static_cast<long>(TopLine()) + lines;
            ScrollToLine(static_cast<std::size_t>(std::max(0L, top)));
            return target;
        }
    }
    return caret_;
}

std::size_t ReportView::LineMoved(std::size_t position, long lines) {
    const auto line = static_cast<long>(document_.LineOf(position));
    const auto last = static_cast<long>(document_.LineCount()) - 1;
    const long wanted = line + lines;
    // Past the first or last line the caret goes to the text's start or end.
    if (wanted < 0) {
        return 0;
    }
    if (wanted > last) {
        return document_.LineEnd(static_cast<std::size_t>(last));
    }
    if (goalX_ < 0) {
        goalX_ = LayOut(static_cast<std::size_t>(line))
                     .XOf(position - document_.LineStart(static_cast<std::size_t>(line)));
    }
    const auto target = static_cast<std::size_t>(wanted);
    return document_.LineStart(target) + LayOut(target).ColumnAt(goalX_);
}

bool ReportView::HandleEditKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return true;
    }
    return !readOnly_ && HandleChangeKey(event);
}

bool ReportView::HandleChangeKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        paste();
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Delete)) {
        EraseSelectionOr(caret_, NextPosition(document_, caret_));
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        EraseSelectionOr(PreviousWordStart(document_, caret_), caret_);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        EraseSelectionOr(caret_, NextWordStart(document_, caret_));
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        EraseSelectionOr(PreviousPosition(document_, caret_), caret_);
    } else if (IsReturn(*event)) {
        history_.EndTyping();
        ReplaceWithText(QStringLiteral("\n"));
    } else if (IsTypedText(*event)) {
        ReplaceWithText(event->text());
    } else {
        return false;
    }
    return true;
}

void ReportView::mousePressEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !readOnly_) {
        // X11's pasting of the selection with the middle button.
        MoveCaret(PositionAt(event->position().toPoint()), false);
        ReplaceWithText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    goalX_ = -1;
    wordDrag_ = false;
    const QPoint at = event->position().toPoint();
    const bool third = tripleArmed_ &&
                       event->timestamp() - tripleTime_ <
                           static_cast<quint64>(QApplication::doubleClickInterval()) &&
                       (at - tripleAt_).manhattanLength() < QApplication::startDragDistance();
    tripleArmed_ = false;
    if (third) {
        // A third click soon after a double-click selects the line with its
        // line break. The events' own times decide, not a timer.
        const std::size_t line = document_.LineOf(PositionAt(at));
        const std::size_t end = line + 1 < document_.LineCount() ? document_.LineStart(line + 1)
                                                                 : document_.LineEnd(line);
        SetSelection(document_.LineStart(line), end);
        dragging_ = false;
        event->accept();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    MoveCaret(PositionAt(event->position().toPoint()), extend);
    dragging_ = true;
    dragAt_ = event->position().toPoint();
    event->accept();
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || (event->buttons() & Qt::LeftButton) == 0) {
        event->ignore();
        return;
    }
    dragAt_ = event->position().toPoint();
    // A point above or below the view puts the caret on the line beyond
    // it, which scrolls by a line; the timer goes on while the pointer
    // stays outside.
    DragTo(PositionAt(dragAt_));
    if (viewport()->rect().contains(dragAt_)) {
        autoScroll_.stop();
    } else if (!autoScroll_.isActive()) {
        autoScroll_.start(50, this);
    }
    event->accept();
}

void ReportView::AutoScroll() {
    if (!dragging_ || viewport()->rect().contains(dragAt_)) {
        autoScroll_.stop();
        return;
    }
    DragTo(PositionAt(dragAt_));
}

void ReportView::DragTo(std::size_t position) {
    if (!wordDrag_) {
        MoveCaret(position, true);
        return;
    }
    // After a double-click the selection grows by whole words, always
    // holding the word first clicked.
    const auto [start, end] = WordAround(document_, position);
    if (start < wordStart_) {
        anchor_ = wordEnd_;
        MoveCaret(start, true);
    } else {
        anchor_ = wordStart_;
        MoveCaret(std::max(end, wordEnd_), true);
    }
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    dragging_ = false;
    wordDrag_ = false;
    autoScroll_.stop();
    QClipboard* clipboard = QGuiApplication::clipboard();
    constexpr std::size_t kLargestSelectionCopy = std::size_t{16} * 1024 * 1024;
    if (clipboard->supportsSelection() && HasSelection() &&
        SelectionEnd() - SelectionStart() <= kLargestSelectionCopy) {
        const std::string selected = SelectedUtf8();
        clipboard->setText(
            QString::fromUtf8(selected.data(), static_cast<qsizetype>(selected.size())),
            QClipboard::Selection);
    }
    event->accept();
}

void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const auto [start, end] = WordAround(document_, PositionAt(event->position().toPoint()));
    SetSelection(start, end);
    wordStart_ = start;
    wordEnd_ = end;
    dragging_ = true;
    wordDrag_ = true;
    tripleAt_ = event->position().toPoint();
    tripleTime_ = event->timestamp();
    tripleArmed_ = true;
    event->accept();
}

}  // namespace velgor

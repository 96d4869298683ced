// The report view's keys and mouse.
#include <QApplication>
#include <QClipboard>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <cstdint>

#include "view/auto_scroll.h"
#include "view/report_view.h"

namespace velgor {

namespace {

// A caret move: one of the editor's steps, or by lines or pages (up when
// negative).
struct Move {
    // Read only when `lines` and `pages` are both zero, so a default Move is a step to the next
    // character.
    CaretStep step = CaretStep::kNextChar;
    int lines = 0;
    int pages = 0;
};

constexpr Move Step(CaretStep step) {
    return {step, 0, 0};
}
// The step is a filler: HandleMoveKey looks at pages and lines first and never reaches it when
// either is nonzero.
constexpr Move Lines(int lines) {
    return {CaretStep::kNextChar, lines, 0};
}
constexpr Move Pages(int pages) {
    return {CaretStep::kNextChar, 0, pages};
}

// `select` tells whether the move keeps the anchor and extends the selection; the Select keys
// below reuse the moves of their MoveTo twins with it set.
struct MoveKey {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

// HandleMoveKey takes the first row that matches. The array size must grow with the rows: too
// small a count fails to compile, but too large a one quietly leaves zero-filled rows at the end.
constexpr std::array<MoveKey, 24> kMoveKeys = {{
    {QKeySequence::MoveToNextChar, Step(CaretStep::kNextChar), false},
    {QKeySequence::MoveToPreviousChar, Step(CaretStep::kPreviousChar), false},
    {QKeySequence::MoveToNextWord, Step(CaretStep::kNextWord), false},
    {QKeySequence::MoveToPreviousWord, Step(CaretStep::kPreviousWord), false},
    {QKeySequence::MoveToNextLine, Lines(1), false},
    {QKeySequence::MoveToPreviousLine, Lines(-1), false},
    {QKeySequence::MoveToStartOfLine, Step(CaretStep::kLineStart), false},
    {QKeySequence::MoveToEndOfLine, Step(CaretStep::kLineEnd), false},
    {QKeySequence::MoveToStartOfDocument, Step(CaretStep::kDocumentStart), false},
    {QKeySequence::MoveToEndOfDocument, Step(CaretStep::kDocumentEnd), false},
    {QKeySequence::MoveToNextPage, Pages(1), false},
    {QKeySequence::MoveToPreviousPage, Pages(-1), false},
    {QKeySequence::SelectNextChar, Step(CaretStep::kNextChar), true},
    {QKeySequence::SelectPreviousChar, Step(CaretStep::kPreviousChar), true},
    {QKeySequence::SelectNextWord, Step(CaretStep::kNextWord), true},
    {QKeySequence::SelectPreviousWord, Step(CaretStep::kPreviousWord), true},
    {QKeySequence::SelectNextLine, Lines(1), true},
    {QKeySequence::SelectPreviousLine, Lines(-1), true},
    {QKeySequence::SelectStartOfLine, Step(CaretStep::kLineStart), true},
    {QKeySequence::SelectEndOfLine, Step(CaretStep::kLineEnd), true},
    {QKeySequence::SelectStartOfDocument, Step(CaretStep::kDocumentStart), true},
    {QKeySequence::SelectEndOfDocument, Step(CaretStep::kDocumentEnd), true},
    {QKeySequence::SelectNextPage, Pages(1), true},
    {QKeySequence::SelectPreviousPage, Pages(-1), true},
}};

// The keys with modifiers that Qt's text boxes keep from the window's
// shortcuts (QInputControl::isCommonTextEditShortcut).
constexpr std::array<QKeySequence::StandardKey, 18> kKeptKeys = {
    {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Redo,
     QKeySequence::Undo, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
     QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
     QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
     QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
     QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock,
     QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
     QKeySequence::SelectAll}};

// What Qt's text boxes take for typed text (QInputControl::isAcceptableInput).
bool IsTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    // Keys such as the arrows or a lone Shift bring no text.
    if (text.isEmpty()) {
        return false;
    }
    const QChar first = text.at(0);
    // Formatting characters (ZWNJ, ZWJ, direction marks) come with Ctrl+Shift
    // on some keyboards.
    if (first.category() == QChar::Other_Format) {
        // Decided before the modifiers are looked at, since the Ctrl+Shift test below would refuse
        // these characters.
        return true;
    }
    // Ctrl and Ctrl+Shift make commands, Ctrl+Alt is AltGr on some keyboards.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Whole values are compared, not single bits: Ctrl+Alt equals neither and goes on to the
    // character test, so AltGr characters can still be typed.
    if (modifiers == Qt::ControlModifier ||
        modifiers == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    // A character beyond U+FFFF comes as two UTF-16 units, neither printable alone: U+1F600 is
    // D83D followed by DE00. The size is tested first so that at(1) is not read past the end.
    const bool beyondTheBmp =
        first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
    // Tab is a control character and not printable, so it has to be named; Escape and Backspace,
    // control characters too, are refused here.
    return first.isPrint() || first.category() == QChar::Other_PrivateUse || beyondTheBmp ||
           first == QLatin1Char('\t');
}

// Return or Enter, with Shift at most: with Ctrl or Alt it is not the box's
// key, as in Qt's text boxes, and goes on to the window.
bool IsReturn(const QKeyEvent& event) {
    // Enter on the number pad carries KeypadModifier, so that bit is masked out with Shift.
    // Ctrl+Enter leaves ControlModifier over and fails the test below.
    const Qt::KeyboardModifiers others =
        event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) &&
           others == Qt::NoModifier;
}

// Ctrl+Shift+Insert pastes the X11 primary selection, as in Qt's text boxes.
bool PastesSelection(const QKeyEvent& event) {
    // Where the platform has no primary selection this is false, and a key that matches Paste
    // reads the ordinary clipboard instead.
    return QGuiApplication::clipboard()->supportsSelection() &&
           event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
           event.key() == Qt::Key_Insert;
}

// The keys that shortcuts of the window must not take, as Qt's text boxes
// keep them: plain and shifted keys that type or edit, and the common
// commands; the rest, Ctrl+Backspace or Page Down say, a shortcut may take.
bool IsKeptFromShortcuts(const QKeyEvent& event) {
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier ||
        modifiers == Qt::KeypadModifier) {
        static constexpr std::array<int, 11> kEditing = {
            Qt::Key_Return, Qt::Key_Enter,     Qt::Key_Delete, Qt::Key_Home,
            Qt::Key_End,    Qt::Key_Backspace, Qt::Key_Left,   Qt::Key_Right,
            Qt::Key_Up,     Qt::Key_Down,      Qt::Key_Tab};
        // Qt numbers the keys of printable characters by their character codes, A being 0x41, and
        // its special keys from Key_Escape up. The comparison therefore covers all plain typing,
        // and the list adds the special keys that edit; Escape itself is in neither and stays open
        // to shortcuts.
        return event.key() < Qt::Key_Escape ||
               std::find(kEditing.begin(), kEditing.end(), event.key()) != kEditing.end();
    }
    return std::any_of(kKeptKeys.begin(), kKeptKeys.end(),
                       [&](QKeySequence::StandardKey key) { return event.matches(key); });
}

}  // namespace

// Qt first offers a key that may be a shortcut as a ShortcutOverride. Accepting that only claims
// the key: it then arrives as a normal KeyPress, and the work is done in keyPressEvent.
bool ReportView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsKeptFromShortcuts(*key)) {
            key->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && !tabChangesFocus_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event would use Tab to move the focus before keyPressEvent saw it, so Tab is
        // passed on directly when it is to be typed. Ctrl+Tab still goes to the base class.
        if (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ControlModifier) == 0) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

// The handlers are tried in turn and the first to return true ends the search. The find keys can
// come last because HandleChangeKey's typed-text test refuses them: Ctrl+F for its modifier, F3
// for its empty text, Escape as a control character.
void ReportView::keyPressEvent(QKeyEvent* event) {
    if (HandleMoveKey(event) || HandleEditKey(event) || HandleFindKey(event)) {
        event->accept();
        return;
    }
    // Key events start out accepted, so an unused one must be ignored explicitly to reach the
    // parent widget.
    event->ignore();
}

// Runs the move of the first matching row. Shift+Page Up, for one, finds Pages(-1) with `select`
// set and becomes MoveByPages(-1, true).
bool ReportView::HandleMoveKey(QKeyEvent* event) {
    for (const MoveKey& entry : kMoveKeys) {
        if (!event->matches(entry.key)) {
            continue;
        }
        const Move& move = entry.move;
        if (move.pages != 0) {
            MoveByPages(move.pages, entry.select);
        } else if (move.lines != 0) {
            MoveCaretBy([&] { editor_.MoveLines(move.lines, entry.select, *this); });
        } else {
            MoveCaretBy([&] { editor_.Step(move.step, entry.select); });
        }
        return true;
    }
    return false;
}

// Copy and Select All leave the text as it is; keys that change it are left to HandleChangeKey.
bool ReportView::HandleEditKey(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        // Offered here as at the end of a mouse selection in mouseReleaseEvent.
        OfferSelection();
        return true;
    }
    return HandleChangeKey(event);
}

// The order of the tests matters: commands come before typed text, and Return with Shift before
// Return alone, since IsReturn accepts both.
bool ReportView::HandleChangeKey(QKeyEvent* event) {
    // The inner function holds `step` by reference, so it has to run before this call returns.
    const auto erase = [this](CaretStep step) {
        Edit([&] {
            editor_.Erase(step);
            return true;
        });
    };
    if (event->matches(QKeySequence::Cut)) {
        cut();
    } else if (event->matches(QKeySequence::Paste)) {
        // Ctrl+Shift+Insert counts as Paste among Qt's X11 key bindings, so the source is chosen
        // only after the match.
        PasteFrom(PastesSelection(*event) ? QClipboard::Selection : QClipboard::Clipboard);
    } else if (event->matches(QKeySequence::Undo)) {
        undo();
    } else if (event->matches(QKeySequence::Redo)) {
        redo();
    } else if (event->matches(QKeySequence::Delete)) {
        erase(CaretStep::kNextChar);
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        erase(CaretStep::kPreviousWord);
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        erase(CaretStep::kNextWord);
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        Edit([this] {
            editor_.EraseToLineEnd();
            return true;
        });
    } else if (event->key() == Qt::Key_Backspace &&
               (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        // Shift is masked out, so Shift+Backspace erases one character like Backspace alone; with
        // Ctrl or Alt the key gets here only if no command above matched, and is not taken by this
        // branch.
        erase(CaretStep::kPreviousChar);
    } else if (IsReturn(*event) && (event->modifiers() & Qt::ShiftModifier) != 0) {
        TypeLineSeparator();
    } else if (IsReturn(*event)) {
        // A literal LF is inserted because the key's own text is a carriage return.
        InsertText(QStringLiteral("\n"), false);
    } else if (IsTypedText(*event)) {
        ReplaceWithText(event->text());
    } else {
        return false;
    }
    return true;
}

namespace {

PointerSelection::Point PointOf(QPoint point) {
    return {point.x(), point.y()};
}

QPoint QPointOf(PointerSelection::Point point) {
    return {point.x, point.y};
}

PointerSelection::Limits DesktopLimits() {
    // Timestamps of Qt's mouse events are unsigned 64-bit milliseconds, so the interval is brought
    // to the same type and unit. Both limits are read anew at each use and follow changes to the
    // desktop's settings.
    return {static_cast<std::uint64_t>(QApplication::doubleClickInterval()),
            QApplication::startDragDistance()};
}

}  // namespace

void ReportView::mousePressEvent(QMouseEvent* event) {
    // PreeditOffsetAt gives -1 when there is no composition or the point is off its line. The flag
    // is set anew at each press and read by mouseMoveEvent to tell a drag that began on the
    // composition.
    pressedOnPreedit_ = PreeditOffsetAt(event->position().toPoint()) >= 0;
    if (pressedOnPreedit_) {
        preeditPressAt_ = event->position().toPoint();
        event->accept();  // on the composition: the input method's, at the release
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // X11's pasting of the selection with the middle button.
        MoveCaret(PositionAt(event->position().toPoint()), false);
        // The caret has just been moved without keeping the anchor, so the text goes in at the
        // click and does not replace what was selected before.
        ReplaceWithText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must come before the positions are worked out: committing the composition can change the
    // text, and a hit or selection taken earlier would then point at the wrong place.
    CommitPreedit();
    editor_.ForgetGoal();
    const QPoint at = event->position().toPoint();
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const std::pair<std::size_t, std::size_t> selection{editor_.SelectionStart(),
                                                        editor_.SelectionEnd()};
    event->accept();
    // `pointer_` decides what the press means from the hit, the time, Shift and the old selection,
    // and returns a Result; only Show applies it to the view.
    Show(pointer_.Press(Document(), HitAt(at), PointOf(at), event->timestamp(), shift, selection,
                        DesktopLimits()));
}

void ReportView::mouseMoveEvent(QMouseEvent* event) {
    // During a move button() names no button, so the held ones are read from buttons().
    if ((event->buttons() & Qt::LeftButton) == 0) {
        event->ignore();
        return;
    }
    event->accept();
    const QPoint at = event->position().toPoint();
    if (pressedOnPreedit_ && !preedit_.isEmpty() &&
        PreeditOffsetAt(at) != PreeditOffsetAt(preeditPressAt_)) {
        // Dragged off where it was pressed: the composition ends, and the
        // caret goes to where the press was.
        CommitPreedit();
        // Worked out after the commit, against the text as it then stands. With the composition
        // gone, later moves of this drag pass the test above and go on to `pointer_`.
        MoveCaret(PositionAt(preeditPressAt_), false);
        return;
    }
    if (pointer_.MayDragText()) {
        // Until the pointer has gone the desktop's drag distance, a press that may drag text
        // changes nothing, so it can still end as a click in mouseReleaseEvent.
        if (pointer_.DragsText(PointOf(at), DesktopLimits())) {
            DragSelection();
        }
        return;
    }
    if (!pointer_.Dragging()) {
        return;
    }
    // The point is stored as it is, outside the view or not, because AutoScroll reads it back to
    // see how far out the pointer is. Only the selection gets the clamped one.
    pointer_.DragTo(PointOf(at));
    // Outside the view the selection reaches to its edge, and the timer
    // scrolls on from there.
    ExtendTo(InsideView(at));
    if (viewport()->rect().contains(at)) {
        autoScroll_->stop();
    } else if (!autoScroll_->isActive()) {
        // Started only if idle: each restart would begin the wait again, and steady mouse movement
        // outside the view could hold off scrolling. AutoScroll sets the later intervals by
        // distance.
        autoScroll_->start(AutoScrollInterval(0));
    }
}

void ReportView::AutoScroll() {
    const QRect visible = viewport()->rect();
    const QPoint at = QPointOf(pointer_.DragPoint());
    if (!pointer_.Dragging() || visible.contains(at)) {
        // The drag has ended or the pointer is back inside, where mouseMoveEvent extends the
        // selection by itself.
        autoScroll_->stop();
        return;
    }
    // A step of each scroll bar the pointer is beyond, sooner the farther
    // out it is, as Qt's text boxes scroll.
    const int beyondY =
        std::max(at.y() - visible.top(), visible.bottom() - at.y()) - visible.height();
    // Positive only beyond an edge. In a view 400 wide, with left 0 and right 399, x = 430 gives
    // max(430, -31) - 400 = 30, x = -20 gives max(-20, 419) - 400 = 19, and x = 100 inside gives
    // -101.
    const int beyondX =
        std::max(at.x() - visible.left(), visible.right() - at.x()) - visible.width();
    autoScroll_->start(AutoScrollInterval(std::max(beyondX, beyondY)));
    if (beyondY > 0) {
        verticalScrollBar()->triggerAction(at.y() < visible.center().y()
                                               ? QAbstractSlider::SliderSingleStepSub
                                               : QAbstractSlider::SliderSingleStepAdd);
    }
    // Tested apart from the vertical distance, so a pointer beyond a corner scrolls both ways in
    // one tick.
    if (beyondX > 0) {
        horizontalScrollBar()->triggerAction(at.x() < visible.center().x()
                                                 ? QAbstractSlider::SliderSingleStepSub
                                                 : QAbstractSlider::SliderSingleStepAdd);
    }
    // After the scroll the same point lies over other text, so the selection grows even while the
    // mouse is still.
    ExtendTo(InsideView(at));
}

QPoint ReportView::InsideView(QPoint point) const {
    // The last row in full view and the text's visible width, so that the
    // caret put there needs no scrolling of its own.
    const int bottom = TopMargin() + RowsInView() * lineHeight_ - 1;
    // In a very narrow view the width less its margins can fall below `margin_`, and std::clamp
    // needs its bounds in order: with a margin of 4 and a width of 6, 6 - 4 - 1 = 1 is raised to
    // 4.
    const int right = std::max(margin_, viewport()->width() - margin_ - 1);
    return {std::clamp(point.x(), margin_, right), std::clamp(point.y(), 0, bottom)};
}

// The hit's x is measured from the text's left edge, not the viewport's.
PointerSelection::Hit ReportView::HitAt(QPoint viewportPoint) const {
    return {PositionAt(viewportPoint), viewportPoint.x() - LeftOfText()};
}

void ReportView::ExtendTo(QPoint viewportPoint) {
    Show(pointer_.ExtendTo(Document(), HitAt(viewportPoint)));
}

// Every answer from `pointer_` to a press, drag or double click is applied here, which keeps the
// changes to caret and selection in one place.
void ReportView::Show(const PointerSelection::Result& result) {
    using Kind = PointerSelection::Result::Kind;
    switch (result.kind) {
        case Kind::kNone:
            break;
        case Kind::kSelect:
            SetSelection(result.anchor, result.caret);
            break;
        case Kind::kExtend:
            MoveCaretBy([&] { editor_.SetSelection(result.anchor, result.caret); });
            break;
        case Kind::kMoveCaret:
            MoveCaret(result.caret, result.keepAnchor);
            break;
    }
}

void ReportView::mouseReleaseEvent(QMouseEvent* event) {
    const int onPreedit = PreeditOffsetAt(event->position().toPoint());
    if (onPreedit >= 0) {
        // The release point counts, not the press: the input method is told which offset of its
        // composition was clicked, and the caret is left alone.
        QGuiApplication::inputMethod()->invokeAction(QInputMethod::Click, onPreedit);
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    PointerSelection::Point clickedAt;
    // Release fills `clickedAt` for the case it reports with true, so the point is used only
    // inside this branch.
    if (pointer_.Release(clickedAt)) {
        // A click into the selection, not a drag: the caret goes there.
        MoveCaret(PositionAt(QPointOf(clickedAt)), false);
    }
    autoScroll_->stop();
    // Offered once when the button comes up, not at every move of the drag.
    OfferSelection();
    event->accept();
}

// Qt sends this in place of the second press, so mousePressEvent does not run for it and the
// composition has to be committed here too, before PositionAt.
void ReportView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    CommitPreedit();
    const QPoint at = event->position().toPoint();
    Show(pointer_.DoubleClick(Document(), PositionAt(at), PointOf(at), event->timestamp()));
    pointer_.HoldDrag();
    event->accept();
}

}  // namespace velgor

/*
 * Answers a screen reader's questions about the report view and carries out its selections and
 * edits. Calls arrive with UTF-16 offsets, PositionOf turns these into document positions, the
 * view or its document does the work, and OffsetOf turns results back. No text or selection is
 * stored here, so answers follow the view's present state. Reading by character, word or line goes
 * through UnitAt, and the three editing calls end in replaceText.
 */
#include "accessibility/report_accessible.h"

#include <QScrollBar>
#include <algorithm>

#include "editor/caret_steps.h"
#include "view/report_view.h"

namespace velgor {

namespace {

QAccessibleInterface* MakeInterface(const QString& /*key*/, QObject* object) {
    // Null for other objects leaves them to Qt's remaining factories and its own interfaces.
    if (auto* view = qobject_cast<ReportView*>(object)) {
        return new ReportAccessible(view);
    }
    return nullptr;
}

}  // namespace

ReportAccessible::ReportAccessible(ReportView* view)
    : QAccessibleWidget(view, QAccessible::EditableText) {}

void ReportAccessible::Install() {
    // The static's initializer runs once, so repeated calls install the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        return true;
    }();
    (void)installed;
}

ReportView* ReportAccessible::View() const {
    // The cast holds because the constructor accepts nothing but a ReportView.
    return static_cast<ReportView*>(widget());
}

std::size_t ReportAccessible::PositionOf(int offset) const {
    // A negative offset counts as 0; cast directly, -1 would become a huge unsigned value. In
    // "aä1" offset 2 is position 3, as the umlaut takes two bytes.
    return View()->PositionOfUtf16(static_cast<std::size_t>(std::max(0, offset)));
}

int ReportAccessible::OffsetOf(std::size_t position) const {
    // The minimum is taken in size_t, before narrowing, so a report too long for int yields
    // INT_MAX and not a negative offset.
    return static_cast<int>(std::min<std::size_t>(View()->Utf16OffsetOf(position), INT_MAX));
}

QAccessible::State ReportAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* ReportAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The result is a bare void*, and each base class has its own address within the object,
        // so the cast must name exactly the interface asked for.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QString ReportAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        // The line with the caret: the whole report would be too much.
        const ReportDocument& document = View()->Document();
        return View()->LineText(document.LineOf(View()->CaretPosition()));
    }
    return QAccessibleWidget::text(kind);
}

void ReportAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // The caret may stand before the anchor, hence min and max; without a selection, or for an
    // index other than 0, both offsets stay 0.
    if (selectionIndex == 0 && View()->HasSelection()) {
        *startOffset = OffsetOf(std::min(View()->Anchor(), View()->CaretPosition()));
        *endOffset = OffsetOf(std::max(View()->Anchor(), View()->CaretPosition()));
    }
}

int ReportAccessible::selectionCount() const {
    return View()->HasSelection() ? 1 : 0;
}

void ReportAccessible::addSelection(int startOffset, int endOffset) {
    // The view has one selection at most, so adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void ReportAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        // Collapses the selection onto the caret, which stays where it is.
        View()->SetSelection(View()->CaretPosition(), View()->CaretPosition());
    }
}

void ReportAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        View()->SetSelection(PositionOf(startOffset), PositionOf(endOffset));
    }
}

int ReportAccessible::cursorPosition() const {
    return OffsetOf(View()->CaretPosition());
}

void ReportAccessible::setCursorPosition(int position) {
    const std::size_t at = PositionOf(position);
    View()->SetSelection(at, at);
}

QString ReportAccessible::text(int startOffset, int endOffset) const {
    const ReportDocument& document = View()->Document();
    const std::size_t start = PositionOf(startOffset);
    // Keeps end - start from wrapping around: offsets 5 to 3 give an empty text.
    const std::size_t end = std::max(start, PositionOf(endOffset));
    const std::string bytes = document.Slice(start, end - start);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::pair<int, int> ReportAccessible::UnitAt(int offset,
                                             QAccessible::TextBoundaryType boundary) const {
    const ReportDocument& document = View()->Document();
    const std::size_t at = PositionOf(offset);
    switch (boundary) {
        case QAccessible::CharBoundary:
            return {OffsetOf(at), OffsetOf(NextPosition(document, at))};
        case QAccessible::WordBoundary: {
            const auto [start, end] = WordAround(document, at);
            return {OffsetOf(start), OffsetOf(end)};
        }
        case QAccessible::NoBoundary:
            return {0, characterCount()};
        default: {
            // A line (or sentence, or paragraph) with its line break.
            const std::size_t line = document.LineOf(at);
            // The last line has no following line start and ends with the document. With line
            // starts 0 and 3 in 5 ASCII characters, offset 1 gives {0, 3} and offset 4 gives {3,
            // 5}.
            const std::size_t end =
                line + 1 < document.LineCount() ? document.LineStart(line + 1) : document.Size();
            return {OffsetOf(document.LineStart(line)), OffsetOf(end)};
        }
    }
}

QString ReportAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                       int* startOffset, int* endOffset) const {
    const auto [start, end] = UnitAt(offset, boundary);
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString ReportAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                           int* startOffset, int* endOffset) const {
    const int start = UnitAt(offset, boundary).first;
    if (start == 0) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // Units adjoin, so the character just before this unit belongs to the previous one: from a
    // line {3, 5}, offset 2 finds {0, 3}. A unit starting at 0 has no predecessor and reports -1
    // for both offsets.
    return textAtOffset(start - 1, boundary, startOffset, endOffset);
}

QString ReportAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* startOffset, int* endOffset) const {
    const int end = UnitAt(offset, boundary).second;
    if (end >= characterCount()) {
        *startOffset = *endOffset = -1;
        return {};
    }
    // A unit's end is exclusive and so already lies in the next unit; an end at characterCount()
    // means that nothing follows.
    return textAtOffset(end, boundary, startOffset, endOffset);
}

int ReportAccessible::characterCount() const {
    return OffsetOf(View()->Document().Size());
}

QRect ReportAccessible::characterRect(int offset) const {
    ReportView* view = View();
    const std::size_t at = PositionOf(offset);
    const QRect start = view->RectAt(at);
    const QRect end = view->RectAt(NextPosition(view->Document(), at));
    // The width reaches to the next position's left edge: 40 and 47 give 7. If that position is on
    // another line, its left edge says nothing about this character, and the width is 1.
    const int width = end.top() == start.top() ? std::max(1, end.left() - start.left()) : 1;
    return {view->viewport()->mapToGlobal(start.topLeft()), QSize(width, start.height())};
}

int ReportAccessible::offsetAtPoint(const QPoint& point) const {
    return OffsetOf(View()->PositionAt(View()->viewport()->mapFromGlobal(point)));
}

void ReportAccessible::scrollToSubstring(int startIndex, int /*endIndex*/) {
    // Works through the caret, so it also replaces a selection with an empty one at startIndex.
    setCursorPosition(startIndex);
}

QString ReportAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = offset;
    return {};
}

void ReportAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void ReportAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void ReportAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // The range becomes the view's selection, which ReplaceWithText then replaces, so an edit from
    // here also changes the user's selection. Equal offsets insert, and an empty text deletes.
    View()->SetSelection(PositionOf(startOffset), PositionOf(endOffset));
    View()->ReplaceWithText(text);
}

}  // namespace velgor

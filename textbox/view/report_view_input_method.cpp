// The report view and the input method: composed characters, and what the
// input method asks about the text around the caret, answered as Qt's own
// text boxes answer it.
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QStyle>
#include <algorithm>

#include "document/utf8.h"
#include "editor/caret_steps.h"
#include "view/report_line.h"
#include "view/report_view.h"

namespace velgor {

namespace {

// The UTF-16 units of the character at `position`: two for one of four
// UTF-8 bytes; a line break counts as one, as Qt counts a paragraph's end.
long UnitsAt(const ReportDocument& document, std::size_t position) {
    return static_cast<long>(utf8::Utf16Units(document.ByteAt(position)));
}

// The UTF-16 units between two positions that lie at most this far apart
// are counted; beyond that every byte is taken for a unit, as it is in a
// report's ASCII. The input method asks at every caret move.
constexpr std::size_t kCountedUnits = std::size_t{64} * 1024;

}  // namespace

std::size_t ReportView::StepUnits(std::size_t from, long units) const {
    const ReportDocument& document = Document();
    for (; units < 0 && from > 0; ++units) {
        from = PreviousPosition(document, from);
        units += UnitsAt(document, from) - 1;
    }
    for (; units > 0 && from < document.Size(); --units) {
        units -= UnitsAt(document, from) - 1;
        from = NextPosition(document, from);
    }
    return from;
}

long ReportView::UnitsBetween(std::size_t from, std::size_t to) const {
    if (to < from) {
        return -UnitsBetween(to, from);
    }
    const ReportDocument& document = Document();
    const auto breaks = static_cast<long>(document.LineOf(to) - document.LineOf(from));
    if (to - from > kCountedUnits) {
        return static_cast<long>(to - from) - breaks;  // each CR LF is one unit
    }
    const std::string bytes = document.Slice(from, to - from);
    const QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return static_cast<long>(text.size()) - breaks;
}

void ReportView::inputMethodEvent(QInputMethodEvent* event) {
    // As in Qt's text boxes: any input takes the selection away, the
    // committed text replaces what the input method names around the caret,
    // and the composition's Selection attribute selects within the line.
    const QString& commit = event->commitString();
    const bool replaces = event->replacementLength() > 0;
    const bool input = !commit.isEmpty() || replaces || event->preeditString() != preedit_;
    if (input && HasSelection() &&
        (commit.isEmpty() || replaces || event->replacementStart() != 0)) {
        EraseSelection();
    }
    if (!commit.isEmpty() || replaces) {
        CommitText(*event);
    }
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Selection) {
            const ReportDocument& document = Document();
            const std::size_t lineStart = document.LineStart(document.LineOf(editor_.Caret()));
            SetSelection(StepUnits(lineStart, attribute.start),
                         StepUnits(lineStart, long{attribute.start} + attribute.length));
        }
    }
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    preeditHidesCaret_ = false;
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = attribute.start;
            preeditHidesCaret_ = attribute.length == 0;
        }
    }
    RepaintCaretLine();
    if (input || !event->attributes().isEmpty()) {
        EnsureCaretVisible();
    }
    updateMicroFocus();
    event->accept();
}

void ReportView::CommitText(const QInputMethodEvent& event) {
    const std::size_t caret = editor_.Caret();
    const std::size_t from = StepUnits(caret, event.replacementStart());
    const std::size_t to = StepUnits(from, event.replacementLength());
    if (from != caret || to != caret) {
        editor_.SetSelection(from, to);
    }
    if (!ReplaceWithText(event.commitString())) {
        return;
    }
    // The caret keeps its place in the text around the replaced stretch.
    if (caret < from) {
        MoveCaret(caret, false);
    } else if (caret > to) {
        MoveCaret(editor_.Caret() + (caret - to), false);
    }
}

void ReportView::CommitPreedit() {
    if (preedit_.isEmpty()) {
        return;
    }
    // The input method commits its composition as an event of its own;
    // whatever it leaves is dropped.
    QGuiApplication::inputMethod()->commit();
    if (!preedit_.isEmpty()) {
        preedit_.clear();
        preeditCursor_ = 0;
        RepaintCaretLine();
        updateMicroFocus();
    }
}

int ReportView::PreeditOffsetAt(QPoint viewportPoint) const {
    if (preedit_.isEmpty()) {
        return -1;
    }
    const std::size_t line = Document().LineOf(editor_.Caret());
    const int top = TopOfLine(line);
    if (viewportPoint.y() < top || viewportPoint.y() >= top + lineHeight_) {
        return -1;
    }
    return Surrounding(line).PreeditOffsetAt(viewportPoint.x() - LeftOfText());
}

ReportLine ReportView::Surrounding(std::size_t line) const {
    // Of a long line the input method is given the text around the caret.
    constexpr std::size_t kAround = 1024;
    const std::size_t start = Document().LineStart(line);
    const std::size_t column = editor_.Caret() - start;
    const std::size_t length = Document().LineEnd(line) - start;
    if (length <= kLongestLaidOut) {
        return LayOut(line);
    }
    return LayOutColumns(line, column > kAround ? column - kAround : 0,
                         std::min(length, column + kAround));
}

QRectF ReportView::InputRectAt(std::size_t position) const {
    // Where Qt's text boxes tell the input method a position stands: in the
    // viewport, the caret's width wide, shifted by the composition on its line.
    const ReportDocument& document = Document();
    position = std::min(position, document.Size());
    const std::size_t line = document.LineOf(position);
    const std::size_t column = position - document.LineStart(line);
    const bool composing = !preedit_.isEmpty() && line == document.LineOf(editor_.Caret());
    const qreal x =
        composing ? Surrounding(line).CaretX(column, preeditCursor_) : XOf(line, column);
    const int width = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
    return {LeftOfText() + x, static_cast<qreal>(TopOfLine(line)), static_cast<qreal>(width),
            static_cast<qreal>(lineHeight_)};
}

QVariant ReportView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const ReportDocument& document = Document();
    const std::size_t caret = editor_.Caret();
    const std::size_t line = document.LineOf(caret);
    const std::size_t start = document.LineStart(line);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        case Qt::ImFont:
            return font();
        case Qt::ImCursorRectangle:
            return InputRectAt(caret);
        case Qt::ImAnchorRectangle:
            return InputRectAt(editor_.Anchor());
        case Qt::ImCursorPosition:
            return Surrounding(line).Utf16Of(caret - start);
        case Qt::ImAnchorPosition: {
            // Counted from the caret's line, wherever the anchor is.
            const long caretUnits = Surrounding(line).Utf16Of(caret - start);
            return static_cast<int>(caretUnits + UnitsBetween(caret, editor_.Anchor()));
        }
        case Qt::ImSurroundingText:
            return Surrounding(line).Text();
        case Qt::ImCurrentSelection:
            return SelectionForInputMethod();
        case Qt::ImTextBeforeCursor:
            return TextBeforeCaret();
        case Qt::ImTextAfterCursor:
            return TextAfterCaret();
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

namespace {

// What the input method is given before and after the caret: at least this
// many characters, in whole lines as Qt gives them (of a long line only its
// first part), joined by LF.
constexpr long kAroundCaret = 1024;

QString Decoded(const ReportDocument& document, std::size_t from, std::size_t to) {
    const std::string bytes =
        document.Slice(from, std::min(to - from, ReportView::kLongestLaidOut));
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString ReportView::TextBeforeCaret() const {
    const ReportDocument& document = Document();
    const std::size_t caret = editor_.Caret();
    const std::size_t line = document.LineOf(caret);
    long length = UnitsBetween(document.LineStart(line), caret);
    std::size_t first = line;
    while (length < kAroundCaret && first > 0) {
        --first;
        length += UnitsBetween(document.LineStart(first), document.LineEnd(first)) + 1;
    }
    QString text;
    for (std::size_t each = first; each < line; ++each) {
        text += Decoded(document, document.LineStart(each), document.LineEnd(each));
        text += QLatin1Char('\n');
    }
    return text + Decoded(document, document.LineStart(line), caret);
}

QString ReportView::TextAfterCaret() const {
    const ReportDocument& document = Document();
    const std::size_t caret = editor_.Caret();
    std::size_t line = document.LineOf(caret);
    QString text = Decoded(document, caret, document.LineEnd(line));
    while (text.size() < kAroundCaret && line + 1 < document.LineCount()) {
        ++line;
        text += QLatin1Char('\n');
        text += Decoded(document, document.LineStart(line), document.LineEnd(line));
    }
    return text;
}

QString ReportView::SelectionForInputMethod() const {
    // Its first 64 KB only, so that asking costs little for a huge selection; its
    // line breaks as Qt's paragraph separators.
    constexpr std::size_t kLongest = std::size_t{64} * 1024;
    const std::size_t from = editor_.SelectionStart();
    const std::size_t length = std::min(editor_.SelectionEnd() - from, kLongest);
    const std::string bytes = Document().Slice(from, length);
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    text.replace(QStringLiteral("\r\n"), QString(QChar::ParagraphSeparator));
    return text;
}

}  // namespace velgor

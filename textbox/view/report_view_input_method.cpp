// The report view and the input method: composed characters, and what the
// input method asks about the text around the caret.
#include <QInputMethodEvent>
#include <algorithm>

#include "caret_steps.h"
#include "report_line.h"
#include "report_view.h"

namespace velgor {

void ReportView::inputMethodEvent(QInputMethodEvent* event) {
    if (event->replacementLength() > 0 && !HasSelection()) {
        // The input method replaces characters around the caret.
        const ReportDocument& document = Document();
        std::size_t from = editor_.Caret();
        for (int i = event->replacementStart(); i < 0; ++i) {
            from = PreviousPosition(document, from);
        }
        std::size_t to = from;
        for (int i = 0; i < event->replacementLength(); ++i) {
            to = NextPosition(document, to);
        }
        editor_.SetSelection(from, to);
    }
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        ReplaceWithText(event->commitString());
    }
    preedit_ = event->preeditString();
    preeditCursor_ = static_cast<int>(preedit_.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) {
            preeditCursor_ = attribute.start;
        }
    }
    RepaintCaretLine();
    event->accept();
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
            return CaretRect().translated(viewport()->pos());
        case Qt::ImCursorPosition:
            return Surrounding(line).Utf16Of(caret - start);
        case Qt::ImAnchorPosition: {
            const std::size_t anchor = std::clamp(editor_.Anchor(), start, document.LineEnd(line));
            return Surrounding(line).Utf16Of(anchor - start);
        }
        case Qt::ImSurroundingText:
            return Surrounding(line).Text();
        case Qt::ImCurrentSelection:
            return QString::fromStdString(SelectedUtf8().substr(0, 1024));
        default:
            return QAbstractScrollArea::inputMethodQuery(query);
    }
}

}  // namespace velgor

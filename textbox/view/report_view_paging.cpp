// The report view's PageUp and PageDown, line for line as Qt's text boxes
// page: the view moves by the lines in full view, and the caret goes to the
// first line at or beyond the height in the view it had.
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>

#include "view/report_view.h"

namespace velgor {

void ReportView::MoveByPages(long pages, bool select) {
    for (long page = 0; page < std::abs(pages); ++page) {
        EnsureCaretVisible();
        const std::size_t caret = editor_.Caret();
        const std::size_t line = Document().LineOf(caret);
        if (caret != pagedCaret_) {
            pagedCaretY_ = TopOfLine(line);
        }
        int caretY = pagedCaretY_;
        const std::size_t target =
            pages > 0 ? LineOfPageDown(line, caretY) : LineOfPageUp(line, caretY);
        const long lines = static_cast<long>(target) - static_cast<long>(line);
        if (lines == 0) {
            break;  // no line to go to: the selection stays, as with Up and Down
        }
        const std::size_t position = editor_.LinesTarget(lines, select, *this);
        MoveCaretBy([&] { editor_.MoveTo(position, select); });
        pagedCaret_ = editor_.Caret();
    }
}

// Both take the caret's height in the view and scroll; they return the
// caret's new line.
std::size_t ReportView::LineOfPageDown(std::size_t line, int& caretY) {
    const auto top = static_cast<long>(TopLine());
    const long last = static_cast<long>(Document().LineCount()) - 1;
    const int bottom = viewport()->height() - TopMargin();
    const long page = std::max(0, bottom) / lineHeight_;
    int y = caretY;
    if (top + page > last) {
        y = bottom;  // the view cannot move on: the caret goes to the end
    } else {
        ScrollToLine(static_cast<std::size_t>(top + page));
    }
    y -= TopMargin();
    // The first line below the caret's whose top is at least at y.
    const long newTop = static_cast<long>(TopLine());
    const long reached = newTop + (std::max(0, y) + lineHeight_ - 1) / lineHeight_;
    return static_cast<std::size_t>(std::min(last, std::max(static_cast<long>(line) + 1, reached)));
}

std::size_t ReportView::LineOfPageUp(std::size_t line, int& caretY) {
    const auto top = static_cast<long>(TopLine());
    const int above = viewport()->height() + TopMargin();
    // As many lines back as fit above the view, and one more; the view
    // moves to the line after that.
    const long back = above / lineHeight_ + 1;
    long newTop = 0;
    int y = caretY;
    if (back > top) {
        if (top == 0) {
            y = 0;  // the view is at the top: the caret goes to the first line
        }
    } else {
        newTop = back == 1 ? top - 1 : top - back + 1;
    }
    ScrollToLine(static_cast<std::size_t>(newTop));
    y -= TopMargin();
    // The last line above the caret's whose top is at most at y.
    const long reached = static_cast<long>(TopLine()) + (y < 0 ? -1 : y / lineHeight_);
    return static_cast<std::size_t>(std::max(0L, std::min(static_cast<long>(line) - 1, reached)));
}

}  // namespace velgor

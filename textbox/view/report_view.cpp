// The report view's painting, scrolling and geometry.
#include "view/report_view.h"
#include "find/report_find.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "document/utf8.h"
#include "view/report_line.h"

namespace velgor {

ReportView::ReportView(QWidget* parent) : QAbstractScrollArea(parent) {
    editor_.SetChangeListener([this](const TextChange& change) { TextChanged(change); });
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_KeyCompression);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    // Every pixel asked for is painted, so scrolling can move what stays.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    find_ = new ReportFind(*this, editor_);
    autoScroll_ = new QTimer(this);
    autoScroll_->setObjectName(QStringLiteral("autoScroll"));
    connect(autoScroll_, &QTimer::timeout, this, &ReportView::AutoScroll);
    UpdateMetrics();
}

ReportView::~ReportView() {
    delete find_;  // its search ends while the view is still whole
}

bool ReportView::IsLong(std::size_t line) const {
    return Document().LineEnd(line) - Document().LineStart(line) > kLongestLaidOut;
}

double ReportView::XOf(std::size_t line, std::size_t column) const {
    if (IsLong(line)) {
        const ReportDocument& document = Document();
        return widths_->XOf(document, document.LineStart(line), document.LineEnd(line), column);
    }
    return LayOut(line).XOf(column);
}

std::size_t ReportView::ColumnAt(std::size_t line, double x) const {
    const qreal reach = viewport()->width();
    return LayOut(line, x - reach, x + reach).ColumnAt(x);
}

void ReportView::NoteWidth(std::size_t line, qreal width) const {
    // The horizontal range follows the widest line laid out, as in Qt's
    // text boxes: lines never shown do not count, and when the widest one
    // gets narrower, so does the range.
    if (width > widest_ || line == widestLine_) {
        widest_ = width;
        widestLine_ = line;
    }
}

void ReportView::ForgetWidest() {
    widest_ = 0;
    widestLine_ = kNoLine;
}

qreal ReportView::LineWidth(std::size_t line) const {
    return XOf(line, Document().LineEnd(line) - Document().LineStart(line));
}

std::size_t ReportView::TopLine() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::size_t ReportView::PositionAt(QPoint viewportPoint) const {
    // Above the view is the line before the top one, below it the line
    // after the last one in full view: dragging beyond scrolls by a line.
    const int y = viewportPoint.y();
    int row = y < 0 ? -1 : std::max(0, y - TopMargin()) / lineHeight_;
    if (y >= viewport()->height()) {
        row = RowsInView();
    }
    const long wanted = static_cast<long>(TopLine()) + row;
    const std::size_t last = Document().LineCount() - 1;
    // As in Qt's text boxes, above the first line is the text's start and
    // below the last one its end, wherever the pointer is across.
    if (wanted < 0 || (TopLine() == 0 && y < margin_)) {
        return 0;
    }
    if (static_cast<std::size_t>(wanted) > last) {
        return Document().Size();
    }
    const auto line = static_cast<std::size_t>(wanted);
    return Document().LineStart(line) + ColumnAt(line, viewportPoint.x() - LeftOfText());
}

QRect ReportView::RectAt(std::size_t position) const {
    position = std::min(position, Document().Size());
    const std::size_t line = Document().LineOf(position);
    const qreal x = LeftOfText() + XOf(line, position - Document().LineStart(line));
    return {static_cast<int>(std::floor(x)), TopOfLine(line), 1, lineHeight_};
}

QString ReportView::LineText(std::size_t line) const {
    const std::string bytes = Document().LineText(line);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void ReportView::ScrollToLine(std::size_t line) {
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(line, INT_MAX)));
}

ReportLine ReportView::LayOut(std::size_t line, qreal fromX, qreal toX) const {
    const ReportDocument& document = Document();
    const std::size_t start = document.LineStart(line);
    const std::size_t end = document.LineEnd(line);
    if (end - start <= kLongestLaidOut) {
        return LayOutColumns(line, 0, end - start);
    }
    // Laying out a line costs some 40 bytes a character: of a long line only
    // the stretch from fromX to toX is laid out, a few characters wider on
    // each side for glyphs cut by the edge.
    constexpr std::size_t kSpare = 16;
    std::size_t first = widths_->ColumnAt(document, start, end, fromX);
    std::size_t last = widths_->ColumnAt(document, start, end, toX);
    first = first > kSpare ? first - kSpare : 0;
    last = std::min(last + kSpare, end - start);
    return LayOutColumns(line, first, last);
}

ReportLine ReportView::LayOutColumns(std::size_t line, std::size_t first, std::size_t last) const {
    const ReportDocument& document = Document();
    const std::size_t start = document.LineStart(line);
    const std::size_t length = document.LineEnd(line) - start;
    // The stretch begins and ends at character borders.
    auto inside = [&](std::size_t column) {
        return column > 0 && column < length &&
               utf8::IsContinuation(document.ByteAt(start + column));
    };
    while (inside(first)) {
        --first;
    }
    while (inside(last)) {
        ++last;
    }
    const std::string bytes = document.Slice(start + first, last - first);
    const std::size_t caret = editor_.Caret();
    const bool composing = !preedit_.isEmpty() && caret >= start + first && caret <= start + last &&
                           document.LineOf(caret) == line;
    const qreal left = first > 0 ? widths_->XOf(document, start, start + length, first) : 0;
    if (composing) {
        return {bytes, font(), preedit_, caret - start - first, first, left};
    }
    return {bytes, font(), {}, 0, first, left};
}

int ReportView::FullLinesInView() const {
    // As Qt's text boxes count the lines of the last page: the view less
    // the margin and a pixel.
    return std::max(1, (viewport()->height() - margin_ - 1) / lineHeight_);
}

int ReportView::RowsInView() const {
    return std::max(1, (viewport()->height() - TopMargin()) / lineHeight_);
}

int ReportView::TopMargin() const {
    // Only the first line has the margin above it, as in Qt's text boxes:
    // scrolled down, the top line sits flush with the view's edge.
    return TopLine() == 0 ? margin_ : 0;
}

qreal ReportView::LeftOfText() const {
    return margin_ - horizontalScrollBar()->value();
}

int ReportView::TopOfLine(std::size_t line) const {
    const long row = static_cast<long>(line) - static_cast<long>(TopLine());
    return static_cast<int>(TopMargin() + row * lineHeight_);
}

void ReportView::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    widths_ = std::make_unique<LineWidths>(font());
    // The font's line spacing, as Qt's text boxes set their lines apart.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    ForgetWidest();
    UpdateScrollRanges();
    viewport()->update();
}

void ReportView::UpdateScrollRanges() {
    const auto lines = static_cast<long long>(Document().LineCount());
    const int inView = FullLinesInView();
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0, static_cast<int>(std::clamp<long long>(lines - inView, 0, INT_MAX)));
    vertical->setPageStep(inView);
    vertical->setSingleStep(1);

    // The text's width with a margin on either side, cut to whole pixels,
    // and a wheel step of 20 pixels, as in Qt's text boxes.
    const qreal content = std::min(widest_ + 2 * margin_, qreal{INT_MAX / 2});
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, static_cast<int>(content) - width));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(kHorizontalStep);
}

void ReportView::EnsureCaretVisible() {
    // As Qt's text boxes: a caret line out of view is brought to the top or
    // the bottom, a caret beyond either side to the middle.
    const std::size_t caret = editor_.Caret();
    const std::size_t line = Document().LineOf(caret);
    const int height = viewport()->height();
    const int top = TopOfLine(line);
    if (top < 0 || top + lineHeight_ > height) {
        ScrollToShow(line);
    }
    qreal x = 0;
    if (IsLong(line)) {
        x = XOf(line, caret - Document().LineStart(line));
        NoteWidth(line, LineWidth(line));
    } else {
        const ReportLine laidOut = LayOut(line);  // once for both
        x = laidOut.XOf(caret - Document().LineStart(line));
        NoteWidth(line, laidOut.Width());
    }
    UpdateScrollRanges();
    const int shownX = qRound(LeftOfText() + x);
    if (shownX < 0 || shownX > viewport()->width() - 1) {
        QScrollBar* horizontal = horizontalScrollBar();
        horizontal->setValue(shownX + horizontal->value() - viewport()->width() / 2);
    }
}

void ReportView::ScrollToShow(std::size_t line) {
    const std::size_t top = TopLine();
    if (line < top) {
        ScrollToLine(line);
        return;
    }
    // The first top line under which `line` is in full view.
    const int height = viewport()->height();
    const auto rows = static_cast<std::size_t>(std::max(1, height / lineHeight_));
    std::size_t first = line + 1 > rows ? line + 1 - rows : 0;
    if (first == 0 && static_cast<int>(line + 1) * lineHeight_ + margin_ > height) {
        first = 1;
    }
    ScrollToLine(std::max(first, top));
}

void ReportView::RepaintLineOf(std::size_t position) {
    const std::size_t line = Document().LineOf(position);
    viewport()->update(0, TopOfLine(line), viewport()->width(), lineHeight_);
}

void ReportView::RepaintLines(std::size_t from, std::size_t to) {
    // The lines of both positions and all between, as far as they are in view.
    const int top = std::max(0, TopOfLine(Document().LineOf(from)));
    const int bottom =
        std::min(viewport()->height(), TopOfLine(Document().LineOf(to)) + lineHeight_);
    if (top < bottom) {
        viewport()->update(0, top, viewport()->width(), bottom - top);
    }
}

void ReportView::RestartBlink() {
    caretShown_ = true;
    const int flash = QApplication::cursorFlashTime();
    if (hasFocus() && flash > 0) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
    RepaintCaretLine();
}

void ReportView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().brush(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    const std::size_t lines = Document().LineCount();
    const std::size_t top = TopLine();
    const int firstRow = std::max(0, (event->rect().top() - TopMargin()) / lineHeight_);
    const int lastRow = std::max(0, (event->rect().bottom() - TopMargin()) / lineHeight_);
    const std::size_t first = std::min(lines, top + static_cast<std::size_t>(firstRow));
    const std::size_t last = std::min(lines, top + static_cast<std::size_t>(lastRow) + 1);
    const qreal widestBefore = widest_;
    // Only the lines the region touches: after a scroll it is the rows that
    // came into view and the top margin, far apart.
    const QRegion& region = event->region();
    const int width = viewport()->width();
    for (std::size_t line = first; line < last; ++line) {
        if (region.intersects(QRect(0, TopOfLine(line), width, lineHeight_))) {
            PaintLine(painter, line);
        }
    }
    if (widest_ != widestBefore) {
        UpdateScrollRanges();
    }
}

void ReportView::PaintLine(QPainter& painter, std::size_t line) {
    const std::size_t start = Document().LineStart(line);
    const std::size_t end = Document().LineEnd(line);
    const qreal scrolled = horizontalScrollBar()->value();
    const ReportLine laidOut = LayOut(line, scrolled - margin_, scrolled + viewport()->width());
    NoteWidth(line, IsLong(line) ? LineWidth(line) : laidOut.Width());
    const QPointF at(LeftOfText(), TopOfLine(line));

    QVector<QTextLayout::FormatRange> selections;
    const std::size_t from = editor_.SelectionStart();
    const std::size_t to = editor_.SelectionEnd();
    if (from < to && from <= end && to > start) {
        QTextLayout::FormatRange range;
        const int begin = laidOut.Utf16Of(std::max(from, start) - start);
        range.start = begin;
        range.length = laidOut.Utf16Of(std::min(to, end) - start) - begin;
        range.format.setBackground(palette().brush(QPalette::Highlight));
        range.format.setForeground(palette().brush(QPalette::HighlightedText));
        selections.append(range);
        if (to > end && line + 1 < Document().LineCount() && laidOut.End() == end - start) {
            // The line break is selected too: a blank's width of highlight.
            const qreal x = at.x() + laidOut.Width();
            const qreal blank = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRectF(x, at.y(), blank, lineHeight_),
                             palette().brush(QPalette::Highlight));
        }
    }
    laidOut.Draw(painter, at, selections);
    const std::size_t caret = editor_.Caret();
    const bool caretHere = caret >= start + laidOut.First() && caret <= start + laidOut.End() &&
                           Document().LineOf(caret) == line;
    if (caretHere && caretShown_ && hasFocus() && !preeditHidesCaret_) {
        laidOut.DrawCaret(painter, at, caret - start, preeditCursor_);
    }
    // Where dragged text would be dropped.
    if (dropAt_ != kNoLine && dropAt_ >= start + laidOut.First() &&
        dropAt_ <= start + laidOut.End() && Document().LineOf(dropAt_) == line) {
        laidOut.DrawCaret(painter, at, dropAt_ - start, 0);
    }
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void ReportView::scrollContentsBy(int dx, int dy) {
    // A few lines up or down: what stays in view is moved, not painted
    // again, as Qt's text boxes scroll; only the rows that come into view
    // are painted.
    const int lines = FullLinesInView();
    // To or from the top the margin above the first line comes or goes,
    // and everything moves by it.
    const bool margin = TopLine() == 0 || static_cast<long>(TopLine()) + dy == 0;
    if (dx != 0 || dy == 0 || std::abs(dy) >= lines || margin) {
        viewport()->update();
        return;
    }
    viewport()->scroll(0, dy * lineHeight_);
    // The margin above the first row moved with the rows; it is painted
    // again where it went wrong.
    viewport()->update(0, 0, viewport()->width(), std::max(0, dy) * lineHeight_);
}

void ReportView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        UpdateMetrics();
    }
}

void ReportView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
}

void ReportView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    RepaintCaretLine();
}

void ReportView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretShown_ = !caretShown_;
        RepaintCaretLine();

    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

void ReportView::AppendedAtEnd(std::size_t oldLineCount) {
    widths_->Forget();
    UpdateScrollRanges();
    // Only what is in view needs painting: the last old line onwards.
    const std::size_t top = TopLine();
    const std::size_t bottom = top + static_cast<std::size_t>(FullLinesInView()) + 1;
    if (oldLineCount - 1 < bottom) {
        const int y = oldLineCount - 1 < top ? 0 : TopOfLine(oldLineCount - 1);
        viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
    }
}

void ReportView::Emptied() {
    widths_->Forget();
    preedit_.clear();
    ForgetWidest();
    UpdateScrollRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

}  // namespace velgor

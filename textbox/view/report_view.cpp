// The report view's painting, scrolling and geometry.
#include "report_view.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "report_line.h"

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
    autoScroll_ = new QTimer(this);
    autoScroll_->setObjectName(QStringLiteral("autoScroll"));
    connect(autoScroll_, &QTimer::timeout, this, &ReportView::AutoScroll);
    UpdateMetrics();
}

ReportView::~ReportView() = default;

double ReportView::XOf(std::size_t line, std::size_t column) const {
    return LayOut(line).XOf(column);
}

std::size_t ReportView::ColumnAt(std::size_t line, double x) const {
    return LayOut(line).ColumnAt(x);
}

std::size_t ReportView::TopLine() const {
    return static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
}

std::size_t ReportView::PositionAt(QPoint viewportPoint) const {
    // Above the view is the line before the top one, below it the line
    // after the last one in full view: dragging beyond scrolls by a line.
    const int y = viewportPoint.y();
    int row = y < 0 ? -1 : std::max(0, y - margin_) / lineHeight_;
    if (y >= viewport()->height()) {
        row = FullLinesInView();
    }
    const long wanted = static_cast<long>(TopLine()) + row;
    const std::size_t last = Document().LineCount() - 1;
    if (wanted < 0) {
        return Document().LineStart(0);
    }
    const std::size_t line = std::min(static_cast<std::size_t>(wanted), last);
    const ReportLine laidOut = LayOut(line);
    return Document().LineStart(line) + laidOut.ColumnAt(viewportPoint.x() - LeftOfText());
}

QRect ReportView::RectAt(std::size_t position) const {
    position = std::min(position, Document().Size());
    const std::size_t line = Document().LineOf(position);
    const ReportLine laidOut = LayOut(line);
    const qreal x = LeftOfText() + laidOut.XOf(position - Document().LineStart(line));
    return {static_cast<int>(std::floor(x)), TopOfLine(line), 1, lineHeight_};
}

QString ReportView::LineText(std::size_t line) const {
    const std::string bytes = Document().LineText(line);
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

void ReportView::ScrollToLine(std::size_t line) {
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(line, INT_MAX)));
}

ReportLine ReportView::LayOut(std::size_t line) const {
    const std::size_t start = Document().LineStart(line);
    std::size_t length = Document().LineEnd(line) - start;
    if (length > kLongestLaidOut) {
        // Laying out a line costs some 40 bytes a character: of a huge
        // pasted line only the start is shown, cut at a character border.
        length = kLongestLaidOut;
        while (length > 0 &&
               (static_cast<unsigned char>(Document().ByteAt(start + length)) & 0xC0U) == 0x80U) {
            --length;
        }
    }
    const std::string bytes = Document().Slice(start, length);
    const std::size_t caret = editor_.Caret();
    if (!preedit_.isEmpty() && Document().LineOf(caret) == line) {
        return {bytes, font(), preedit_, caret - start};
    }
    return {bytes, font()};
}

int ReportView::FullLinesInView() const {
    return std::max(1, (viewport()->height() - margin_) / lineHeight_);
}

qreal ReportView::LeftOfText() const {
    return margin_ - horizontalScrollBar()->value();
}

int ReportView::TopOfLine(std::size_t line) const {
    const long row = static_cast<long>(line) - static_cast<long>(TopLine());
    return static_cast<int>(margin_ + row * lineHeight_);
}

void ReportView::UpdateMetrics() {
    const QFontMetricsF metrics(font());
    // The font's line spacing, as Qt's text boxes set their lines apart.
    lineHeight_ = std::max(1, static_cast<int>(std::ceil(metrics.lineSpacing())));
    // Report lines are blanks, digits and a few words: a digit's width is
    // a fair upper bound for them, and painted lines correct it.
    estimatedAdvance_ = metrics.horizontalAdvance(QLatin1Char('0'));
    widestPainted_ = 0;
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

    const qreal estimate =
        static_cast<qreal>(std::min(Document().LongestLineBytes(), kLongestLaidOut)) *
        estimatedAdvance_;
    const qreal content =
        std::min(std::max(estimate, widestPainted_) + 2 * margin_ + 1, qreal{INT_MAX / 2});
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width();
    horizontal->setRange(0, std::max(0, static_cast<int>(std::ceil(content)) - width));
    horizontal->setPageStep(width);
    horizontal->setSingleStep(std::max(1, lineHeight_));
}

void ReportView::EnsureCaretVisible() {
    const std::size_t caret = editor_.Caret();
    const std::size_t line = Document().LineOf(caret);
    const std::size_t top = TopLine();
    const auto inView = static_cast<std::size_t>(FullLinesInView());
    if (line < top) {
        ScrollToLine(line);
    } else if (line >= top + inView) {
        ScrollToLine(line - inView + 1);
    }
    const ReportLine laidOut = LayOut(line);
    const qreal x = laidOut.XOf(caret - Document().LineStart(line));
    widestPainted_ = std::max(widestPainted_, laidOut.Width());
    UpdateScrollRanges();
    QScrollBar* horizontal = horizontalScrollBar();
    const int width = viewport()->width() - 2 * margin_;
    if (x < horizontal->value()) {
        horizontal->setValue(static_cast<int>(x) - width / 4);
    } else if (x > horizontal->value() + width) {
        horizontal->setValue(static_cast<int>(x) - width * 3 / 4);
    }
}

void ReportView::RepaintLineOf(std::size_t position) {
    const std::size_t line = Document().LineOf(position);
    viewport()->update(0, TopOfLine(line), viewport()->width(), lineHeight_);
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
    const int firstRow = std::max(0, (event->rect().top() - margin_) / lineHeight_);
    const int lastRow = std::max(0, (event->rect().bottom() - margin_) / lineHeight_);
    const std::size_t first = std::min(lines, top + static_cast<std::size_t>(firstRow));
    const std::size_t last = std::min(lines, top + static_cast<std::size_t>(lastRow) + 1);
    const qreal widestBefore = widestPainted_;
    for (std::size_t line = first; line < last; ++line) {
        PaintLine(painter, line);
    }
    if (widestPainted_ > widestBefore) {
        UpdateScrollRanges();
    }
}

void ReportView::PaintLine(QPainter& painter, std::size_t line) {
    const std::size_t start = Document().LineStart(line);
    const std::size_t end = Document().LineEnd(line);
    const ReportLine laidOut = LayOut(line);
    widestPainted_ = std::max(widestPainted_, laidOut.Width());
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
        if (to > end && line + 1 < Document().LineCount()) {
            // The line break is selected too: a blank's width of highlight.
            const qreal x = at.x() + laidOut.Width();
            const qreal blank = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
            painter.fillRect(QRectF(x, at.y(), blank, lineHeight_),
                             palette().brush(QPalette::Highlight));
        }
    }
    laidOut.Draw(painter, at, selections);
    const std::size_t caret = editor_.Caret();
    const bool caretHere = caret >= start && caret <= end && Document().LineOf(caret) == line;
    if (caretHere && caretShown_ && hasFocus()) {
        laidOut.DrawCaret(painter, at, caret - start, preeditCursor_);
    }
}

void ReportView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollRanges();
}

void ReportView::scrollContentsBy(int /*dx*/, int /*dy*/) {
    viewport()->update();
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
    UpdateScrollRanges();
    // Only what is in view needs painting: the last old line onwards.
    const std::size_t top = TopLine();
    const std::size_t bottom = top + static_cast<std::size_t>(FullLinesInView()) + 1;
    if (oldLineCount - 1 < bottom) {
        const int y = oldLineCount - 1 < top ? 0 : TopOfLine(oldLineCount - 1);
        viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
    }
}

void ReportView::EmptyAll() {
    editor_.Clear();
    utf16_.ChangedFrom(0);
    preedit_.clear();
    widestPainted_ = 0;
    UpdateScrollRanges();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

}  // namespace velgor

/*
 * Turns a column of one line into its x position and back, without measuring the line from its
 * start each time. Measure walks the line and leaves marks, pairs of column and x, about every
 * `kStride` bytes and one at the end; XOf and ColumnAt go on from the nearest mark before their
 * goal. The marks belong to the line at `start_`, and ChangedFrom has to be told of edits, since
 * Measure itself compares only the line's bounds.
 */
#include "view/line_widths.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "document/report_document.h"
#include "document/utf8.h"
#include "view/report_line.h"

namespace velgor {

LineWidths::LineWidths(const QFont& font) : metrics_(font), tabStop_(TabStopDistance(font)) {
    for (std::size_t code = 0; code < ascii_.size(); ++code) {
        // Control characters other than tabs are shown as blanks; a tab
        // has no advance of its own (TabAdvance).
        const char shown = code < 0x20 ? ' ' : static_cast<char>(code);
        ascii_[code] = metrics_.horizontalAdvance(QLatin1Char(shown));
    }
}

// With stops 80 apart, a tab at x 100 is 60 wide; one at 80, already on a stop, goes a full 80 to
// the next.
qreal LineWidths::TabAdvance(qreal x) const {
    // To the next tab stop, counted from the line's start, as Qt's text
    // layout places tabs.
    return (std::floor(x / tabStop_) + 1) * tabStop_ - x;
}

qreal LineWidths::Advance(const char* bytes, std::size_t size, std::size_t at, qreal x,
                          std::size_t& length) const {
    const char lead = bytes[at];
    if (utf8::IsAscii(lead)) {
        length = 1;
        return lead == '\t' ? TabAdvance(x) : ascii_[utf8::Byte(lead)];
    }
    auto byteAt = [bytes](std::size_t i) { return bytes[i]; };
    // The search begins at `at + 1`, so `length` is at least 1 and the callers' loops advance.
    length = utf8::ForwardToStart(byteAt, at + 1, size) - at;
    return metrics_.horizontalAdvance(
        QString::fromUtf8(bytes + at, static_cast<qsizetype>(length)));
}

void LineWidths::ChangedFrom(std::size_t position) {
    if (marks_.empty() || position < start_) {
        marks_.clear();
        return;
    }
    // A mark stays if no byte before it changed.
    const std::size_t column = position - start_;
    // The mark at column 0 is never dropped here; Measure goes on from it, and MarkBefore needs it
    // to have a mark for any column.
    while (!marks_.empty() && marks_.back().column > column) {
        marks_.pop_back();
    }
    toEnd_ = false;
}

void LineWidths::Measure(const ReportDocument& document, std::size_t start, std::size_t end) {
    if (!marks_.empty() && start == start_ && end == end_ && toEnd_) {
        return;
    }
    // Marks of another line are of no use, and from one past the new end there is no way on, so
    // both cases start afresh at column 0.
    if (marks_.empty() || start != start_ || marks_.back().column > end - start) {
        marks_.assign(1, {0, 0});
    } else if (toEnd_) {
        // Left in, it would give a growing line one more mark with each call.
        marks_.pop_back();  // the old end
    }
    start_ = start;
    end_ = end;
    toEnd_ = true;
    // On from the last mark still known, in slices that end on a character
    // border, so that no character is split between two of them.
    constexpr std::size_t kSlice = std::size_t{64} * 1024;
    std::size_t column = marks_.back().column;
    qreal x = marks_.back().x;
    std::size_t nextMark = column + kStride;
    while (column < end - start) {
        std::size_t count = std::min(kSlice, end - start - column);
        // The four bytes beyond the slice show whether its border falls inside a character; if so,
        // `count` grows to that character's end.
        const std::string bytes = document.Slice(start + column, count + 4);
        count = std::min(count, bytes.size());
        if (count > 0) {
            auto byteAt = [&bytes](std::size_t i) { return bytes[i]; };
            count = utf8::ForwardToStart(byteAt, count, bytes.size());
        }
        for (std::size_t at = 0; at < count;) {
            if (column + at >= nextMark) {
                marks_.push_back({column + at, x});
                nextMark += kStride;
            }
            std::size_t length = 1;
            x += Advance(bytes.data(), count, at, x, length);
            at += length;
        }
        column += count;
    }
    marks_.push_back({end - start, x});
}

const LineWidths::Mark& LineWidths::MarkBefore(std::size_t column) const {
    const auto after =
        std::upper_bound(marks_.begin(), marks_.end(), column,
                         [](std::size_t c, const Mark& mark) { return c < mark.column; });
    return *(after - 1);
}

const LineWidths::Mark& LineWidths::MarkBeforeX(qreal x) const {
    const auto after = std::upper_bound(marks_.begin(), marks_.end(), x,
                                        [](qreal at, const Mark& mark) { return at < mark.x; });
    return after == marks_.begin() ? marks_.front() : *(after - 1);
}

qreal LineWidths::XOf(const ReportDocument& document, std::size_t start, std::size_t end,
                      std::size_t column) {
    Measure(document, start, end);
    column = std::min(column, end - start);
    const Mark& mark = MarkBefore(column);
    const std::string bytes = document.Slice(start + mark.column, column - mark.column);
    qreal x = mark.x;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = 1;
        x += Advance(bytes.data(), bytes.size(), at, x, length);
        at += length;
    }
    return x;
}

std::size_t LineWidths::ColumnAt(const ReportDocument& document, std::size_t start, std::size_t end,
                                 qreal x) {
    Measure(document, start, end);
    const Mark& mark = MarkBeforeX(x);
    // A mark waits for a character's start and so may come a few bytes after its stride; the 8
    // leaves room for that, up to the next mark.
    const std::size_t count = std::min(kStride + 8, end - start - mark.column);
    const std::string bytes = document.Slice(start + mark.column, count);
    qreal at = mark.x;
    for (std::size_t offset = 0; offset < bytes.size();) {
        std::size_t length = 1;
        const qreal advance = Advance(bytes.data(), bytes.size(), offset, at, length);
        // The middle of the character is the border: if it spans 20 to 30, x 24 gives its own
        // column and x 25 the next one.
        if (at + advance / 2 > x) {
            return mark.column + offset;
        }
        at += advance;
        offset += length;
    }
    return mark.column + bytes.size();
}

}  // namespace velgor

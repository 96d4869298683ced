/*
 * Lays out a stretch of one line as a single unwrapped QTextLine and converts between byte
 * columns, UTF-16 positions and x. The constructor decodes the bytes, fills the maps, places a
 * composition and runs the layout; the other methods are const and read the result. Columns become
 * x through Utf16Of and the layout, and x becomes a column through the layout and ColumnOf.
 * Columns and x are the whole line's, so first_ and left_ come off on the way in and are added on
 * the way out.
 */
#include "view/report_line.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <algorithm>
#include <cmath>

#include "document/utf8.h"

namespace velgor {

namespace {

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char byte) { return utf8::IsAscii(byte); });
}

// The default tab stops, as seen from a stretch that begins at x `left`
// of its line, so that its tabs end where the whole line's would.
QList<QTextOption::Tab> TabStopsFrom(qreal left, const QFont& font, const QString& text) {
    const qreal distance = TabStopDistance(font);
    // No tab stretches the text by more than one stop distance.
    const qreal reach = QFontMetricsF(font).horizontalAdvance(text) +
                        distance * (1 + text.count(QLatin1Char('\t')));
    QList<QTextOption::Tab> stops;
    // The first stop is the next one strictly right of `left`: with stops 80 apart and left 100 it
    // is 160, which the stretch sees at 60.
    for (qreal stop = (std::floor(left / distance) + 1) * distance; stop - left <= reach;
         stop += distance) {
        stops.append(QTextOption::Tab(stop - left, QTextOption::LeftTab));
    }
    return stops;
}

}  // namespace

// Measures where the caret lands after a lone tab; 80 stands in when the layout gives no usable
// distance.
qreal TabStopDistance(const QFont& font) {
    // As the text layout sets its default stops for this font.
    QTextLayout layout(QStringLiteral("\t"), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal distance = line.isValid() ? line.cursorToX(1) : 0;
    return distance > 0 ? distance : 80;
}

ReportLine::ReportLine(std::string_view bytes, const QFont& font, const QString& preedit,
                       std::size_t preeditColumn, std::size_t first, qreal left)
    : first_(first), bytes_(bytes.size()), left_(left) {
    if (IsAscii(bytes)) {
        // Each ASCII byte is one unit, so both maps stay empty, which Utf16Of and ColumnOf take to
        // mean that offsets are equal.
        text_ = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    } else {
        // One entry more than there are bytes, so that the column at the stretch's end has a
        // position too.
        utf16OfByte_.assign(bytes.size() + 1, 0);
        for (std::size_t at = 0; at < bytes.size();) {
            char32_t code = 0;
            const std::size_t length = utf8::Decode(bytes, at, code);
            for (std::size_t i = 0; i < length; ++i) {
                // Every byte of a character maps to its first unit, so a column inside a character
                // falls back to its start.
                utf16OfByte_[at + i] = static_cast<int>(text_.size());
            }
            // Beyond 0xFFFF a character takes a surrogate pair, and both units lead back to its
            // first byte. For "a" and a four-byte character the maps are 0 1 1 1 1 3 and 0 1 1 5.
            const int units = code > 0xFFFF ? 2 : 1;
            for (int unit = 0; unit < units; ++unit) {
                byteOfUtf16_.push_back(at);
            }
            text_ += QString::fromUcs4(&code, 1);
            at += length;
        }
        utf16OfByte_[bytes.size()] = static_cast<int>(text_.size());
        byteOfUtf16_.push_back(bytes.size());
    }
    // Control characters other than tabs are shown as blanks.
    bool tabs = false;
    // One unit is replaced by one unit, so the maps filled above still hold.
    for (QChar& character : text_) {
        if (character == QLatin1Char('\t')) {
            tabs = true;
        } else if (character.unicode() < 0x20) {
            character = QLatin1Char(' ');
        }
    }
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    if (tabs && left_ > 0) {
        option.setTabs(TabStopsFrom(left_, font, text_ + preedit));
    }
    layout_.setTextOption(option);
    layout_.setFont(font);
    layout_.setText(text_);
    if (!preedit.isEmpty()) {
        // Utf16Of expects a column of the whole line, hence first_ is added; it also needs text_
        // and the maps to be filled already.
        preeditAt_ = Utf16Of(first_ + preeditColumn);
        preeditLength_ = static_cast<int>(preedit.size());
        layout_.setPreeditArea(preeditAt_, preedit);
        // A composition in progress is underlined, as the input method expects.
        QTextLayout::FormatRange composing;
        composing.start = preeditAt_;
        composing.length = preeditLength_;
        composing.format.setFontUnderline(true);
        layout_.setFormats({composing});
    }
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
        line.setPosition(QPointF(0, 0));
    }
    layout_.endLayout();
}

qreal ReportLine::Width() const {
    const QTextLine line = layout_.lineAt(0);
    return left_ + (line.isValid() ? line.naturalTextWidth() : 0);
}

qreal ReportLine::XOf(std::size_t column) const {
    const QTextLine line = layout_.lineAt(0);
    return left_ + (line.isValid() ? line.cursorToX(Utf16Of(column)) : 0);
}

std::size_t ReportLine::ColumnAt(qreal x) const {
    const QTextLine line = layout_.lineAt(0);
    if (!line.isValid()) {
        return first_;
    }
    int position = line.xToCursor(x - left_);
    if (preeditAt_ >= 0 && position > preeditAt_) {
        // Layout positions count the composition, text_ does not. With 2 units composed at 3,
        // position 4 lies within and gives 3, while 7 lies past it and gives 5.
        position = std::max(preeditAt_, position - preeditLength_);
    }
    return ColumnOf(position);
}

qreal ReportLine::CaretX(std::size_t column, int preeditCursor) const {
    const QTextLine line = layout_.lineAt(0);
    if (!line.isValid()) {
        return left_;
    }
    int position = Utf16Of(column);
    if (preeditAt_ >= 0 && preeditCursor != 0) {
        // With 2 units composed at 3 and the cursor at 1, position 3 is shown at 4, position 5 at
        // 7, and position 2 stays.
        position += position == preeditAt_  ? std::clamp(preeditCursor, 0, preeditLength_)
                    : position > preeditAt_ ? preeditLength_
                                            : 0;
    }
    return left_ + line.cursorToX(position);
}

int ReportLine::PreeditOffsetAt(qreal x) const {
    const QTextLine line = layout_.lineAt(0);
    if (preeditAt_ < 0 || !line.isValid()) {
        return -1;
    }
    const int offset = line.xToCursor(x - left_) - preeditAt_;
    // Both ends count as on the composition, so an offset of 0 or of its full length is returned.
    return offset >= 0 && offset <= preeditLength_ ? offset : -1;
}

// Columns before the stretch give 0 and those past it the text's end, so callers may pass any
// column of the line.
int ReportLine::Utf16Of(std::size_t column) const {
    column = column > first_ ? column - first_ : 0;
    if (utf16OfByte_.empty()) {
        return static_cast<int>(std::min<std::size_t>(column, text_.size()));
    }
    return utf16OfByte_[std::min(column, utf16OfByte_.size() - 1)];
}

std::size_t ReportLine::ColumnOf(int utf16) const {
    utf16 = std::clamp(utf16, 0, static_cast<int>(text_.size()));
    if (byteOfUtf16_.empty()) {
        return first_ + static_cast<std::size_t>(utf16);
    }
    return first_ + byteOfUtf16_[static_cast<std::size_t>(utf16)];
}

void ReportLine::Draw(QPainter& painter, QPointF at,
                      const QVector<QTextLayout::FormatRange>& selections) const {
    layout_.draw(&painter, at + QPointF(left_, 0), selections);
}

void ReportLine::DrawCaret(QPainter& painter, QPointF at, std::size_t column,
                           int preeditCursor) const {
    int position = Utf16Of(column);
    if (preeditAt_ >= 0) {
        // During a composition the caret is drawn inside it, whatever `column` says.
        position = preeditAt_ + std::clamp(preeditCursor, 0, preeditLength_);
    }
    layout_.drawCursor(&painter, at + QPointF(left_, 0), position, 1);
}

}  // namespace velgor

#pragma once

#include <QString>
#include <QTextLayout>
#include <QVector>
#include <cstddef>
#include <string_view>
#include <vector>

class QFont;
class QPainter;

namespace velgor {

// The distance between the default tab stops of lines in `font`.
qreal TabStopDistance(const QFont& font);

// One line of the report laid out for painting and for placing the caret:
// the line's UTF-8 bytes, its text as Qt shows it, and the way between byte
// columns and the text's UTF-16 positions. Only the lines in view are laid
// out, afresh each time; that costs far less than keeping a layout per line.
//
// Of a long line only a stretch may be laid out: its bytes from column
// First() on, placed at x `left` from the line's start. Columns and
// x are the whole line's; those beyond the stretch are taken to its ends.
class ReportLine {
  public:
    // `preeditColumn` counts from the stretch's start.
    ReportLine(std::string_view bytes, const QFont& font, const QString& preedit = {},
               std::size_t preeditColumn = 0, std::size_t first = 0, qreal left = 0);
    std::size_t First() const { return first_; }
    std::size_t End() const { return first_ + bytes_; }
    // The x where the stretch ends.
    qreal Width() const;
    qreal XOf(std::size_t column) const;
    // The byte column of the caret position nearest to x.
    std::size_t ColumnAt(qreal x) const;
    // Where the input method's caret is shown for a column, as Qt's text
    // boxes place it: within the composition at the caret's column, and
    // past the composition after it, unless its cursor stands at its start.
    qreal CaretX(std::size_t column, int preeditCursor) const;
    // The composition's cursor position nearest to x, or -1 when x is not
    // on the composition.
    int PreeditOffsetAt(qreal x) const;

    // The stretch's UTF-16 position of a column, and back.
    int Utf16Of(std::size_t column) const;
    std::size_t ColumnOf(int utf16) const;
    const QString& Text() const { return text_; }

    void Draw(QPainter& painter, QPointF at,
              const QVector<QTextLayout::FormatRange>& selections) const;
    void DrawCaret(QPainter& painter, QPointF at, std::size_t column, int preeditCursor) const;

  private:
    QString text_;
    // Filled only for lines that are not plain ASCII, where the two differ.
    std::vector<int> utf16OfByte_;
    std::vector<std::size_t> byteOfUtf16_;
    std::size_t first_ = 0;
    std::size_t bytes_ = 0;
    qreal left_ = 0;
    int preeditAt_ = -1;
    int preeditLength_ = 0;
    QTextLayout layout_;
};

}  // namespace velgor

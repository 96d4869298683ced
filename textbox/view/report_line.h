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

// One line of the report laid out for painting and for placing the caret:
// the line's UTF-8 bytes, its text as Qt shows it, and the way between byte
// columns and the text's UTF-16 positions. Only the lines in view are laid
// out, afresh each time; that costs far less than keeping a layout per line.
class ReportLine {
  public:
    ReportLine(std::string_view bytes, const QFont& font, const QString& preedit = {},
               std::size_t preeditColumn = 0);

    qreal Width() const;
    qreal XOf(std::size_t column) const;
    // The byte column of the caret position nearest to x.
    std::size_t ColumnAt(qreal x) const;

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
    int preeditAt_ = -1;
    int preeditLength_ = 0;
    QTextLayout layout_;
};

}  // namespace velgor

#pragma once

#include <QFontMetricsF>
#include <array>
#include <cstddef>
#include <vector>

namespace velgor {

class ReportDocument;

// Where the columns of a long line lie across it, without laying it out:
// the sum of its characters' advances, as the font gives them one by one,
// a tab's reaching to the next tab stop.
// Laying out a line costs some 40 bytes a character, so a line of many
// megabytes is laid out only where it is in view, and placed by these sums.
// Kerning is left out, which moves a column by a fraction of a pixel.
//
// The x of every kStride-th byte is kept for the line last asked about, so
// that a question costs at most kStride characters; when the text changes,
// those before the change are kept and the rest measured afresh, so typing at
// the end of a long line does not measure it all again.
class LineWidths {
  public:
    static constexpr std::size_t kStride = 4096;

    explicit LineWidths(const QFont& font);

    // A column is a byte offset into the line [start, end) of `document`.
    qreal XOf(const ReportDocument& document, std::size_t start, std::size_t end,
              std::size_t column);
    // The character border nearest to x.
    std::size_t ColumnAt(const ReportDocument& document, std::size_t start, std::size_t end,
                         qreal x);
    void Forget() { marks_.clear(); }
    // The text changed from `position` on: what lies before it stays known.
    void ChangedFrom(std::size_t position);

  private:
    struct Mark {
        std::size_t column;
        qreal x;
    };

    void Measure(const ReportDocument& document, std::size_t start, std::size_t end);
    const Mark& MarkBefore(std::size_t column) const;
    const Mark& MarkBeforeX(qreal x) const;
    // The advance of the character at `at` of `bytes`, which starts at x,
    // and its length.
    qreal Advance(const char* bytes, std::size_t size, std::size_t at, qreal x,
                  std::size_t& length) const;
    qreal TabAdvance(qreal x) const;

    QFontMetricsF metrics_;
    qreal tabStop_;
    std::array<qreal, 128> ascii_{};
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::vector<Mark> marks_;  // from column 0 on, a character border each
    bool toEnd_ = false;       // the marks reach end_, the last one there
};

}  // namespace velgor

#pragma once

#include <QPlainTextEdit>
#include <cstddef>
#include <string>
#include <string_view>

namespace velgor {

class InputWatcher;

// The report box. A run's pieces are collected and inserted at the end in
// chunks, through a cursor of the box's own, because inserting piece by piece
// is many times slower. Collected text is inserted before any user input is
// handled, so every handler sees, and every keystroke edits, the whole report.
//
// The report's line breaks are CR LF; the document keeps paragraphs, so the
// report text reads every paragraph break back as CR LF, and text that the
// user copies carries the same CR LF breaks.
class ReportBox : public QPlainTextEdit {
  public:
    static constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

    explicit ReportBox(QWidget* parent);
    ~ReportBox() override;

    // Adds a piece at the end of the report; it is shown at the next flush.
    void Append(std::string_view piece);
    // Whether a whole chunk has been collected and should be shown now.
    bool HasFullChunk() const { return pending_.size() >= kChunkBytes; }
    void Flush();

    // The report text, with CR LF line breaks.
    QString Text();
    // Empties the report, collected text included.
    void Clear();

    // Bracket a run. A run that starts after earlier text scrolls the view
    // once so that its first line is the top line, unless the user scrolls
    // or types in the box first.
    void BeginRun();
    void EndRun();

  protected:
    QMimeData* createMimeDataFromSelection() const override;

  private:
    void BeforeUserInput(QObject* receiver);
    void InsertAtEnd(const QString& text);
    void ScrollToRunStart();

    std::string pending_;
    bool endsInCarriageReturn_ = false;
    int runStartBlock_ = -1;
    InputWatcher* inputWatcher_;
};

}  // namespace velgor

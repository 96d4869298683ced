#pragma once

#include <sys/resource.h>

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "document/report_document.h"
#include "view/report_view.h"

class QPlainTextEdit;
class QTemporaryDir;
class QTimer;

namespace velgor::test {

// Calls `inspect` with the first modal widget that appears, then closes it
// with its OK button, unless `inspect` has answered it. The returned timer keeps watching while it
// lives.
std::unique_ptr<QTimer> AnswerModalBox(std::function<void(QWidget* box)> inspect);

// A pixel of how the control paints itself.
QColor PaintedPixel(QWidget* control, QPoint at);

// The bytes this process has read (`rchar`) or written (`wchar`) through
// system calls so far, all its threads together, as /proc/self/io counts
// them: work counted by the kernel, not timed.
std::uint64_t ProcessIoBytes(const char* field);

// What a document keeps inside: its blocks and those of them in memory.
class DocumentProbe {
  public:
    static std::size_t BlockCount(const ReportDocument& document) {
        return document.blocks_.size();
    }
    static std::size_t BlocksInMemory(const ReportDocument& document) {
        return document.BlocksInMemory();
    }
};

// The global rows of a test whose cases run on either storage of the text,
// column "onDisk": in memory, and in a block file with a cache of four
// blocks, so small that every case reads blocks back from the file.
void AddStorageRows();
// A document as the running case's storage wants it, its file in `directory`.
ReportDocument DocumentForStorage(const QTemporaryDir& directory);

// The columns of a table of edits: the text and its selection (anchor,
// caret) before, the actions done, and the text and selection after.
void AddEditColumns();
void AddEditRow(const char* name, const QString& text, int anchor, int caret,
                const QStringList& actions, const QString& after, int anchorAfter, int caretAfter);

// A text box the program writes into, as a run does, through its program
// side; what it writes is shown at once.
class ProgramView : public ReportView {
  public:
    ProgramView() : ReportView(nullptr) {}
    bool Append(std::string_view text);
    void SetLimit(std::size_t bytes) { ProgramSide().SetLimit(bytes); }
    void UseFile(std::unique_ptr<BlockFile> file);
    void Clear();
};

// The text of a box as it stands.
QString ViewText(const ReportView& view);

// Lowers the largest file this process may write while it lives, as a full
// disk would: the kernel then fails the writes past it with EFBIG (SIGXFSZ
// is ignored meanwhile, so the process is not ended by it).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit() { Lift(); }
    void Lift();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit old_{};
};

// The report box's font: "Times New Roman" 10.8 pt, which the test machines
// have as Liberation Serif.
QFont ReportBoxFont();

// The key a row of a table test names: "Left", "PageDown", "Backspace",
// "Return", a capital letter of the edit shortcuts, ...; Key_unknown else.
Qt::Key KeyOf(const QString& name);

// Sets `box` up as the standard text box the report box is held against:
// no wrapping, both scroll bars, the report box's font and size.
void SetUpAsStandardBox(QPlainTextEdit& box);

}  // namespace velgor::test

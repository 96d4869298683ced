#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "view/report_view.h"

class QMenu;

namespace velgor {

class InputWatcher;

// The report box. A run's pieces go straight into the document's blocks,
// through the text box's program side (ReportView::ProgramSide); whoever
// pumps the run's events decides when they are shown (Flush), and what was
// added is always shown before any user input is handled, so every handler
// sees, and every keystroke edits, the whole report. Adding a piece costs
// only its copy; showing it costs a repaint of at least the scroll bars
// (about a millisecond), which is why the two are apart.
//
// The box has a size limit: a piece that would take the report past it is
// refused whole, and so is every piece after it until the report has been
// emptied or has shrunk, or a new run begins: the box is full. The user's
// typing and pasting past the limit are refused with a beep.
class ReportBox : public ReportView {
    Q_OBJECT

  public:
    static constexpr std::size_t kCachedBlocks = 256;

    explicit ReportBox(QWidget* parent);
    ~ReportBox() override;

    // Adds a piece at the end of the report; it is shown at the next flush.
    // False when it would take the report past the limit (then nothing of
    // it is kept), or no memory is left for it (then what fitted stays):
    // the box is full.
    bool Append(std::string_view piece);
    bool IsFull() const { return full_; }
    // Whether the box became full for want of memory rather than by its limit.
    bool RanOutOfMemory() const { return outOfMemory_; }
    // Shows everything added since the last flush.
    void Flush();

    // Empties the report.
    void Clear();

    void SetLimit(std::size_t bytes);
    // How large a report on its block file may grow on the file's disk.
    using DiskLimit = std::function<std::uint64_t(const ReportDocument&)>;
    // Makes the limit follow the disk that holds the block file, which other
    // windows and programs fill too: `diskLimit`, at most `cap`, measured
    // again after every megabyte the report grows and whenever a piece does
    // not fit.
    void FollowDiskLimit(std::size_t cap, DiskLimit diskLimit);
    // Whether the limit is the disk's room as last measured, not the cap.
    bool LimitIsDiskRoom() const { return limitIsDiskRoom_; }
    // Keeps the report's full blocks in `file`, with 16 MB of them in
    // memory; without a file the whole report stays in memory. Empties the box.
    // A write to the file that failed stops the report below the limit (the
    // document's StorageError); the first piece offered while the box is not
    // full tries the write again, so a new run goes on once the disk has room.
    void UseFile(std::unique_ptr<BlockFile> file);

    // Bracket a run. A run that starts after earlier text scrolls the view
    // once so that its first line is the top line, unless the user scrolls
    // or types in the box first. A new run finds the box no longer full.
    void BeginRun();
    void EndRun();

    // Whether the context menu offers "Bericht speichern …": not while a
    // save runs.
    void SetSaveEnabled(bool enabled) { saveEnabled_ = enabled; }

  signals:
    // "Bericht speichern …" was chosen in the context menu.
    void SaveRequested();

  protected:
    void ExtendContextMenu(QMenu& menu) override;

  private:
    void BeforeUserInput(QObject* receiver);
    void ScrollToRunStart();
    bool AppendOrRunOutOfMemory(std::string_view piece);
    void MeasureDiskLimit(std::size_t piece);
    void ForgetRun();

    bool unshown_ = false;
    std::size_t firstUnshownLine_ = 0;
    bool full_ = false;
    bool outOfMemory_ = false;
    std::size_t sizeWhenFull_ = 0;
    bool saveEnabled_ = true;
    bool scrollToRunStart_ = false;
    std::size_t runStartLine_ = 0;
    InputWatcher* inputWatcher_;
    DiskLimit diskLimit_;
    std::size_t diskCap_ = 0;
    std::size_t nextMeasure_ = 0;  // the report's size at which to measure again
    bool limitIsDiskRoom_ = false;
};

}  // namespace velgor

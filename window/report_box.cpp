#include "report_box.h"

#include <QMenu>
#include <QScrollBar>
#include <algorithm>
#include <new>

#include "input_watcher.h"

namespace velgor {

namespace {

constexpr std::size_t kMeasureStep = std::size_t{1} << 20;

}  // namespace

ReportBox::ReportBox(QWidget* parent)
    : ReportView(parent),
      inputWatcher_(
          new InputWatcher([this](QObject* receiver) { BeforeUserInput(receiver); }, this)) {}

ReportBox::~ReportBox() {
    // Before the box stops being one: what the closing of a window sends
    // through the watcher must not reach a half-destroyed box.
    delete inputWatcher_;
}

bool ReportBox::Append(std::string_view piece) {
    if (full_ && Document().Size() < sizeWhenFull_) {
        full_ = false;  // the user has made room
    }
    const std::size_t lastLine = Document().LineCount() - 1;
    if (!full_) {
        MeasureDiskLimit(piece.size());
    }
    if (full_ || !AppendOrRunOutOfMemory(piece)) {
        full_ = true;
        sizeWhenFull_ = Document().Size();
        return false;
    }
    if (!unshown_) {
        unshown_ = true;
        firstUnshownLine_ = lastLine;
    }
    return true;
}

// A run that finds no memory for the report ends as at the limit, with
// the text so far, instead of ending the program. The document takes a
// piece block by block, each whole or not at all, so what was taken
// before memory ran out stays.
bool ReportBox::AppendOrRunOutOfMemory(std::string_view piece) {
    try {
        return ProgramSide().AppendByProgram(piece);
    } catch (const std::bad_alloc&) {
        outOfMemory_ = true;
        return false;
    }
}

// Several windows, or other programs, may be filling the same disk: its room
// is looked at again as the report grows, not once, so that all of them
// leave the margin free.
void ReportBox::MeasureDiskLimit(std::size_t piece) {
    const std::size_t size = Document().Size();
    if (!diskLimit_ || Document().File() == nullptr ||
        (size < nextMeasure_ && Document().Fits(piece))) {
        return;
    }
    const std::uint64_t limit = diskLimit_(Document());
    limitIsDiskRoom_ = limit <= diskCap_;
    ProgramSide().SetLimit(static_cast<std::size_t>(std::min<std::uint64_t>(limit, diskCap_)));
    nextMeasure_ = size + kMeasureStep;
}

void ReportBox::Flush() {
    if (!unshown_) {
        return;
    }
    unshown_ = false;
    AppendedAtEnd(firstUnshownLine_ + 1);
    ScrollToRunStart();
}

void ReportBox::Clear() {
    ForgetRun();
    ProgramSide().Clear();
    Emptied();
}

void ReportBox::UseFile(std::unique_ptr<BlockFile> file) {
    ForgetRun();
    ProgramSide().UseFile(std::move(file), kCachedBlocks);
    Emptied();
}

// What the box knew of the report before it was emptied.
void ReportBox::ForgetRun() {
    unshown_ = false;
    nextMeasure_ = 0;
    full_ = false;
    scrollToRunStart_ = false;
}

void ReportBox::SetLimit(std::size_t bytes) {
    diskLimit_ = nullptr;
    limitIsDiskRoom_ = false;
    ProgramSide().SetLimit(bytes);
    full_ = false;
}

void ReportBox::FollowDiskLimit(std::size_t cap, DiskLimit diskLimit) {
    SetLimit(cap);
    diskLimit_ = std::move(diskLimit);
    diskCap_ = cap;
    nextMeasure_ = 0;
    MeasureDiskLimit(0);
}

void ReportBox::BeginRun() {
    Flush();
    full_ = false;
    outOfMemory_ = false;
    scrollToRunStart_ = !Document().IsEmpty();
    runStartLine_ = Document().LineCount() - 1;
}

void ReportBox::EndRun() {
    Flush();
    scrollToRunStart_ = false;
}

void ReportBox::ExtendContextMenu(QMenu& menu) {
    menu.addSeparator();
    QAction* save = menu.addAction(QStringLiteral("Bericht speichern \u2026"));
    save->setObjectName(QStringLiteral("saveReport"));
    save->setEnabled(saveEnabled_);
    connect(save, &QAction::triggered, this, &ReportBox::SaveRequested);
}

void ReportBox::BeforeUserInput(QObject* receiver) {
    Flush();
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
        scrollToRunStart_ = false;  // the user takes over the view
    }
}

void ReportBox::ScrollToRunStart() {
    if (!scrollToRunStart_) {
        return;
    }
    ScrollToLine(runStartLine_);
    if (static_cast<std::size_t>(verticalScrollBar()->value()) == runStartLine_) {
        scrollToRunStart_ = false;
    }
}

}  // namespace velgor

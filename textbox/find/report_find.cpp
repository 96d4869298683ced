/*
 * Runs one search at a time over a snapshot of the editor's text and turns its outcome into a
 * selection or a message box. Start replaces the search that is running and starts the pump, which
 * steps the search itself or, with threads at work, only looks in on it. The pump and the queued
 * Decided signal both lead to TakeOutcome, and whichever first sees a decided search ends it
 * through Finish. Edits made meanwhile go into trail_, by which the match is placed in the present
 * text.
 */
#include "find/report_find.h"

#include <QMessageBox>
#include <algorithm>
#include <thread>

#include "find/find_dialog.h"
#include "search/case_fold.h"
#include "view/report_view.h"

namespace velgor {

namespace {

// Without threads the event loop steps the search in slices this long, so
// that events wait no longer than a slice.
constexpr qint64 kSliceMs = 4;
// A search takes this long before the dialog shows its progress.
constexpr qint64 kProgressAfterMs = 500;
constexpr int kProgressEveryMs = 50;
// The longest selection that becomes the dialog's text.
constexpr std::size_t kLongestSelectionTaken = 1024;

}  // namespace

ReportFind::ReportFind(ReportView& view, TextEditor& editor)
    : QObject(&view),
      view_(view),
      editor_(editor),
      threads_(ThreadsFor(std::thread::hardware_concurrency())),
      pump_(new QTimer(this)) {
    pump_->setObjectName(QStringLiteral("findPump"));
    // Emitted on a search thread, so it must be queued to reach the widgets on this object's own
    // thread. One that arrives after its search is gone finds search_ null or reads the newer
    // search's state.
    connect(this, &ReportFind::Decided, this, &ReportFind::TakeOutcome, Qt::QueuedConnection);
    connect(pump_, &QTimer::timeout, this, [this] {
        if (stepping_) {
            StepSlice();
        }
        if (!TakeOutcome()) {
            ShowProgress();
        }
    });
}

ReportFind::~ReportFind() = default;

// The lower bound of 1 keeps 0, which hardware_concurrency gives when it cannot tell, from
// wrapping round at the subtraction: 0 and 1 give no thread, 4 gives 3, 8 gives 4.
unsigned ReportFind::ThreadsFor(unsigned processors) {
    constexpr unsigned kMostThreads = 4;
    return std::min(std::max(processors, 1U) - 1, kMostThreads);
}

void ReportFind::OpenDialog() {
    EnsureDialog();
    const std::size_t length = editor_.SelectionEnd() - editor_.SelectionStart();
    const std::string selected = editor_.HasSelection() && length <= kLongestSelectionTaken
                                     ? editor_.SelectedBytes()
                                     : std::string();
    // An empty, overlong or multi-line selection leaves the dialog's earlier text as it was.
    if (!selected.empty() && selected.find_first_of("\r\n") == std::string::npos) {
        dialog_->SetText(QString::fromUtf8(selected.data(), static_cast<qsizetype>(length)));
    }
    dialog_->FocusText();
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void ReportFind::EnsureDialog() {
    if (dialog_ != nullptr) {
        return;
    }
    dialog_ = new FindDialog(&view_);
    connect(dialog_, &FindDialog::FindRequested, this, [this](bool backward) {
        text_ = dialog_->Text();
        matchCase_ = dialog_->MatchCase();
        Start(backward);
    });
    connect(dialog_, &FindDialog::StopRequested, this, &ReportFind::Stop);
    dialog_->SetText(text_);
}

void ReportFind::FindNext(bool backward) {
    if (dialog_ != nullptr) {  // its field keeps the text, open or not
        text_ = dialog_->Text();
        matchCase_ = dialog_->MatchCase();
    }
    if (text_.isEmpty()) {
        OpenDialog();
        return;
    }
    Start(backward);
}

void ReportFind::Start(bool backward) {
    Stop();
    SearchRequest request;
    request.needle = text_.toStdString();
    request.matchCase = matchCase_;
    request.backward = backward;
    // With bytes 10 to 15 selected, a forward search gets 15 and a backward one 10, so a repeated
    // search goes on from the last match.
    request.from = backward ? editor_.SelectionStart() : editor_.SelectionEnd();
    auto snapshot = std::make_shared<const TextSnapshot>(editor_.Document(), editor_.BlockPlaces());
    // Edits noted before the snapshot are already in it and would shift the match a second time.
    trail_.Clear();
    search_ = std::make_unique<TextSearch>(std::move(snapshot), std::move(request));
    // Decided on a search thread: the window takes it at its next events.
    search_->SetDecided([this] { emit Decided(); });
    // When not one thread could be started, the pump steps the search instead.
    stepping_ = threads_ == 0 || search_->StartThreads(threads_) == 0;
    started_.start();
    if (dialog_ != nullptr) {
        dialog_->SetSearching(true);
    }
    // An interval of 0 fires whenever the event loop has nothing else waiting.
    pump_->start(stepping_ ? 0 : kProgressEveryMs);
    TakeOutcome();
}

void ReportFind::StepSlice() {
    QElapsedTimer slice;
    slice.start();
    // The time is looked at between steps only, so a single long step can overrun the slice.
    while (search_ != nullptr && slice.elapsed() < kSliceMs && search_->Step()) {
    }
}

void ReportFind::ShowProgress() {
    if (search_ == nullptr || started_.elapsed() < kProgressAfterMs || search_->UnitCount() == 0) {
        return;
    }
    if (dialog_ == nullptr || !dialog_->isVisible()) {
        return;  // F3 in the box: the box keeps the keys, Escape stops it there
    }
    // Multiplied before dividing, since whole numbers would lose the share: 3 of 8 units give 300
    // / 8 = 37, not 0.
    dialog_->ShowProgress(static_cast<int>(search_->UnitsDone() * 100 / search_->UnitCount()));
}

bool ReportFind::TakeOutcome() {
    if (search_ == nullptr) {
        return false;
    }
    const TextSearch::Outcome outcome = search_->Result();
    if (outcome.state == TextSearch::State::kRunning) {
        return false;
    }
    Finish(outcome);
    return true;
}

void ReportFind::Stop() {
    pump_->stop();
    search_.reset();
    if (dialog_ != nullptr) {
        dialog_->SetSearching(false);
    }
}

void ReportFind::Finish(const TextSearch::Outcome& outcome) {
    // Copied first, because Stop destroys the search; it must also come before Tell, whose message
    // box runs an event loop of its own.
    const SearchRequest request = search_->Request();
    Stop();
    std::size_t at = outcome.at;
    switch (outcome.state) {
        case TextSearch::State::kFound:
            if (!StillThere(at, request)) {
                Start(request.backward);  // an edit touched the match: search the text as it is now
                return;
            }
            view_.SetSelection(at, at + request.needle.size());
            return;
        case TextSearch::State::kNotFound:
            Tell(QStringLiteral("\u201e%1\u201c wurde nicht gefunden.").arg(text_));
            return;
        case TextSearch::State::kFailed:
            Tell(QStringLiteral("Der Bericht konnte nicht gelesen werden."));
            return;
        default:
            return;
    }
}

// Moves `at` from its place in the snapshot to its place in the present text, and the caller
// selects there. The size check keeps the slice inside the document.
bool ReportFind::StillThere(std::size_t& at, const SearchRequest& request) const {
    const std::string& needle = request.needle;
    if (!trail_.Map(at, needle.size()) || at + needle.size() > editor_.Document().Size()) {
        return false;
    }
    const std::string now = editor_.Document().Slice(at, needle.size());
    return request.matchCase ? now == needle : FoldCase(now) == FoldCase(needle);
}

void ReportFind::TextChanged(const TextChange& change) {
    if (search_ == nullptr) {
        return;
    }
    if (change.untold) {
        trail_.NoteUntold(change.at);
    } else {
        trail_.Note(change.at, change.removed.size(), change.inserted.size());
    }
}

void ReportFind::Tell(const QString& message) const {
    QWidget* parent = dialog_ != nullptr && dialog_->isVisible() ? static_cast<QWidget*>(dialog_)
                                                                 : static_cast<QWidget*>(&view_);
    QMessageBox::information(parent, QStringLiteral("Suchen"), message);
}

}  // namespace velgor

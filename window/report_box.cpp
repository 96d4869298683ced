#include "report_box.h"

#include <QMenu>
#include <QScrollBar>

#include "input_watcher.h"

namespace velgor {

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
    if (full_ && CollectedSize() < sizeWhenFull_) {
        full_ = false;  // the user has made room
    }
    if (full_ || !Document().Fits(pending_.size() + piece.size()) || StorageError() != 0) {
        full_ = true;
        sizeWhenFull_ = CollectedSize();
        return false;
    }
    pending_.append(piece);
    if (HasFullChunk()) {
        AddCollected();
    }
    return true;
}

void ReportBox::Flush() {
    AddCollected();
    if (!unshown_) {
        return;
    }
    unshown_ = false;
    AppendedAtEnd(firstUnshownLine_ + 1);
    ScrollToRunStart();
}

void ReportBox::AddCollected() {
    if (pending_.empty()) {
        return;
    }
    if (!unshown_) {
        unshown_ = true;
        firstUnshownLine_ = Document().LineCount() - 1;
    }
    AppendByProgram(pending_);  // fits: Append checked it
    pending_.clear();
}

QString ReportBox::Text() {
    const std::string text = TextUtf8();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ReportBox::TextUtf8() {
    Flush();
    return Document().Text();
}

void ReportBox::Clear() {
    pending_.clear();
    unshown_ = false;
    full_ = false;
    scrollToRunStart_ = false;
    EmptyAll();
}

void ReportBox::UseFile(std::unique_ptr<BlockFile> file) {
    Clear();
    UseBlockFile(std::move(file), kCachedBlocks);
}

void ReportBox::SetLimit(std::size_t bytes) {
    SetDocumentLimit(bytes);
    full_ = false;
}

void ReportBox::BeginRun() {
    Flush();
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

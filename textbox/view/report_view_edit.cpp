// How the report view runs the editor's commands and shows what they
// changed: the caret, the selection, typing, the clipboard, undo and redo.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>
#include <memory>
#include <new>

#include "find/report_find.h"
#include "view/report_line.h"
#include "view/report_view.h"
#include "view/selection_mime_data.h"

namespace velgor {

namespace {

const QString kSelectionTooLarge = QStringLiteral(
    "Die Auswahl ist zu gro\u00df f\u00fcr die Zwischenablage. \u201eBericht speichern "
    "\u2026\u201c im Kontextmen\u00fc schreibt den ganzen Bericht in eine Datei.");

// UTF-8 with CR LF line breaks, whichever breaks the text came with.
const QString kNoMemoryToEdit = QStringLiteral(
    "F\u00fcr diese \u00c4nderung ist nicht genug Arbeitsspeicher frei; sie wurde nicht "
    "ausgef\u00fchrt.");
const QString kNoRoomToUndo = QStringLiteral(
    "Das Berichtsfeld ist zu voll, um den ersetzten Text f\u00fcr \u201eR\u00fcckg\u00e4ngig\u201c "
    "aufzubewahren; die \u00c4nderung wurde nicht ausgef\u00fchrt.");
const QString kNoMemoryToCopy = QStringLiteral(
    "F\u00fcr das Kopieren ist nicht genug Arbeitsspeicher frei; die Zwischenablage bleibt, "
    "wie sie war.");

const QString kNoMemoryToHandOver = QStringLiteral(
    "F\u00fcr das Einf\u00fcgen ist nicht genug Arbeitsspeicher frei; es wurde kein Text "
    "\u00fcbergeben.");

QByteArray WithCrLf(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    normal.replace(QChar::LineSeparator, QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return normal.toUtf8();
}

QString FromUtf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void ReportView::OfferSelection() {
    // Every selection, by mouse or keys, becomes the primary selection, as
    // in Qt's text boxes; an empty one leaves the last in place.
    // While the mouse drags it, the selection is offered once, at the release.
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !editor_.HasSelection() || pointer_.Dragging()) {
        return;
    }
    constexpr std::size_t kLargestOffered = std::size_t{16} * 1024 * 1024;
    const std::size_t from = editor_.SelectionStart();
    const std::size_t to = editor_.SelectionEnd();
    if (to - from > kLargestOffered || (from == offeredFrom_ && to == offeredTo_)) {
        return;
    }
    offeredFrom_ = from;
    offeredTo_ = to;
    // Copied out only when another program asks for it: a selection made
    // with Shift and the arrows changes at every key, and a copy each time
    // would cost as much as the selection.
    clipboard->setMimeData(new SelectionMimeData(this, from, to, kLargestOffered),
                           QClipboard::Selection);
}

void ReportView::SetSelection(std::size_t anchor, std::size_t position) {
    editor_.SetSelection(anchor, position);
    viewport()->update();
    EnsureCaretVisible();
    RestartBlink();
    OfferSelection();
    updateMicroFocus();
}

void ReportView::MoveCaret(std::size_t position, bool keepAnchor) {
    MoveCaretBy([&] { editor_.MoveTo(position, keepAnchor); });
}

void ReportView::MoveCaretBy(const std::function<void()>& command) {
    const std::size_t oldCaret = editor_.Caret();
    const std::size_t oldAnchor = editor_.Anchor();
    command();
    ShowCaretMove(oldCaret, oldAnchor);
}

void ReportView::ShowCaretMove(std::size_t oldCaret, std::size_t oldAnchor) {
    const std::size_t caret = editor_.Caret();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(Utf16OffsetOf(caret)));
        QAccessible::updateAccessibility(&moved);
    }
    if (editor_.Anchor() == oldAnchor) {
        // The selection changed only between the old caret and the new.
        RepaintLines(std::min(oldCaret, caret), std::max(oldCaret, caret));
    } else {
        viewport()->update();
    }
    EnsureCaretVisible();
    RestartBlink();
    OfferSelection();
    updateMicroFocus();  // the input method follows the caret
}

void ReportView::selectAll() {
    // Not the primary selection, as in Qt's text boxes: only Ctrl+A offers it.
    editor_.SelectAll();
    viewport()->update();
    updateMicroFocus();
}

bool ReportView::WithinMemory(const std::function<void()>& action, const QString& message) {
    try {
        action();
        return true;
    } catch (const std::bad_alloc&) {
        AfterEdit();  // shows whatever the action got to
        QMessageBox::warning(this, QStringLiteral("Velgor"), message);
        return false;
    }
}

bool ReportView::Edit(const std::function<bool()>& command) {
    bool done = false;
    if (!WithinMemory([&] { done = command(); }, kNoMemoryToEdit)) {
        return false;
    }
    if (!done) {
        QApplication::beep();  // the report box is full
        return false;
    }
    AfterEdit();
    return true;
}

void ReportView::EraseSelection() {
    Edit([this] {
        editor_.EraseSelection();
        return true;
    });
}

void ReportView::TextChanged(const TextChange& change) {
    widths_->ChangedFrom(change.at);
    find_->TextChanged(change);
    TellScreenReaders(change);
}

void ReportView::TellScreenReaders(const TextChange& change) {
    if (!QAccessible::isActive()) {
        return;
    }
    // A reader is told the text of ordinary edits; of huge ones only that
    // the text changed, which spares a copy of half the report.
    constexpr std::size_t kLargestTold = std::size_t{1} << 20;
    if (change.untold || change.removed.size() + change.inserted.size() > kLargestTold) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
        return;
    }
    const auto at = static_cast<int>(Utf16OffsetOf(change.at));
    if (!change.removed.empty()) {
        QAccessibleTextRemoveEvent removed(this, at, FromUtf8(change.removed));
        QAccessible::updateAccessibility(&removed);
    }
    if (!change.inserted.empty()) {
        QAccessibleTextInsertEvent inserted(this, at, FromUtf8(change.inserted));
        QAccessible::updateAccessibility(&inserted);
    }
}

void ReportView::AfterEdit() {
    // The widest line may have moved or gone: the lines in view measure afresh.
    if (widestLine_ != kNoLine && widestLine_ >= Document().LineOf(editor_.Caret())) {
        ForgetWidest();
    }
    UpdateScrollRanges();
    viewport()->update();
    EnsureCaretVisible();
    RestartBlink();
    offeredFrom_ = offeredTo_ = 0;  // the same range may hold other text now
    OfferSelection();
    updateMicroFocus();
}

bool ReportView::ReplaceWithText(const QString& text) {
    return InsertText(text, true);
}

bool ReportView::InsertText(const QString& text, bool typed) {
    // Its UTF-8 has at least a byte for every UTF-16 unit: a paste that
    // cannot fit is refused before it is copied again.
    if (!editor_.Fits(static_cast<std::size_t>(text.size()))) {
        QApplication::beep();
        return false;
    }
    bool undoable = true;
    const bool done = Edit([&] {
        const QByteArray utf8 = WithCrLf(text);
        const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        undoable = KeepsUndo(bytes.size());
        return typed ? editor_.Type(bytes) : editor_.Insert(bytes);
    });
    TellIfNotUndoable(undoable);
    return done;
}

bool ReportView::TypeLineSeparator() {
    bool undoable = true;
    const bool done = Edit([&] {
        undoable = KeepsUndo(2);  // a CR LF
        return editor_.TypeLineSeparator();
    });
    TellIfNotUndoable(undoable);
    return done;
}

bool ReportView::KeepsUndo(std::size_t bytes) const {
    return !editor_.Fits(bytes) || editor_.KeepsUndo(bytes);
}

void ReportView::TellIfNotUndoable(bool undoable) {
    if (!undoable) {
        // Never an edit that cannot be taken back: the user is told why.
        QMessageBox::warning(this, QStringLiteral("Velgor"), kNoRoomToUndo);
    }
}

bool ReportView::copy() {
    if (!editor_.HasSelection()) {
        return false;
    }
    if (editor_.SelectionEnd() - editor_.SelectionStart() > clipboardLimit_) {
        QApplication::beep();
        QMessageBox::information(this, QStringLiteral("Velgor"), kSelectionTooLarge);
        return false;
    }
    return WithinMemory(
        [this] {
            // The text is made when a program pastes it; on disk the copy is
            // where the block file holds the selection, else its bytes.
            SaveSource source = SaveSourceOf(Document(), editor_.SelectionStart(),
                                             editor_.SelectionEnd() - editor_.SelectionStart());
            QGuiApplication::clipboard()->setMimeData(new ClipboardText(std::move(source), this));
        },
        kNoMemoryToCopy);
}

void ReportView::TellNoMemoryToHandOver() {
    QMessageBox::warning(this, QStringLiteral("Velgor"), kNoMemoryToHandOver);
}

void ReportView::cut() {
    // What could not be copied is not taken away either.
    if (editor_.HasSelection() && copy()) {
        EraseSelection();
    }
}

void ReportView::paste() {
    PasteFrom(QClipboard::Clipboard);
}

void ReportView::PasteFrom(QClipboard::Mode mode) {
    QString text;
    if (WithinMemory([&] { text = QGuiApplication::clipboard()->text(mode); }, kNoMemoryToEdit) &&
        !text.isEmpty()) {
        InsertText(text, false);
    }
}

void ReportView::undo() {
    Edit([this] {
        editor_.Undo();
        return true;
    });
}

void ReportView::redo() {
    Edit([this] {
        editor_.Redo();
        return true;
    });
}

}  // namespace velgor

// The report view's caret, selection and the user's edits: typing, the
// clipboard, undo and redo.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QScrollBar>
#include <algorithm>

#include "caret_steps.h"
#include "report_line.h"
#include "report_view.h"

namespace velgor {

namespace {

const QString kSelectionTooLarge = QStringLiteral(
    "Die Auswahl ist zu gro\u00df f\u00fcr die Zwischenablage. \u201eBericht speichern "
    "\u2026\u201c im Kontextmen\u00fc schreibt den ganzen Bericht in eine Datei.");

// UTF-8 with CR LF line breaks, whichever breaks the text came with.
QByteArray WithCrLf(const QString& text) {
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    normal.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    normal.replace(QChar::LineSeparator, QLatin1Char('\n'));
    normal.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return normal.toUtf8();
}

QString FromUtf8(const std::string& bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void ReportView::SetSelection(std::size_t anchor, std::size_t position) {
    anchor_ = std::min(anchor, document_.Size());
    caret_ = std::min(position, document_.Size());
    goalX_ = -1;
    history_.EndTyping();
    viewport()->update();
    EnsureCaretVisible();
    RestartBlink();
}

std::string ReportView::SelectedUtf8() const {
    return document_.Slice(SelectionStart(), SelectionEnd() - SelectionStart());
}

std::size_t ReportView::SelectionStart() const {
    return std::min(caret_, anchor_);
}

std::size_t ReportView::SelectionEnd() const {
    return std::max(caret_, anchor_);
}

void ReportView::MoveCaret(std::size_t position, bool keepAnchor) {
    const bool hadSelection = HasSelection();
    const std::size_t oldCaret = caret_;
    caret_ = std::min(position, document_.Size());
    if (!keepAnchor) {
        anchor_ = caret_;
    }
    history_.EndTyping();
    if (QAccessible::isActive()) {
        QAccessibleTextCursorEvent moved(this, static_cast<int>(caret_));
        QAccessible::updateAccessibility(&moved);
    }
    if (hadSelection || HasSelection()) {
        viewport()->update();
    } else if (oldCaret != caret_) {
        const std::size_t now = caret_;
        caret_ = oldCaret;
        RepaintCaretLine();
        caret_ = now;
    }
    EnsureCaretVisible();
    RestartBlink();
}

void ReportView::selectAll() {
    anchor_ = 0;
    caret_ = document_.Size();
    history_.EndTyping();
    viewport()->update();
}

void ReportView::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    setAttribute(Qt::WA_InputMethodEnabled, !readOnly);
    viewport()->update();
}

bool ReportView::ReplaceSelection(std::string_view bytes) {
    if (readOnly_) {
        return false;
    }
    const std::size_t from = SelectionStart();
    const std::size_t to = SelectionEnd();
    if (bytes.size() > to - from && !document_.Fits(bytes.size() - (to - from))) {
        QApplication::beep();  // the report box is full
        return false;
    }
    ApplyEdit(from, to, bytes);
    AfterEdit();
    return true;
}

void ReportView::ApplyEdit(std::size_t from, std::size_t to, std::string_view bytes) {
    const std::size_t removed = to - from;
    if (removed + bytes.size() > EditHistory::kMaxBytes) {
        // Too large to undo: not even copied for the history.
        history_.Clear();
        document_.Erase(from, removed);
        document_.Insert(from, bytes);
        caret_ = anchor_ = from + bytes.size();
        TellScreenReadersOfChange();
        return;
    }
    TextEdit edit{from, document_.Slice(from, removed), std::string(bytes), caret_, anchor_};
    document_.Erase(from, removed);
    document_.Insert(from, bytes);
    caret_ = anchor_ = from + bytes.size();
    TellScreenReaders(edit);
    history_.Record(std::move(edit));
}

void ReportView::EraseRange(std::size_t from, std::size_t to) {
    if (readOnly_ || from >= to) {
        return;
    }
    ApplyEdit(from, to, {});
    history_.EndTyping();
    AfterEdit();
}

void ReportView::EraseSelectionOr(std::size_t from, std::size_t to) {
    if (HasSelection()) {
        EraseRange(SelectionStart(), SelectionEnd());
    } else {
        EraseRange(std::min(from, to), std::max(from, to));
    }
}

void ReportView::TellScreenReaders(const TextEdit& edit) {
    if (!QAccessible::isActive()) {
        return;
    }
    // A reader is told the text of ordinary edits; of huge ones only that
    // the text changed, which spares a copy of half the report.
    constexpr std::size_t kLargestTold = std::size_t{1} << 20;
    if (edit.removed.size() + edit.inserted.size() > kLargestTold) {
        TellScreenReadersOfChange();
        return;
    }
    const auto at = static_cast<int>(edit.at);
    if (!edit.removed.empty()) {
        QAccessibleTextRemoveEvent removed(this, at, FromUtf8(edit.removed));
        QAccessible::updateAccessibility(&removed);
    }
    if (!edit.inserted.empty()) {
        QAccessibleTextInsertEvent inserted(this, at, FromUtf8(edit.inserted));
        QAccessible::updateAccessibility(&inserted);
    }
}

void ReportView::TellScreenReadersOfChange() {
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
}

void ReportView::AfterEdit() {
    goalX_ = -1;
    UpdateScrollRanges();
    viewport()->update();
    EnsureCaretVisible();
    RestartBlink();
}

bool ReportView::ReplaceWithText(const QString& text) {
    // Its UTF-8 has at least a byte for every UTF-16 unit: a paste that
    // cannot fit is refused before it is copied again.
    const auto least = static_cast<std::size_t>(text.size());
    const std::size_t selected = SelectionEnd() - SelectionStart();
    if (least > selected && !document_.Fits(least - selected)) {
        QApplication::beep();
        return false;
    }
    const QByteArray bytes = WithCrLf(text);
    return ReplaceSelection(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool ReportView::copy() {
    if (!HasSelection()) {
        return false;
    }
    if (SelectionEnd() - SelectionStart() > clipboardLimit_) {
        QApplication::beep();
        QMessageBox::information(this, QStringLiteral("Velgor"), kSelectionTooLarge);
        return false;
    }
    auto* data = new QMimeData;
    data->setText(FromUtf8(SelectedUtf8()));
    QGuiApplication::clipboard()->setMimeData(data);
    return true;
}

void ReportView::cut() {
    if (readOnly_ || !HasSelection()) {
        return;
    }
    // What could not be copied is not taken away either.
    if (copy()) {
        EraseRange(SelectionStart(), SelectionEnd());
    }
}

void ReportView::paste() {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) {
        history_.EndTyping();
        ReplaceWithText(text);
        history_.EndTyping();
    }
}

void ReportView::undo() {
    if (readOnly_) {
        return;
    }
    if (const auto edit = history_.TakeUndo()) {
        ApplyUndo(*edit, false);
    }
}

void ReportView::redo() {
    if (readOnly_) {
        return;
    }
    if (const auto edit = history_.TakeRedo()) {
        ApplyUndo(*edit, true);
    }
}

void ReportView::ApplyUndo(const TextEdit& edit, bool redo) {
    const std::string& gone = redo ? edit.removed : edit.inserted;
    const std::string& back = redo ? edit.inserted : edit.removed;
    document_.Erase(edit.at, gone.size());
    document_.Insert(edit.at, back);
    if (redo) {
        caret_ = anchor_ = edit.at + back.size();
    } else {
        caret_ = edit.caretBefore;
        anchor_ = edit.anchorBefore;
    }
    AfterEdit();
}

}  // namespace velgor

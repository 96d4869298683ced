#include "report_box.h"

#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "input_watcher.h"

namespace velgor {

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

QString WithCrLf(QString text) {
    return text.replace(QLatin1Char('\n'), kLineBreak);
}

}  // namespace

ReportBox::ReportBox(QWidget* parent)
    : QPlainTextEdit(parent),
      inputWatcher_(
          new InputWatcher([this](QObject* receiver) { BeforeUserInput(receiver); }, this)) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

ReportBox::~ReportBox() = default;

void ReportBox::Append(std::string_view piece) {
    pending_.append(piece);
}

void ReportBox::Flush() {
    if (pending_.empty()) {
        return;
    }
    QString text = QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size()));
    pending_.clear();
    // The document already broke the paragraph at a CR that ended the last
    // chunk; the LF that completes the pair must not break it again.
    if (endsInCarriageReturn_ && text.startsWith(QLatin1Char('\n'))) {
        text.remove(0, 1);
    }
    if (!text.isEmpty()) {
        endsInCarriageReturn_ = text.endsWith(QLatin1Char('\r'));
        InsertAtEnd(text);
    }
    ScrollToRunStart();
}

QString ReportBox::Text() {
    Flush();
    return WithCrLf(toPlainText());
}

void ReportBox::Clear() {
    pending_.clear();
    endsInCarriageReturn_ = false;
    runStartBlock_ = -1;
    clear();
}

void ReportBox::BeginRun() {
    Flush();
    runStartBlock_ = document()->isEmpty() ? -1 : document()->blockCount() - 1;
}

void ReportBox::EndRun() {
    Flush();
    runStartBlock_ = -1;
}

QMimeData* ReportBox::createMimeDataFromSelection() const {
    auto* data = new QMimeData;
    data->setText(WithCrLf(textCursor().selection().toPlainText()));
    return data;
}

void ReportBox::BeforeUserInput(QObject* receiver) {
    Flush();
    const auto* widget = qobject_cast<const QWidget*>(receiver);
    if (widget != nullptr && (widget == this || isAncestorOf(widget))) {
        runStartBlock_ = -1;  // the user takes over the view
    }
}

void ReportBox::InsertAtEnd(const QString& text) {
    const QTextCursor caret = textCursor();
    const int position = caret.position();
    const int anchor = caret.anchor();
    const int horizontal = horizontalScrollBar()->value();
    const int vertical = verticalScrollBar()->value();

    // A program's write clears the undo history, as setting a text box's
    // text does; it also keeps the undo stack from holding the whole report.
    document()->setUndoRedoEnabled(false);
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    document()->setUndoRedoEnabled(true);

    // A caret at the end would be carried along by the insertion.
    if (textCursor().position() != position || textCursor().anchor() != anchor) {
        QTextCursor restored(document());
        restored.setPosition(anchor);
        restored.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(restored);
        horizontalScrollBar()->setValue(horizontal);
        verticalScrollBar()->setValue(vertical);
    }
}

void ReportBox::ScrollToRunStart() {
    if (runStartBlock_ < 0) {
        return;
    }
    const int line = document()->findBlockByNumber(runStartBlock_).firstLineNumber();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(line);
    if (bar->value() == line) {
        runStartBlock_ = -1;
    }
}

}  // namespace velgor

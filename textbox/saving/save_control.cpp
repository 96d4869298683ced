/*
 * Keeps a window's closing and its background save from getting in each other's way. Save() asks
 * for a path, starts a saver and holds it in saver_, which stands for a save in progress until
 * Saved() clears it. MayClose() reads that state and, by the user's answer, cancels the save or
 * sets closeWhenSaved_, on which Saved() later closes the window through the event loop.
 */
#include "saving/save_control.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <utility>

#include "saving/save_source.h"

namespace velgor {

CloseDuringSave AskWhetherToWaitForSave(QWidget* window) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Velgor"),
                    QStringLiteral("Der Bericht wird noch gespeichert."), QMessageBox::NoButton,
                    window);
    box.setInformativeText(
        QStringLiteral("Soll Velgor warten, bis er gespeichert ist, und sich dann schlie\u00dfen, "
                       "oder das Speichern abbrechen?"));
    QPushButton* wait = box.addButton(QStringLiteral("Warten"), QMessageBox::AcceptRole);
    QPushButton* cancel =
        box.addButton(QStringLiteral("Speichern abbrechen"), QMessageBox::DestructiveRole);
    box.setDefaultButton(wait);
    box.setEscapeButton(wait);  // when in doubt, nothing is lost
    box.exec();
    return box.clickedButton() == cancel ? CloseDuringSave::kCancel : CloseDuringSave::kWait;
}

SaveControl::SaveControl(QWidget* window, SaveText text)
    : QObject(window),
      window_(window),
      text_(std::move(text)),
      askPath_(AskForSavePath),
      askClose_(AskWhetherToWaitForSave) {}

// The lambda holds a reference and runs at each save, so `document` must outlive the control.
SaveControl::SaveControl(QWidget* window, const ReportDocument& document)
    : SaveControl(window, [&document] { return SaveSourceOf(document); }) {}

void SaveControl::SetQuestions(SavePathQuestion askPath, CloseQuestion askClose) {
    askPath_ = std::move(askPath);
    askClose_ = std::move(askClose);
}

void SaveControl::Save() {
    if (IsSaving()) {
        return;
    }
    saver_ = SaveReportInteractively(window_, text_, askPath_);
    if (saver_ == nullptr) {
        return;
    }
    // After the saver's own handling of the end, its warning box included.
    connect(saver_, &ReportSaver::Finished, this, &SaveControl::Saved);
    emit SavingChanged(true);
}

void SaveControl::Saved() {
    saver_ = nullptr;
    emit SavingChanged(false);
    if (closeWhenSaved_) {
        closeWhenSaved_ = false;
        // Not from within the saver's signal: the close may destroy it.
        QTimer::singleShot(0, window_, &QWidget::close);
    }
}

bool SaveControl::MayClose() {
    if (!IsSaving()) {
        return true;
    }
    if (closeWhenSaved_) {
        return false;  // already waiting for it
    }
    const CloseDuringSave answer = askClose_(window_);
    // box.exec() runs an event loop in which the save can finish and Saved() clear saver_; without
    // this second look, Cancel() below would be called through a null pointer.
    if (!IsSaving()) {
        return true;  // it ended while the question was open
    }
    if (answer == CloseDuringSave::kWait) {
        closeWhenSaved_ = true;
        return false;
    }
    // Cancel() only sets a flag and wakes the worker. The window may still go at once: the saver
    // is its child, and the saver's destructor joins the thread.
    saver_->Cancel();
    return true;
}

}  // namespace velgor

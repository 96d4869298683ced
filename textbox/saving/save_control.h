#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "saving/report_save_dialog.h"
#include "saving/report_saver.h"

class QWidget;

namespace velgor {

enum class CloseDuringSave { kWait, kCancel };
// Asks, as a window closes while a save runs, whether to wait for the save.
using CloseQuestion = std::function<CloseDuringSave(QWidget* window)>;

// The German box that asks it: "Warten" or "Speichern abbrechen".
CloseDuringSave AskWhetherToWaitForSave(QWidget* window);

// Saving the report of one window: one save at a time, the file asked for
// before the text is taken, and a window that closes while a save runs asks
// whether to wait for it or to cancel it instead of dropping it silently.
class SaveControl : public QObject {
    Q_OBJECT

  public:
    // The window owns the control; `text` gives the report when a save starts.
    SaveControl(QWidget* window, SaveText text);
    // Saves `document` as it stands when each save starts.
    SaveControl(QWidget* window, const ReportDocument& document);

    // The questions put to the user: the file dialog and the German box,
    // unless set otherwise.
    void SetQuestions(SavePathQuestion askPath, CloseQuestion askClose);

    // Asks for a file and saves the report there in the background; ignored
    // while a save runs.
    void Save();
    bool IsSaving() const { return saver_ != nullptr; }

    // Called as the window is asked to close: whether it may close now. A
    // running save is either cancelled (true) or waited for (false), and then
    // the control closes the window once the save has ended.
    bool MayClose();

  signals:
    void SavingChanged(bool saving);

  private:
    void Saved();

    QWidget* window_;
    SaveText text_;
    SavePathQuestion askPath_;
    CloseQuestion askClose_;
    QPointer<ReportSaver> saver_;
    bool closeWhenSaved_ = false;
};

}  // namespace velgor

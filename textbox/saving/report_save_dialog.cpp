#include "saving/report_save_dialog.h"

#include <unistd.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <new>
#include <utility>

#include "saving/report_file_writer.h"
#include "system_error_text.h"

namespace velgor {

namespace {

// Smaller reports are saved before a progress dialog would be worth reading.
constexpr std::size_t kProgressDialogBytes = std::size_t{4} << 20;
constexpr int kProgressSteps = 1000;
constexpr int kProgressDelayMs = 500;  // a save that ends sooner never shows the dialog

const QString kNoMemory = QStringLiteral(
    "F\u00fcr das Speichern ist nicht genug Arbeitsspeicher frei. Der Bericht bleibt im "
    "Berichtsfeld erhalten.");

}  // namespace

namespace {

// Whether the file system would refuse `path` for its length: a name longer
// than its folder takes, or a path longer than any. Counted in the file
// system's bytes, as the kernel counts.
bool NameTooLong(const QString& path) {
    const QFileInfo info(path);
    long longest = pathconf(QFile::encodeName(info.path()).constData(), _PC_NAME_MAX);
    if (longest < 0) {
        longest = NAME_MAX;  // a folder not there: the save will say so
    }
    return QFile::encodeName(path).size() >= PATH_MAX ||
           QFile::encodeName(info.fileName()).size() > longest;
}

// Qt's file dialog takes a name longer than the file system allows for no
// name at all: it greys out "Speichern", ignores Return and stays open
// without a word. This one keeps the button for such a name and says, in
// the words of a failed save, why it cannot be saved to; the dialog stays
// open for a shorter name. No Q_OBJECT: Qt shows a native dialog in place
// of no subclass that has one.
class SaveDialog : public QFileDialog {
  public:
    explicit SaveDialog(QWidget* parent)
        : QFileDialog(parent, QStringLiteral("Bericht speichern"),
                      QDir::home().filePath(QStringLiteral("Bericht.txt")),
                      QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)")) {
        setAcceptMode(QFileDialog::AcceptSave);
    }

  protected:
    void showEvent(QShowEvent* event) override {
        // Qt may make its widgets only now, when no native dialog shows.
        if (QPushButton* save = SaveButton()) {
            save->installEventFilter(this);
        }
        QFileDialog::showEvent(event);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        QPushButton* save = SaveButton();
        if (event->type() == QEvent::EnabledChange && watched == save && !save->isEnabled() &&
            TypedNameTooLong()) {
            save->setEnabled(true);
        }
        return QFileDialog::eventFilter(watched, event);
    }

    void accept() override {
        if (TypedNameTooLong()) {
            QMessageBox::warning(
                this, QStringLiteral("Velgor"),
                QString::fromStdString(SaveFailure(SystemErrorText(ENAMETOOLONG))));
            return;
        }
        QFileDialog::accept();
    }

  private:
    QPushButton* SaveButton() const {
        auto* buttons = findChild<QDialogButtonBox*>();
        return buttons != nullptr ? buttons->button(QDialogButtonBox::Save) : nullptr;
    }

    bool TypedNameTooLong() const {
        const QString path = selectedFiles().value(0);
        return !path.isEmpty() && NameTooLong(path);
    }
};

}  // namespace

QString AskForSavePath(QWidget* parent) {
    SaveDialog dialog(parent);
    // No default ending: the name is saved as typed, so the longest names
    // still fit and a typed device or pipe is the file it names.
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

namespace {

QProgressDialog* ShowProgress(QWidget* parent, ReportSaver* saver) {
    auto* progress = new QProgressDialog(QStringLiteral("Bericht wird gespeichert \u2026"),
                                         QStringLiteral("Abbrechen"), 0, kProgressSteps, parent);
    progress->setWindowTitle(QStringLiteral("Velgor"));
    // Stays at the full bar while the file is flushed, until the save ends.
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setMinimumDuration(kProgressDelayMs);
    QObject::connect(progress, &QProgressDialog::canceled, saver, &ReportSaver::Cancel);
    QObject::connect(saver, &ReportSaver::Progress, progress, [progress](qint64 done, qint64 all) {
        const double share = static_cast<double>(done) / static_cast<double>(all);
        progress->setValue(static_cast<int>(share * kProgressSteps));
    });
    return progress;
}

}  // namespace

ReportSaver* SaveReportInteractively(QWidget* parent, const SaveText& takeText,
                                     const SavePathQuestion& askPath) {
    const QString path = askPath(parent);
    if (path.isEmpty()) {
        return nullptr;
    }
    SaveSource text;
    try {
        text = takeText();
    } catch (const std::bad_alloc&) {
        // The report stays; only this save ends.
        QMessageBox::warning(parent, QStringLiteral("Velgor"), kNoMemory);
        return nullptr;
    }
    auto* saver = new ReportSaver(parent);
    QProgressDialog* progress =
        text.Size() >= kProgressDialogBytes ? ShowProgress(parent, saver) : nullptr;
    QObject::connect(saver, &ReportSaver::Finished, saver,
                     [parent, saver, progress](bool ok, const QString& germanError) {
                         delete progress;
                         if (!ok && !germanError.isEmpty()) {
                             QMessageBox::warning(parent, QStringLiteral("Velgor"), germanError);
                         }
                         saver->deleteLater();
                     });
    saver->Start(path, std::move(text));
    return saver;
}

}  // namespace velgor

// The interactive side of saving: the file question, the progress dialog
// and the warning boxes around a ReportSaver.
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <cstddef>
#include <new>
#include <utility>

#include "report_saver.h"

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

QString AskForSavePath(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Bericht speichern"),
                       QDir::home().filePath(QStringLiteral("Bericht.txt")),
                       QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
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

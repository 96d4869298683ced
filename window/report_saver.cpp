/*
 * Saves a text to a file on a worker thread, so that the window keeps handling events meanwhile.
 * An interactive save asks for a path, creates a saver, connects its signals and starts the
 * worker; progress and the result come back as queued calls. The busy flag stays set from the
 * start until the queued end has joined the worker, and the saver leaves the text alone until
 * then.
 */
#include "report_saver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "report_file_writer.h"

namespace velgor {

ReportSaver::ReportSaver(QObject* parent) : QObject(parent) {}

ReportSaver::~ReportSaver() {
    // Set before the join, so that the worker can end early. Destroying a thread that is still
    // joinable would terminate the program.
    cancelRequested_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ReportSaver::Start(const QString& path, std::string text) {
    // A second start is dropped without a signal. Without this check the assignment below could
    // replace a joinable thread, which also terminates the program.
    if (busy_) {
        return;
    }
    busy_ = true;
    cancelRequested_ = false;
    text_ = std::move(text);
    worker_ = std::thread(&ReportSaver::Write, this, QFile::encodeName(path).toStdString());
}

void ReportSaver::Cancel() {
    cancelRequested_ = true;
}

// On the worker thread: everything it tells the window goes through the
// event loop of the saver's own thread.
void ReportSaver::Write(std::string path) {
    ReportFileWriter writer(std::move(path), text_);
    const auto stop = [this] { return cancelRequested_.load(); };
    const auto progress = [this](std::uint64_t written, std::uint64_t total) {
        QMetaObject::invokeMethod(
            this,
            [this, written, total] {
                emit Progress(static_cast<qint64>(written), static_cast<qint64>(total));
            },
            Qt::QueuedConnection);
    };
    const WriteOutcome outcome = WriteReport(writer, stop, progress);
    PostFinished(outcome == WriteOutcome::kSaved, QString::fromStdString(writer.Error()));
}

void ReportSaver::PostFinished(bool ok, const QString& germanError) {
    QMetaObject::invokeMethod(
        this,
        [this, ok, germanError] {
            // Posted as the worker's last act, so the join hardly waits. It comes before the flag
            // is cleared, and the flag before the signal, so that a slot may start the next save
            // at once.
            worker_.join();
            text_ = std::string();
            busy_ = false;
            emit Finished(ok, germanError);
        },
        Qt::QueuedConnection);
}

namespace {

// Smaller reports are saved before a progress dialog would be worth reading.
constexpr std::size_t kProgressDialogBytes = std::size_t{4} << 20;
constexpr int kProgressSteps = 1000;
constexpr int kProgressDelayMs = 500;  // a save that ends sooner never shows the dialog

QString AskByFileDialog(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Bericht speichern"),
                       QDir::home().filePath(QStringLiteral("Bericht.txt")),
                       QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    if (dialog.exec() != QDialog::Accepted) {
        return QString();
    }
    return dialog.selectedFiles().value(0);
}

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
        // Byte counts can exceed the bar's int range, so they are scaled to its steps: 1 MB of 4
        // MB gives 0.25 and step 250.
        const double share = static_cast<double>(done) / static_cast<double>(all);
        progress->setValue(static_cast<int>(share * kProgressSteps));
    });
    return progress;
}

}  // namespace

void SaveReportInteractively(QWidget* parent, std::string text) {
    SaveReportInteractively(parent, std::move(text), AskByFileDialog);
}

ReportSaver* SaveReportInteractively(QWidget* parent, std::string text,
                                     const SavePathQuestion& askPath) {
    const QString path = askPath(parent);
    // Empty stands for a cancelled question; no saver is created then.
    if (path.isEmpty()) {
        return nullptr;
    }
    auto* saver = new ReportSaver(parent);
    // The size is read before the text is moved into the saver. A text of exactly 4 MB already
    // gets the dialog.
    QProgressDialog* progress =
        text.size() >= kProgressDialogBytes ? ShowProgress(parent, saver) : nullptr;
    QObject::connect(saver, &ReportSaver::Finished, saver,
                     [parent, saver, progress](bool ok, const QString& germanError) {
                         // Gone before the message box opens; null for a smaller report, which
                         // delete accepts.
                         delete progress;
                         if (!ok && !germanError.isEmpty()) {
                             QMessageBox::warning(parent, QStringLiteral("Velgor"), germanError);
                         }
                         // Deferred, since this runs inside the saver's own signal.
                         saver->deleteLater();
                     });
    saver->Start(path, std::move(text));
    return saver;
}

}  // namespace velgor

#include "saving/report_saver.h"

#include <QFile>
#include <cstdint>
#include <system_error>
#include <utility>

#include "saving/report_file_writer.h"

namespace velgor {

namespace {

const QString kNoThread = QStringLiteral(
    "Der Bericht konnte nicht gespeichert werden: Es ist zu wenig Arbeitsspeicher frei, um "
    "das Speichern zu beginnen.");

}  // namespace

ReportSaver::ReportSaver(QObject* parent) : QObject(parent) {
    // Emitted on the worker thread, handled on the saver's own.
    connect(this, &ReportSaver::WorkerProgressed, this, &ReportSaver::TakeProgress,
            Qt::QueuedConnection);
    connect(this, &ReportSaver::WorkerFinished, this, &ReportSaver::TakeFinish,
            Qt::QueuedConnection);
}

ReportSaver::~ReportSaver() {
    Cancel();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void ReportSaver::Start(const QString& path, SaveSource source) {
    if (busy_) {
        return;
    }
    busy_ = true;
    cancelRequested_ = false;  // no worker runs, so no lock is needed
    progressPending_ = false;
    source_ = std::move(source);
    try {
        worker_ = std::thread(&ReportSaver::Write, this, QFile::encodeName(path).toStdString());
    } catch (const std::system_error&) {
        // No thread to be had (too small an address space): the save ends
        // as a failed one does, the report untouched.
        emit WorkerFinished(false, kNoThread, QPrivateSignal());
    }
}

void ReportSaver::Cancel() {
    {
        const std::lock_guard lock(mutex_);
        cancelRequested_ = true;
    }
    progressTaken_.notify_one();
}

// On the worker thread.
void ReportSaver::Write(std::string path) {
    ReportFileWriter writer =
        source_.InFile() ? ReportFileWriter(std::move(path), source_.File(), source_.Extents())
                         : ReportFileWriter(std::move(path), source_.Text());
    const auto stop = [this] {
        const std::lock_guard lock(mutex_);
        return cancelRequested_;
    };
    const auto progress = [this](std::uint64_t written, std::uint64_t total) {
        ReportProgressAndWait(static_cast<qint64>(written), static_cast<qint64>(total));
    };
    const WriteOutcome outcome = WriteReport(writer, stop, progress);
    emit WorkerFinished(outcome == WriteOutcome::kSaved, QString::fromStdString(writer.Error()),
                        QPrivateSignal());
}

// Waiting for the window to take each report keeps stale progress out of
// its event queue, and makes a cancel asked for by then count before the
// next slice or the rename.
void ReportSaver::ReportProgressAndWait(qint64 written, qint64 total) {
    std::unique_lock lock(mutex_);
    progressPending_ = true;
    emit WorkerProgressed(written, total, QPrivateSignal());
    progressTaken_.wait(lock, [this] { return !progressPending_ || cancelRequested_; });
}

void ReportSaver::TakeProgress(qint64 written, qint64 total) {
    emit Progress(written, total);
    {
        const std::lock_guard lock(mutex_);
        progressPending_ = false;
    }
    progressTaken_.notify_one();
}

void ReportSaver::TakeFinish(bool ok, const QString& germanError) {
    if (worker_.joinable()) {
        worker_.join();
    }
    source_ = SaveSource();  // closes a block file it held
    busy_ = false;
    emit Finished(ok, germanError);
}

}  // namespace velgor

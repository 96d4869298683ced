#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "saving/save_source.h"

namespace velgor {

// Writes a report (already UTF-8 with CR LF) to a file on a thread of its
// own, so the window stays responsive however large the report. The text
// goes to a temporary file, which takes the target's place only when every
// byte is written and flushed, by a rename or, where that would lose what
// the old file had, written over it (see ReportFileWriter).
class ReportSaver : public QObject {
    Q_OBJECT

  public:
    explicit ReportSaver(QObject* parent = nullptr);
    // Stops a save still going on, as Cancel() does, and waits for it.
    ~ReportSaver() override;

    // Returns at once. Ignored while busy.
    void Start(const QString& path, SaveSource source);
    // A save that has not yet come to its rename stops at the next slice,
    // removes its temporary file and ends with Finished(false, ""). The
    // worker waits for each Progress to be delivered before it writes on,
    // so a cancel made before the event loop delivers Progress always counts.
    void Cancel();
    // Whether a Start now would be ignored: a save is still going on.
    bool IsBusy() const { return busy_; }

  signals:
    void Progress(qint64 written, qint64 total);
    // A German sentence on failure; empty on success and after Cancel().
    void Finished(bool ok, const QString& germanError);

    // The worker's messages, queued to the saver's thread; not for use outside.
    void WorkerProgressed(qint64 written, qint64 total, QPrivateSignal);
    void WorkerFinished(bool ok, const QString& germanError, QPrivateSignal);

  private:
    void Write(std::string path);
    void ReportProgressAndWait(qint64 written, qint64 total);
    void TakeProgress(qint64 written, qint64 total);
    void TakeFinish(bool ok, const QString& germanError);

    SaveSource source_;  // read by the worker while busy, untouched otherwise
    bool busy_ = false;
    std::mutex mutex_;  // guards the two flags below
    std::condition_variable progressTaken_;
    bool progressPending_ = false;
    bool cancelRequested_ = false;
    std::thread worker_;
};

}  // namespace velgor

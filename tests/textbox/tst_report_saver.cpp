// Saving the report: the bytes on disk, the target's state before, during
// and after a save, failures and cancelling, the background saver and the
// interactive path with its progress and warning boxes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "saving/report_file_writer.h"
#include "saving/report_save_dialog.h"
#include "saving/report_saver.h"
#include "saving/temporary_file.h"
#include "textbox_test_support.h"

using velgor::ReportFileWriter;
using velgor::ReportSaver;
using Temporary = velgor::ReportFileWriter::Temporary;

namespace {

// Tests saving at three levels: the file writer stepped by hand, the saver that works in the
// background, and the interactive path with its dialogs. The writer goes through Begin, slices
// until all is written, then Commit, and the tests step in between to fail, stop, abandon or kill
// it. Results are judged by the bytes on disk and by the listing of a temporary folder, hidden
// entries included, so that a forgotten temporary file shows. Background cases start a save and
// then wait for Finished, which lets the event loop run.
constexpr std::size_t kMB = std::size_t{1} << 20;
// What stands in the target before a save. It has to be there unchanged after a save that failed
// or was given up.
const QString kOldContent = QStringLiteral("alter Bericht\r\n");
// The tests add the cause and, where the table leaves it out, the closing full stop.
const QString kFailurePrefix = QStringLiteral("Der Bericht konnte nicht gespeichert werden: ");
// An upper bound for waiting on signals, not a delay: the wait returns as soon as the signal
// comes, so a large value costs time only when a test fails.
constexpr int kSafetyNetMs = 60000;

// Text shaped like a report, each line different so that a slice written
// twice, dropped or out of order shows in the bytes.
std::string ReportLike(std::size_t bytes) {
    std::string text;
    // The loop runs past the size by at most one line. A line is 36 bytes plus its digits, so 64
    // spare bytes keep the string from growing again.
    text.reserve(bytes + 64);
    for (int n = 0; text.size() < bytes; ++n) {
        text += " " + std::to_string(n) + " = Summe von gr\u00f6\u00dferen Quadraten\r\n";
    }
    // Cuts to the exact byte count, even in the middle of a line or of a two-byte letter. That
    // does no harm, as the tests compare bytes and not characters.
    text.resize(bytes);
    return text;
}

// A file that cannot be opened gives a marker text instead of failing the test, so "there is no
// such file" can be compared before and after like any content. A folder under that name gives the
// marker too.
QByteArray Contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<unreadable>");
    }
    return file.readAll();
}

void WriteFile(const QString& path, const QString& content) {
    QFile file(path);
    // Opened without the Text flag, so the CR LF goes to disk as it stands. A QVERIFY that fails
    // here leaves only this helper; the test is marked as failed, but its next lines still run.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(content.toUtf8()) >= 0);
}

// Every entry of a folder, hidden ones included.
QStringList Entries(const QString& folder) {
    // Sorted by name, so that two listings can be compared as lists. Without QDir::System, pipes
    // and links that lead nowhere are not listed.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

std::string Native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Lowers the process's file size limit, so that writing beyond it fails in
// the middle of the file as a full disk would (EFBIG instead of ENOSPC).
class FileSizeLimit {
  public:
    // The signal is ignored before the limit is lowered, since SIGXFSZ would otherwise end the
    // process at the first write beyond it. Only the soft limit changes: a hard limit once lowered
    // could not be raised again without privileges. Both hold for the whole process, not just for
    // the file under test.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Undone in the reverse order: the limit goes up first, so no write can meet the low limit
    // with the old handler back in place.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // A copy would restore the limit and the handler a second time, perhaps while another object
    // still needs them lowered.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// Whether files without a name can be made in `folder` (O_TMPFILE): where
// they cannot, the writer takes a named one, which a test of the unnamed
// kind cannot tell apart.
bool UnnamedFilesWork(const QString& folder) {
    // With O_TMPFILE the path names the folder, not a file. The probe has no directory entry and
    // vanishes with close(), so it cannot disturb a later listing.
    const int fd = open(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

// Whether files in `folder` keep extended attributes of the user.* kind,
// which mark a temporary file as a save's own.
bool UserAttributesWork(const QString& folder) {
    const QString probe = QDir(folder).filePath(QStringLiteral("probe"));
    WriteFile(probe, QStringLiteral("x"));
    // Tried on a real file, because support depends on the file system of the folder. The probe is
    // removed again, as the tests list the folder afterwards.
    const bool works = setxattr(QFile::encodeName(probe).constData(), "user.probe", "1", 1, 0) == 0;
    QFile::remove(probe);
    return works;
}

// A process that has ended; its number is not in use right after.
pid_t EndedProcess() {
    // Returns -1 when fork fails, which the caller has to check.
    const pid_t gone = fork();
    if (gone == 0) {
        // _exit and not exit: the child must not run the exit handlers or flush the buffers it has
        // copied from the test process.
        _exit(0);
    }
    if (gone > 0) {
        // Until it is waited for, an ended child stays in the process table as a zombie and its
        // number still counts as in use.
        waitpid(gone, nullptr, 0);
    }
    return gone;
}

// A child process that has begun saving to `target` and written its first
// slice, and then waits to be killed as kill -9 would: by Kill(), or at the
// latest as the test ends.
class HeldSave {
  public:
    // Builds the text and the writer before the fork, so that the child has only the save itself
    // left to do. Of the two copies of the writer only the child's is ever begun. If pipe() or
    // fork() fails, Begun() stays false.
    explicit HeldSave(const QString& target, Temporary temporary = Temporary::kNamed) {
        const std::string text = ReportLike(3 * kMB);
        ReportFileWriter writer(Native(target), text, temporary);
        int ready[2];
        if (pipe(ready) != 0) {
            return;
        }
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            const bool begun = writer.Begin() && writer.WriteSlice();
            // The child cannot fail the test itself, so it sends one byte back: '1' when the first
            // slice is written, '0' when something went wrong.
            const char answer = begun ? '1' : '0';
            (void)!write(ready[1], &answer, 1);
            pause();  // killed here, in the middle of the save
            _exit(0);
        }
        // The parent has to close its own writing end. Otherwise, if the child died without an
        // answer, the read below would wait forever instead of seeing the end of the pipe.
        close(ready[1]);
        char answer = 0;
        // Blocks until the child has answered, so a Kill() after this lands with the first slice
        // on disk and the rest of the 3 MB still to come.
        begun_ = child_ > 0 && read(ready[0], &answer, 1) == 1 && answer == '1';
        close(ready[0]);
    }
    // Ends and reaps the child however the test is left, also after a failed QVERIFY; otherwise it
    // would wait in pause() beyond the test.
    ~HeldSave() { (void)Kill(); }
    HeldSave(const HeldSave&) = delete;
    HeldSave& operator=(const HeldSave&) = delete;

    bool Begun() const { return begun_; }
    // Whether the child died of the signal.
    bool Kill() {
        // This check matters: kill() with 0 would signal the whole process group, the test
        // included, and with -1, the result of a failed fork, every process it may reach.
        if (child_ <= 0) {
            return false;
        }
        int status = 0;
        // The number is cleared before it is used, so a second call, such as the destructor's
        // after an explicit Kill(), returns false and never signals a number the system may have
        // given to someone else.
        const pid_t child = std::exchange(child_, 0);
        return kill(child, SIGKILL) == 0 && waitpid(child, &status, 0) == child &&
               WIFSIGNALED(status);
    }

  private:
    pid_t child_ = 0;
    bool begun_ = false;
};

// Copies a file with its text and its temporary file's mark, as
// `cp --preserve=xattr` would.
bool CopyWithMark(const QString& from, const QString& to) {
    // Takes over the bytes but not the extended attributes, which is why the mark is read and set
    // by hand below. It refuses to overwrite, so `to` must not exist yet.
    if (!QFile::copy(from, to)) {
        return false;
    }
    std::array<char, 64> mark{};
    const ssize_t size = getxattr(QFile::encodeName(from).constData(), velgor::TemporaryFile::kMark,
                                  mark.data(), mark.size());
    // A size of -1 means there is no mark or it is longer than the 64 bytes of the buffer. That,
    // and an empty mark, make the copy count as failed.
    return size > 0 && setxattr(QFile::encodeName(to).constData(), velgor::TemporaryFile::kMark,
                                mark.data(), static_cast<std::size_t>(size), 0) == 0;
}

// Runs the writer's steps as the saver does; `beforeCommit` may change the
// world between the last slice and the rename.
bool WriteAll(ReportFileWriter& writer, const std::function<void()>& beforeCommit = {}) {
    // Returns false at the first step that fails and leaves the reason in writer.Error(). It does
    // not call Abandon(), so a test that lists the folder afterwards sees what the writer cleaned
    // up on its own.
    if (!writer.Begin()) {
        return false;
    }
    while (!writer.AllWritten()) {
        if (!writer.WriteSlice()) {
            return false;
        }
    }
    if (beforeCommit) {
        beforeCommit();
    }
    return writer.Commit();
}

}  // namespace

// A slot ending in _data fills the table for the slot of the same name. Qt Test calls init()
// before every row, so no row sees the files of another.
class ReportSaverTest : public QObject {
    Q_OBJECT

    QString Target() const { return dir_->filePath(QStringLiteral("Bericht.txt")); }

    // Made anew by init(). Replacing it deletes the previous folder with its contents; the last
    // one goes with the test object.
    std::unique_ptr<QTemporaryDir> dir_;

  private slots:
    void init();

    void writesEveryByte_data();
    void writesEveryByte();
    void targetChangesOnlyAtCommit_data();
    void targetChangesOnlyAtCommit();
    void failureLeavesFolderAsItWas_data();
    void failureLeavesFolderAsItWas();
    void givingUpRemovesTemporaryFile_data();
    void givingUpRemovesTemporaryFile();
    void stopsBetweenSlices_data();
    void stopsBetweenSlices();
    void replacedFileKeepsPermissions();
    void symbolicLinkIsFollowed();
    void oddTargetsAreRefusedNotReplaced_data();
    void oddTargetsAreRefusedNotReplaced();
    void longestNamesSave_data();
    void longestNamesSave();
    void onlyOurMarkedLeftoversGo_data();
    void onlyOurMarkedLeftoversGo();
    void killedSaveLeavesNothing();

    void savesInBackground();
    void reportsFailureInGerman();
    void startWhileBusyIsIgnored();
    void cancelLeavesNoFile_data();
    void cancelLeavesNoFile();

    void interactiveSavesChosenFile_data();
    void interactiveSavesChosenFile();
    void interactiveWithoutFileDoesNothing();
    void interactiveWarnsOnFailure();
    void interactiveCancelFromProgressDialog();
};

void ReportSaverTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void ReportSaverTest::writesEveryByte_data() {
    QTest::addColumn<qsizetype>("bytes");
    QTest::newRow("empty") << qsizetype{0};
    QTest::newRow("one line") << qsizetype{40};
    // The two rows around the slice border: a text that ends with its slice, and one whose second
    // slice holds a single byte.
    QTest::newRow("one slice exactly") << qsizetype(ReportFileWriter::kSliceBytes);
    QTest::newRow("one byte past a slice") << qsizetype(ReportFileWriter::kSliceBytes + 1);
    QTest::newRow("several megabytes") << qsizetype(7 * kMB + 123);
}

void ReportSaverTest::writesEveryByte() {
    QFETCH(qsizetype, bytes);
    const std::string text = ReportLike(static_cast<std::size_t>(bytes));

    ReportFileWriter writer(Native(Target()), text);
    QVERIFY2(WriteAll(writer), writer.Error().c_str());
    QCOMPARE(writer.Written(), text.size());
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(text));
    // The target alone: no temporary file is left beside it.
    QCOMPARE(Entries(dir_->path()), QStringList{QStringLiteral("Bericht.txt")});
}

void ReportSaverTest::targetChangesOnlyAtCommit_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<Temporary>("temporary");
    QTest::newRow("new file, unnamed temporary") << false << Temporary::kUnnamedWherePossible;
    QTest::newRow("replacing a file, unnamed temporary")
        << true << Temporary::kUnnamedWherePossible;
    QTest::newRow("new file, named temporary") << false << Temporary::kNamed;
    QTest::newRow("replacing a file, named temporary") << true << Temporary::kNamed;
}

void ReportSaverTest::targetChangesOnlyAtCommit() {
    QFETCH(bool, existing);
    QFETCH(Temporary, temporary);
    const bool named = temporary == Temporary::kNamed;
    // Without unnamed files the writer falls back to a named one, and the count of entries below
    // would be one too high.
    if (!named && !UnnamedFilesWork(dir_->path())) {
        QSKIP("this file system makes no files without a name");
    }
    if (existing) {
        WriteFile(Target(), kOldContent);
    }
    const std::string text = ReportLike(3 * kMB);
    ReportFileWriter writer(Native(Target()), text, temporary);

    QVERIFY(writer.Begin());
    QVERIFY(writer.WriteSlice());
    while (!writer.AllWritten()) {
        QVERIFY(writer.WriteSlice());
    }
    // Every byte is written, but not under the target's name: in a file
    // without a name, or under a short hidden one beside it.
    QCOMPARE(QFile::exists(Target()), existing);
    if (existing) {
        QCOMPARE(Contents(Target()), kOldContent.toUtf8());
    }
    const QStringList entries = Entries(dir_->path());
    // The old target if there is one, plus the temporary file if it has a name: 2 when replacing
    // with a named file, 0 for a new target with an unnamed one.
    QCOMPARE(entries.size(), (existing ? 1 : 0) + (named ? 1 : 0));
    if (named) {
        const QStringList hidden = entries.filter(QStringLiteral(".velgor-"));
        QCOMPARE(hidden.size(), 1);
        QVERIFY(hidden.first().startsWith(QLatin1Char('.')));
        // The target's name is not built into it, so a target whose name is as long as the file
        // system takes can still be saved.
        QVERIFY(hidden.first().size() < 40);
    }

    QVERIFY2(writer.Commit(), writer.Error().c_str());
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(text));
    QCOMPARE(Entries(dir_->path()), QStringList{QStringLiteral("Bericht.txt")});
}

void ReportSaverTest::failureLeavesFolderAsItWas_data() {
    QTest::addColumn<QString>("failure");
    // Only the cause, without the common beginning and the full stop, which the test puts around
    // it.
    QTest::addColumn<QString>("cause");

    QTest::newRow("folder missing") << "folder missing"
                                    << "Den Ordner gibt es nicht";
    QTest::newRow("name is a folder") << "name is a folder"
                                      << "Unter diesem Namen gibt es schon einen Ordner";
    QTest::newRow("parent is a file") << "parent is a file"
                                      << "Ein Teil des Pfades ist kein Ordner";
    QTest::newRow("file too large midway")
        << "file too large midway"
        << "Die Datei ist f\u00fcr den Datentr\u00e4ger zu gro\u00df";
    // Written in place, since a rename would leave the other name the old
    // text: the failure comes before a byte of the file is overwritten.
    QTest::newRow("file too large midway, with a second link")
        << "file too large midway, linked"
        << "Die Datei ist f\u00fcr den Datentr\u00e4ger zu gro\u00df";
    QTest::newRow("folder takes the name before the rename")
        << "folder takes the name"
        << "Unter diesem Namen gibt es schon einen Ordner";
    QTest::newRow("empty name") << "empty name"
                                << "Den Ordner gibt es nicht";
    QTest::newRow("name one byte longer than the file system takes") << "name too long"
                                                                     << "Der Dateiname ist zu lang";
}

void ReportSaverTest::failureLeavesFolderAsItWas() {
    QFETCH(QString, failure);
    QFETCH(QString, cause);

    // A neighbour that no failure may touch. In the row "parent is a file" it also plays the part
    // of the folder.
    WriteFile(dir_->filePath(QStringLiteral("Nachbar.txt")), kOldContent);
    QString path = Target();
    std::function<void()> beforeCommit;
    std::unique_ptr<FileSizeLimit> limit;
    if (failure == QLatin1String("folder missing")) {
        path = dir_->filePath(QStringLiteral("fehlt/Bericht.txt"));
    } else if (failure == QLatin1String("name is a folder")) {
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("Bericht.txt")));
    } else if (failure == QLatin1String("parent is a file")) {
        path = dir_->filePath(QStringLiteral("Nachbar.txt/Bericht.txt"));
    } else if (failure == QLatin1String("file too large midway")) {
        WriteFile(Target(), kOldContent);
        // With slices of 1 MB the first fits and the second breaks off halfway. The limit is set
        // only after the old content has been written.
        limit = std::make_unique<FileSizeLimit>(kMB + kMB / 2);
    } else if (failure == QLatin1String("file too large midway, linked")) {
        WriteFile(Target(), kOldContent);
        const QString second = dir_->filePath(QStringLiteral("Zweitname.txt"));
        // The file now has two names and a link count of 2, which is what makes the writer choose
        // to write in place.
        QCOMPARE(
            link(QFile::encodeName(Target()).constData(), QFile::encodeName(second).constData()),
            0);
        limit = std::make_unique<FileSizeLimit>(kMB + kMB / 2);
    } else if (failure == QLatin1String("folder takes the name")) {
        // Runs between the last slice and Commit(), so Begin() finds the name free and only the
        // final step meets the folder.
        beforeCommit = [this] { QDir(dir_->path()).mkdir(QStringLiteral("Bericht.txt")); };
    } else if (failure == QLatin1String("empty name")) {
        path.clear();
    } else if (failure == QLatin1String("name too long")) {
        const long longest = pathconf(QFile::encodeName(dir_->path()).constData(), _PC_NAME_MAX);
        // One more ASCII letter than the limit, each a single byte: where 255 bytes are allowed
        // the name has 256.
        path = dir_->filePath(QString(static_cast<int>(longest) + 1, QLatin1Char('y')));
    }
    // Taken after the set-up, so the files and folders a row has made count as the state to be
    // kept.
    const QStringList before = Entries(dir_->path());
    // Rows without a readable file there get the marker text, so the comparison at the end also
    // holds when a folder has taken the name in the meantime.
    const QByteArray targetBefore = Contents(Target());
    const std::string text = ReportLike(4 * kMB);

    ReportFileWriter writer(Native(path), text);
    const bool ok = WriteAll(writer, beforeCommit);
    // The limit covers the whole process, so it is lifted before the checks, whose output may go
    // to a file as well.
    limit.reset();

    QVERIFY(!ok);
    QCOMPARE(QString::fromStdString(writer.Error()), kFailurePrefix + cause + ".");
    // The folder made just before the rename is the test's own doing and is expected on top of the
    // earlier entries; here it is the only difference.
    const QStringList expected = beforeCommit ? QStringList{"Bericht.txt", "Nachbar.txt"} : before;
    // The writer still exists at this point, so its temporary file must have gone with the failure
    // and not only with the destructor.
    QCOMPARE(Entries(dir_->path()), expected);
    QCOMPARE(Contents(Target()), targetBefore);
    QCOMPARE(Contents(dir_->filePath(QStringLiteral("Nachbar.txt"))), kOldContent.toUtf8());
}

void ReportSaverTest::givingUpRemovesTemporaryFile_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("byDestructor");  // false: by Abandon()
    QTest::addColumn<Temporary>("temporary");
    // Eight rows: each kind of temporary file, with and without an old target, given up by
    // Abandon() and by the destructor.
    for (const Temporary temporary : {Temporary::kUnnamedWherePossible, Temporary::kNamed}) {
        const char* kind = temporary == Temporary::kNamed ? "named" : "unnamed";
        QTest::addRow("abandoned, new file, %s", kind) << false << false << temporary;
        QTest::addRow("abandoned, replacing a file, %s", kind) << true << false << temporary;
        QTest::addRow("dropped, new file, %s", kind) << false << true << temporary;
        QTest::addRow("dropped, replacing a file, %s", kind) << true << true << temporary;
    }
}

void ReportSaverTest::givingUpRemovesTemporaryFile() {
    QFETCH(bool, existing);
    QFETCH(bool, byDestructor);
    QFETCH(Temporary, temporary);
    // Where unnamed files cannot be made the writer uses a named one, so the row expects one more
    // entry instead of being skipped.
    const bool named = temporary == Temporary::kNamed || !UnnamedFilesWork(dir_->path());
    if (existing) {
        WriteFile(Target(), kOldContent);
    }
    const QStringList before = Entries(dir_->path());
    const std::string text = ReportLike(3 * kMB);

    auto writer = std::make_unique<ReportFileWriter>(Native(Target()), text, temporary);
    QVERIFY(writer->Begin());
    QVERIFY(writer->WriteSlice());
    // Shows that a temporary file really is there in the middle of the save; otherwise the check
    // after giving up would prove nothing for the named kind.
    QCOMPARE(Entries(dir_->path()).size(), before.size() + (named ? 1 : 0));
    if (byDestructor) {
        writer.reset();
    } else {
        writer->Abandon();
    }
    // After Abandon() the writer is still alive, so the removal is seen to be its work and not the
    // destructor's.
    QCOMPARE(Entries(dir_->path()), before);
    QCOMPARE(Contents(Target()), existing ? kOldContent.toUtf8() : QByteArray("<unreadable>"));
}

void ReportSaverTest::stopsBetweenSlices_data() {
    QTest::addColumn<int>("stopAtCall");  // 0: never
    QTest::addColumn<int>("slicesWritten");
    // Four slices: the stop is asked before each and before the rename.
    QTest::newRow("never") << 0 << 4;
    QTest::newRow("before the first slice") << 1 << 0;
    // The third question comes before the third slice, so two have been written by then.
    QTest::newRow("midway") << 3 << 2;
    // All four slices are written and the fifth question still stops the save: the old content
    // must survive even this late.
    QTest::newRow("before the rename") << 5 << 4;
}

void ReportSaverTest::stopsBetweenSlices() {
    QFETCH(int, stopAtCall);
    QFETCH(int, slicesWritten);
    WriteFile(Target(), kOldContent);
    // Three slices of 1 MB and a last one of half that size.
    const std::string text = ReportLike(3 * kMB + kMB / 2);
    int calls = 0;
    // Counts from 1, so a stopAtCall of 0 is never met and the save runs through.
    const auto stop = [&] { return ++calls == stopAtCall; };
    std::vector<std::uint64_t> reported;
    const auto progress = [&](std::uint64_t written, std::uint64_t total) {
        QCOMPARE(total, text.size());
        reported.push_back(written);
    };

    ReportFileWriter writer(Native(Target()), text);
    const velgor::WriteOutcome outcome = velgor::WriteReport(writer, stop, progress);

    const bool stopped = stopAtCall != 0;
    QCOMPARE(outcome, stopped ? velgor::WriteOutcome::kStopped : velgor::WriteOutcome::kSaved);
    // Once told to stop, the save does not ask again. A full run asks five times: before each of
    // the four slices and before the rename.
    QCOMPARE(calls, stopped ? stopAtCall : 5);
    QCOMPARE(int(reported.size()), slicesWritten);
    for (std::size_t i = 0; i < reported.size(); ++i) {
        // The running total after each slice: 1, 2 and 3 MB, then min() caps the fourth at the 3.5
        // MB of the text.
        QCOMPARE(reported[i], std::min(text.size(), (i + 1) * ReportFileWriter::kSliceBytes));
    }
    QCOMPARE(Contents(Target()), stopped ? kOldContent.toUtf8() : QByteArray::fromStdString(text));
    QCOMPARE(Entries(dir_->path()), QStringList{QStringLiteral("Bericht.txt")});
}

void ReportSaverTest::replacedFileKeepsPermissions() {
    WriteFile(Target(), kOldContent);
    // Chosen to differ from 0644, which a new file gets under the usual umask, and from a private
    // 0600, so neither can pass for the permissions kept.
    QVERIFY(chmod(QFile::encodeName(Target()).constData(), 0640) == 0);
    const std::string text = ReportLike(1000);

    ReportFileWriter writer(Native(Target()), text);
    QVERIFY2(WriteAll(writer), writer.Error().c_str());
    struct stat info {};
    QVERIFY(stat(QFile::encodeName(Target()).constData(), &info) == 0);
    // The mask drops the file type bits, which st_mode holds as well.
    QCOMPARE(info.st_mode & 07777, mode_t{0640});
}

void ReportSaverTest::symbolicLinkIsFollowed() {
    QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral("echt")));
    const QString real = dir_->filePath(QStringLiteral("echt/Bericht.txt"));
    WriteFile(real, kOldContent);
    QVERIFY(QFile::link(real, Target()));
    const std::string text = ReportLike(1000);

    ReportFileWriter writer(Native(Target()), text);
    QVERIFY2(WriteAll(writer), writer.Error().c_str());
    // A rename onto the link's own name would have put an ordinary file in its place and left the
    // real file with the old text.
    QVERIFY(QFileInfo(Target()).isSymLink());
    QCOMPARE(Contents(real), QByteArray::fromStdString(text));
    // Looks into the real file's folder too, where no temporary file may stay behind.
    QCOMPARE(Entries(dir_->filePath(QStringLiteral("echt"))),
             QStringList{QStringLiteral("Bericht.txt")});
}

void ReportSaverTest::oddTargetsAreRefusedNotReplaced_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("device") << "device";
}

void ReportSaverTest::oddTargetsAreRefusedNotReplaced() {
    QFETCH(QString, kind);
    QString path = Target();
    if (kind == QStringLiteral("fifo")) {
        // Opening a pipe for writing normally waits until somebody reads from it, so a writer that
        // simply opened the target could hang here instead of failing.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        path = QStringLiteral("/dev/null");
    }
    ReportFileWriter writer(Native(path), "Bericht\r\n");
    QVERIFY(!WriteAll(writer));
    QCOMPARE(QString::fromStdString(writer.Error()),
             kFailurePrefix +
                 "Unter diesem Namen gibt es keine gew\u00f6hnliche Datei, sondern etwa eine "
                 "benannte Pipe oder ein Ger\u00e4t; das wird nicht ersetzt.");
    struct stat info {};
    QCOMPARE(stat(QFile::encodeName(path).constData(), &info), 0);
    // Still the same kind of file as before: the refusal has not put an ordinary file in its
    // place.
    QVERIFY(kind == QStringLiteral("fifo") ? S_ISFIFO(info.st_mode) : S_ISCHR(info.st_mode));
    QCOMPARE(Entries(dir_->path()), QStringList());  // no temporary file either (the pipe is
                                                     // not a file that Entries lists)
}

void ReportSaverTest::longestNamesSave_data() {
    QTest::addColumn<Temporary>("temporary");
    QTest::newRow("unnamed temporary") << Temporary::kUnnamedWherePossible;
    QTest::newRow("named temporary") << Temporary::kNamed;
}

void ReportSaverTest::longestNamesSave() {
    // The longest name a file can have here, and with umlauts: the
    // temporary file's name must not need more.
    QFETCH(Temporary, temporary);
    const long longest = pathconf(QFile::encodeName(dir_->path()).constData(), _PC_NAME_MAX);
    // POSIX promises at least 14 bytes. The check also catches the -1 that pathconf returns when
    // it has no answer.
    QVERIFY(longest >= 14);
    for (const QString& stem : {QStringLiteral("B"), QStringLiteral("\u00e4")}) {
        QString name = QStringLiteral(".txt");
        // Counts encoded bytes, not characters. With a limit of 255, "B" reaches 251 + 4 = 255,
        // while the two-byte umlaut stops at 125 * 2 + 4 = 254, as one more would make 256.
        while (QFile::encodeName(stem + name).size() <= longest) {
            name.prepend(stem);
        }
        const QString path = dir_->filePath(name);
        // The name is at most one byte short of the limit, which is the most a two-byte letter can
        // leave free.
        QCOMPARE(QFile::encodeName(name).size() > longest - 2, true);
        const std::string text = ReportLike(kMB + 10);
        ReportFileWriter writer(Native(path), text, temporary);
        QVERIFY2(WriteAll(writer), writer.Error().c_str());
        QCOMPARE(Contents(path), QByteArray::fromStdString(text));
        QVERIFY(QFile::remove(path));
    }
    QCOMPARE(Entries(dir_->path()), QStringList());
}

void ReportSaverTest::onlyOurMarkedLeftoversGo_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("removed");
    QTest::addColumn<bool>("needsMark");  // rows that only mean something with marks
    // A user's files with names alike to the temporary names, now and before.
    QTest::newRow("a note named like a date") << "date" << false << false;
    QTest::newRow("the old pattern of a process that has ended") << "old" << false << false;
    QTest::newRow("the old pattern after a target's name") << "old after name" << false << false;
    QTest::newRow("the old pattern of a running process") << "old running" << false << false;
    QTest::newRow("today's pattern without a mark") << "unmarked" << false << false;
    QTest::newRow("today's pattern, a folder") << "folder" << false << false;
    QTest::newRow("today's pattern, a link to a user's file") << "link" << false << false;
    // What saves leave.
    QTest::newRow("a killed save's file") << "killed" << true << true;
    QTest::newRow("a copy of a killed save's file, mark and all") << "copy" << true << true;
    QTest::newRow("a killed save's file with a second link") << "hard link" << false << true;
    QTest::newRow("a killed save's file under another name") << "renamed" << false << true;
    QTest::newRow("a running save's file") << "running" << false << true;
}

// A save into the folder removes the file a killed save left there, and
// nothing that only looks like it: `removed` tells whether the killed
// save's own file goes; every other entry stays.
void ReportSaverTest::onlyOurMarkedLeftoversGo() {
    QFETCH(QString, entry);
    QFETCH(bool, removed);
    QFETCH(bool, needsMark);
    if (needsMark && !UserAttributesWork(dir_->path())) {
        QSKIP("this file system keeps no extended attributes, so no temporary file is marked");
    }
    // A number that stands for no running process, so the names built from it look like leftovers
    // whose save is dead. What keeps those files must then be something other than the number.
    const pid_t gone = EndedProcess();
    QVERIFY(gone > 0);
    const QString note = dir_->filePath(QStringLiteral("Notizen.txt"));
    WriteFile(note, kOldContent);
    std::unique_ptr<HeldSave> save;
    QString leftover;  // the killed save's file
    if (entry == QLatin1String("date")) {
        WriteFile(dir_->filePath(QStringLiteral("Notizen.velgor-2024-12")), kOldContent);
    } else if (entry == QLatin1String("old")) {
        WriteFile(dir_->filePath(QStringLiteral(".velgor-%1-0").arg(gone)), kOldContent);
    } else if (entry == QLatin1String("old after name")) {
        WriteFile(dir_->filePath(QStringLiteral("Alt.txt.velgor-%1-3").arg(gone)), kOldContent);
    } else if (entry == QLatin1String("old running")) {
        // The parent of the test process, which is a different process from the one that saves
        // here.
        WriteFile(dir_->filePath(QStringLiteral(".velgor-%1-0").arg(getppid())), kOldContent);
    } else if (entry == QLatin1String("unmarked")) {
        WriteFile(dir_->filePath(QStringLiteral(".velgor-save~%1-0~").arg(gone)), kOldContent);
    } else if (entry == QLatin1String("folder")) {
        QVERIFY(QDir(dir_->path()).mkdir(QStringLiteral(".velgor-save~%1-0~").arg(gone)));
    } else if (entry == QLatin1String("link")) {
        // Removing through the link would hit the user's note, so its content is checked at the
        // end as well.
        QVERIFY(QFile::link(note, dir_->filePath(QStringLiteral(".velgor-save~%1-0~").arg(gone))));
    } else {
        // Saves to another target than the one below and with a named temporary file, as an
        // unnamed one would leave nothing to find.
        save = std::make_unique<HeldSave>(dir_->filePath(QStringLiteral("Anderer.txt")));
        QVERIFY(save->Begun());
        const QStringList ours = Entries(dir_->path()).filter(QStringLiteral(".velgor-save~"));
        QCOMPARE(ours.size(), 1);
        leftover = ours.first();
        // In the row "running" the child stays alive, stopped in the middle of its save, while the
        // test's own save goes through the folder.
        if (entry != QLatin1String("running")) {
            QVERIFY(save->Kill());
        }
    }
    // Used only by the rows that made a held save; for the others `leftover` is empty.
    const QString leftoverPath = dir_->filePath(leftover);
    if (entry == QLatin1String("copy")) {
        // The copy carries a name of the same pattern and a genuine mark but is not the file the
        // killed save made. It stays; only the original goes.
        QVERIFY(CopyWithMark(leftoverPath, dir_->filePath(QStringLiteral(".velgor-save~1-1~"))));
    } else if (entry == QLatin1String("hard link")) {
        const QString second = dir_->filePath(QStringLiteral("Zweiter Name.txt"));
        // A second name means somebody wanted to keep the file, so neither name may be removed.
        QCOMPARE(link(QFile::encodeName(leftoverPath).constData(),
                      QFile::encodeName(second).constData()),
                 0);
    } else if (entry == QLatin1String("renamed")) {
        QVERIFY(QFile::rename(leftoverPath, dir_->filePath(QStringLiteral("Gerettet.txt"))));
    }
    // Listed after the set-up and before the save: all of this has to stay, except the leftover
    // where the row says so, and the new report is added.
    QStringList expected = Entries(dir_->path());
    if (removed) {
        expected.removeOne(leftover);
    }
    expected << QStringLiteral("Bericht.txt");
    // The report was appended at the end, while Entries lists by name.
    expected.sort();

    const std::string text = ReportLike(100);
    ReportFileWriter writer(Native(Target()), text);
    const bool saved = WriteAll(writer);
    // In the row "running" this ends the child before the folder is looked at. Killed by SIGKILL
    // it cannot tidy up, so its file still has to be in the listing.
    save.reset();
    QVERIFY2(saved, writer.Error().c_str());
    QCOMPARE(Entries(dir_->path()), expected);
    QCOMPARE(Contents(note), kOldContent.toUtf8());
}

void ReportSaverTest::killedSaveLeavesNothing() {
    // A save killed in the middle, as kill -9 would, leaves no file behind
    // where files without a name can be made.
    if (!UnnamedFilesWork(dir_->path())) {
        QSKIP("this file system makes no files without a name");
    }
    // The system frees a file without a name as soon as its last descriptor closes, and a killed
    // process loses its descriptors like any other.
    HeldSave save(Target(), Temporary::kUnnamedWherePossible);
    QVERIFY(save.Begun());
    QVERIFY(save.Kill());
    QCOMPARE(Entries(dir_->path()), QStringList());
}

void ReportSaverTest::savesInBackground() {
    // Six full slices of 1 MB and a seventh of five bytes, hence the seven progress reports below.
    const std::string text = ReportLike(6 * kMB + 5);
    ReportSaver saver;
    // Both spies are connected before Start(), so that no signal can be missed.
    QSignalSpy progress(&saver, &ReportSaver::Progress);
    QSignalSpy finished(&saver, &ReportSaver::Finished);

    saver.Start(Target(), text);
    // Busy at once, before the event loop has run.
    QVERIFY(saver.IsBusy());
    QVERIFY(finished.wait(kSafetyNetMs));

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(finished.at(0).at(1).toString(), QString());
    QVERIFY(!saver.IsBusy());
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(text));
    QCOMPARE(Entries(dir_->path()), QStringList{QStringLiteral("Bericht.txt")});

    QCOMPARE(progress.size(), 7);  // one per slice
    qint64 previous = 0;
    for (const QList<QVariant>& step : progress) {
        // Strictly growing and ending at the full size: no slice is reported twice and the last
        // one is not left out.
        QVERIFY(step.at(0).toLongLong() > previous);
        QCOMPARE(step.at(1).toLongLong(), qint64(text.size()));
        previous = step.at(0).toLongLong();
    }
    QCOMPARE(previous, qint64(text.size()));
}

void ReportSaverTest::reportsFailureInGerman() {
    ReportSaver saver;
    QSignalSpy finished(&saver, &ReportSaver::Finished);
    saver.Start(dir_->filePath(QStringLiteral("fehlt/Bericht.txt")), ReportLike(1000));
    QVERIFY(finished.wait(kSafetyNetMs));

    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(finished.at(0).at(1).toString(), kFailurePrefix + "Den Ordner gibt es nicht.");
    // The missing folder was not created for the sake of the save.
    QVERIFY(Entries(dir_->path()).isEmpty());
}

// A second save asked for while one is running must neither disturb the
// first nor start writing elsewhere.
void ReportSaverTest::startWhileBusyIsIgnored() {
    const std::string text = ReportLike(2 * kMB);
    const QString other = dir_->filePath(QStringLiteral("Zweiter.txt"));
    ReportSaver saver;
    QSignalSpy finished(&saver, &ReportSaver::Finished);

    saver.Start(Target(), text);
    // The event loop has not run since the first Start(), so the saver is still busy. The call is
    // dropped and not queued: there is one Finished, and the second file never appears.
    saver.Start(other, ReportLike(10));
    QVERIFY(finished.wait(kSafetyNetMs));

    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(text));
    QVERIFY(!QFile::exists(other));

    // And once finished, the saver takes the next one.
    saver.Start(other, ReportLike(10));
    QVERIFY(finished.wait(kSafetyNetMs));
    QCOMPARE(Contents(other), QByteArray::fromStdString(ReportLike(10)));
}

// The worker waits for its first progress report to be delivered, so a
// cancel or destruction before the event loop runs again always stops it.
void ReportSaverTest::cancelLeavesNoFile_data() {
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("byDestructor");  // false: by Cancel()
    QTest::addColumn<qsizetype>("bytes");
    const auto oneSlice = qsizetype(ReportFileWriter::kSliceBytes);
    QTest::newRow("cancel, new file") << false << false << 8 * oneSlice;
    QTest::newRow("cancel, replacing a file") << true << false << 8 * oneSlice;
    // There is no second slice before which the saver could notice the cancel, so it has to ask
    // once more between the last slice and the rename.
    QTest::newRow("cancel before the rename of one slice") << true << false << oneSlice;
    QTest::newRow("destroyed, new file") << false << true << 8 * oneSlice;
    QTest::newRow("destroyed, replacing a file") << true << true << 8 * oneSlice;
}

void ReportSaverTest::cancelLeavesNoFile() {
    QFETCH(bool, existing);
    QFETCH(bool, byDestructor);
    QFETCH(qsizetype, bytes);
    if (existing) {
        WriteFile(Target(), kOldContent);
    }
    const QStringList before = Entries(dir_->path());
    const QByteArray contentBefore = Contents(Target());

    // Held by pointer so that a row can destroy the saver in the middle of its save.
    auto saver = std::make_unique<ReportSaver>();
    QSignalSpy finished(saver.get(), &ReportSaver::Finished);
    saver->Start(Target(), ReportLike(static_cast<std::size_t>(bytes)));
    if (byDestructor) {
        saver.reset();
        // Destruction ends the save without a word: nobody is told Finished by an object that is
        // going away.
        QVERIFY(finished.isEmpty());
    } else {
        saver->Cancel();
        QVERIFY(finished.wait(kSafetyNetMs));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), false);
        // An empty message with a result of false marks a cancel; a real failure carries a text.
        QCOMPARE(finished.at(0).at(1).toString(), QString());  // nothing to warn about
        QVERIFY(!saver->IsBusy());
    }
    QCOMPARE(Entries(dir_->path()), before);
    QCOMPARE(Contents(Target()), contentBefore);
}

void ReportSaverTest::interactiveSavesChosenFile_data() {
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("progressDialog");
    QTest::newRow("small report, no progress dialog") << qsizetype(100 * 1000) << false;
    // The dialog appears only above some size between these two rows' sizes.
    QTest::newRow("large report, progress dialog") << qsizetype(12 * kMB) << true;
}

void ReportSaverTest::interactiveSavesChosenFile() {
    QFETCH(qsizetype, bytes);
    QFETCH(bool, progressDialog);
    const std::string text = ReportLike(static_cast<std::size_t>(bytes));
    QWidget window;
    QWidget* askedWith = nullptr;
    const auto ask = [&](QWidget* parent) {
        askedWith = parent;
        return Target();
    };

    // The saver deletes itself when done. QPointer turns null at that moment, where a plain
    // pointer would dangle.
    QPointer<ReportSaver> saver = velgor::SaveReportInteractively(
        &window, [&] { return std::string(text); }, ask);
    QVERIFY(saver != nullptr);
    QCOMPARE(askedWith, &window);
    QCOMPARE(saver->parent(), &window);
    QCOMPARE(window.findChild<QProgressDialog*>() != nullptr, progressDialog);
    // The spies can only be connected after the save has begun. This relies on Finished being
    // delivered by the event loop, which first runs in wait() below.
    QSignalSpy finished(saver.data(), &ReportSaver::Finished);
    QSignalSpy destroyed(saver.data(), &QObject::destroyed);
    QVERIFY(finished.wait(kSafetyNetMs));

    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QCOMPARE(Contents(Target()), QByteArray::fromStdString(text));
    QCOMPARE(window.findChild<QProgressDialog*>(), nullptr);
    // The deletion may already have happened during the first wait. Waiting for it again would
    // then run into the time limit, so the spy is asked first.
    QVERIFY(!destroyed.isEmpty() || destroyed.wait(kSafetyNetMs));  // it deletes itself
    QVERIFY(saver.isNull());
}

void ReportSaverTest::interactiveWithoutFileDoesNothing() {
    QWidget window;
    // An empty name is what a file dialog returns when the user closes it without choosing.
    const auto ask = [](QWidget*) { return QString(); };
    QCOMPARE(velgor::SaveReportInteractively(
                 &window, [] { return ReportLike(100); }, ask),
             nullptr);
    // Neither a saver nor a progress dialog has been left as a child of the window.
    QVERIFY(window.findChildren<QObject*>().isEmpty());
}

void ReportSaverTest::interactiveWarnsOnFailure() {
    QWidget window;
    const auto ask = [this](QWidget*) { return dir_->filePath(QStringLiteral("fehlt/a.txt")); };
    QString title;
    QString message;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Set up before the save starts, since the warning box is modal and comes up while the event
    // loop runs. If no box appeared, the title would stay empty and the comparison below would
    // fail.
    const auto answer = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box != nullptr);
        title = box->windowTitle();
        message = box->text();
        icon = box->icon();
    });

    ReportSaver* saver = velgor::SaveReportInteractively(
        &window, [] { return ReportLike(100); }, ask);
    QVERIFY(saver != nullptr);
    QSignalSpy finished(saver, &ReportSaver::Finished);
    QVERIFY(finished.wait(kSafetyNetMs));

    QCOMPARE(title, QStringLiteral("Velgor"));
    QCOMPARE(message, kFailurePrefix + "Den Ordner gibt es nicht.");
    QCOMPARE(icon, QMessageBox::Warning);
}

void ReportSaverTest::interactiveCancelFromProgressDialog() {
    WriteFile(Target(), kOldContent);
    // Large enough for the progress dialog to appear, whose button the test needs.
    const std::string text = ReportLike(6 * kMB);
    QWidget window;
    bool boxShown = false;
    // No box is expected; should one come up, it is answered and noted instead of blocking the
    // test.
    const auto answer = velgor::test::AnswerModalBox([&](QWidget*) { boxShown = true; });

    ReportSaver* saver = velgor::SaveReportInteractively(
        &window, [&] { return std::string(text); }, [this](QWidget*) { return Target(); });
    QVERIFY(saver != nullptr);
    QSignalSpy finished(saver, &ReportSaver::Finished);
    auto* progress = window.findChild<QProgressDialog*>();
    QVERIFY(progress != nullptr);
    auto* cancelButton = progress->findChild<QPushButton*>();
    QVERIFY(cancelButton != nullptr);
    QCOMPARE(cancelButton->text(), QStringLiteral("Abbrechen"));
    // Clicked before the event loop has run, so the save cannot have finished already.
    cancelButton->click();
    QVERIFY(finished.wait(kSafetyNetMs));

    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(Contents(Target()), kOldContent.toUtf8());
    QCOMPARE(Entries(dir_->path()), QStringList{QStringLiteral("Bericht.txt")});
    QCOMPARE(window.findChild<QProgressDialog*>(), nullptr);
    QVERIFY(!boxShown);  // a cancel is the user's choice, not a failure
}

// Creates the application object and its event loop, which the widgets and the waits on signals
// need.
QTEST_MAIN(ReportSaverTest)
#include "tst_report_saver.moc"

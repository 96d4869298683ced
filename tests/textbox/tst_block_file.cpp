// The report's block file: where it goes, that it has no name, that a
// document on it keeps a bounded cache and edits blocks read back from it,
// and that a failed write stops the appends with the text so far whole.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/block_file.h"
#include "document/report_document.h"
#include "editor/text_editor.h"
#include "saving/extent_copy.h"
#include "saving/report_file_writer.h"
#include "saving/save_source.h"
#include "textbox_test_support.h"
#include "threads_refused.h"

using velgor::BlockFile;
using velgor::ReportDocument;
using velgor::test::FileSizeLimit;

namespace {

constexpr std::size_t kBlock = ReportDocument::kBlockBytes;

// Report-like text of about `bytes`, different in every line.
std::string ReportLines(std::size_t bytes) {
    std::string text;
    for (int n = 1; text.size() < bytes; ++n) {
        text += " " + std::to_string(n) + " = " + std::to_string(n) + "^2\r\n";
    }
    return text;
}

std::unique_ptr<BlockFile> FileIn(const QTemporaryDir& directory) {
    int error = 0;
    auto file = BlockFile::Open(directory.path().toStdString(), error);
    if (file == nullptr) {
        qFatal("no block file in the test's directory: errno %d", error);
    }
    return file;
}

bool Append(ReportDocument& document, const std::string& text, std::size_t chunk) {
    for (std::size_t at = 0; at < text.size(); at += chunk) {
        if (!document.Append(std::string_view(text).substr(at, chunk))) {
            return false;
        }
    }
    return true;
}

QStringList EntriesOf(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

const char* LookUp(const std::map<std::string, std::string>& variables, const char* name) {
    const auto found = variables.find(name);
    return found == variables.end() ? nullptr : found->second.c_str();
}

std::map<std::string, std::string> gVariables;

const char* TestEnv(const char* name) {
    return LookUp(gVariables, name);
}

}  // namespace

class BlockFileTest : public QObject {
    Q_OBJECT

  private slots:
    void directories_data();
    void directories();
    void openCreatesTheDirectoryAndLeavesNoName();
    void openSkipsPlacesThatCannotTakeAFile();
    void diskIsPreferredToMemory();
    void freeBytesKeepAMargin_data();
    void freeBytesKeepAMargin();
    void cacheStaysBoundedAndEditsReachEvictedBlocks();
    void eraseAcrossManyBlocksReadsNone();
    void failedWriteStopsAppendsAndKeepsTheText_data();
    void failedWriteStopsAppendsAndKeepsTheText();
    void failedWriteGoesOnOnceThereIsRoom_data();
    void failedWriteGoesOnOnceThereIsRoom();
    void fileIsGoneAfterKill();
    void failedWriteBehindKeepsEveryStretch();
    void persistedTextCopiesFileToFile();
    void copyOfAnEmptiedDocumentKeepsItsText();
    void savingCopiesTheBlockFile();
    void deletionOnAFullDiskIsUndone_data();
    void deletionOnAFullDiskIsUndone();
    void undoAndRedoWriteNothing();
    void runAfterDeletingAllHasTheDiskBack();
};

void BlockFileTest::directories_data() {
    QTest::addColumn<QString>("cacheHome");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("tmpdir");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("cache home set") << "/c"
                                    << "/h"
                                    << "/t" << QStringList{"/c/velgor", "/t"};
    QTest::newRow("home only") << ""
                               << "/h"
                               << "" << QStringList{"/h/.cache/velgor", "/tmp"};
    QTest::newRow("relative cache home ignored") << "rel"
                                                 << "/h"
                                                 << "/t" << QStringList{"/h/.cache/velgor", "/t"};
    QTest::newRow("nothing set") << ""
                                 << ""
                                 << "" << QStringList{"/tmp"};
}

void BlockFileTest::directories() {
    QFETCH(QString, cacheHome);
    QFETCH(QString, home);
    QFETCH(QString, tmpdir);
    QFETCH(QStringList, expected);
    gVariables.clear();
    const auto set = [](const char* name, const QString& value) {
        if (!value.isEmpty()) {
            gVariables[name] = value.toStdString();
        }
    };
    set("XDG_CACHE_HOME", cacheHome);
    set("HOME", home);
    set("TMPDIR", tmpdir);
    QStringList got;
    for (const std::string& directory : velgor::BlockFileDirectories(TestEnv)) {
        got << QString::fromStdString(directory);
    }
    QCOMPARE(got, expected);
}

void BlockFileTest::openCreatesTheDirectoryAndLeavesNoName() {
    QTemporaryDir root;
    const QString place = root.path() + "/cache/velgor";
    auto file = velgor::OpenBlockFile({place.toStdString()});
    QVERIFY(file != nullptr);
    QVERIFY(EntriesOf(place).isEmpty());
    struct stat about {};
    QCOMPARE(stat(place.toLocal8Bit().constData(), &about), 0);
    QCOMPARE(about.st_mode & 0777U, 0700U);
    QCOMPARE(fstat(file->Descriptor(), &about), 0);
    QCOMPARE(about.st_mode & 0777U, 0600U);
    QCOMPARE(about.st_nlink, nlink_t{0});

    std::uint64_t first = 1;
    std::uint64_t second = 0;
    QVERIFY(file->Add("abc", first));
    QVERIFY(file->Add("defg", second));
    QCOMPARE(first, std::uint64_t{0});
    QCOMPARE(second, std::uint64_t{3});
    std::string back(4, ' ');
    QVERIFY(file->Read(second, 4, back.data()));
    QCOMPARE(back, std::string("defg"));
}

void BlockFileTest::openSkipsPlacesThatCannotTakeAFile() {
    QTemporaryDir root;
    QFile blocker(root.path() + "/plain");
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const std::string underAFile = (root.path() + "/plain/velgor").toStdString();
    QVERIFY(velgor::OpenBlockFile({underAFile}) == nullptr);
    auto file = velgor::OpenBlockFile({underAFile, (root.path() + "/second").toStdString()});
    QVERIFY(file != nullptr);
    QVERIFY(QDir(root.path() + "/second").exists());
}

void BlockFileTest::diskIsPreferredToMemory() {
    QTemporaryDir disk;
    const QString memory = QStringLiteral("/dev/shm");
    const int diskFd = open(disk.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    const int memoryFd = open(memory.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY);
    const bool usable = diskFd >= 0 && memoryFd >= 0 && !velgor::IsOnMemoryFileSystem(diskFd) &&
                        velgor::IsOnMemoryFileSystem(memoryFd) && access("/dev/shm", W_OK) == 0;
    close(diskFd);
    close(memoryFd);
    if (!usable) {
        QSKIP("needs a disk temporary directory and a writable /dev/shm");
    }
    auto file = velgor::OpenBlockFile({memory.toStdString(), disk.path().toStdString()});
    QVERIFY(file != nullptr);
    QVERIFY(!velgor::IsOnMemoryFileSystem(file->Descriptor()));
    file = velgor::OpenBlockFile({memory.toStdString()});
    QVERIFY(file != nullptr);  // memory, when nothing else will do
    QVERIFY(velgor::IsOnMemoryFileSystem(file->Descriptor()));
}

void BlockFileTest::freeBytesKeepAMargin_data() {
    constexpr std::uint64_t kGb = std::uint64_t{1} << 30;
    QTest::addColumn<std::uint64_t>("freeBytes");
    QTest::addColumn<std::uint64_t>("totalBytes");
    QTest::addColumn<std::uint64_t>("expected");
    QTest::newRow("large disk: 1 GB kept") << 50 * kGb << 500 * kGb << 49 * kGb;
    QTest::newRow("small disk: a tenth kept") << 5 * kGb << 8 * kGb << 5 * kGb - 8 * kGb / 10;
    QTest::newRow("less free than the margin") << kGb / 2 << 100 * kGb << std::uint64_t{0};
    QTest::newRow("exactly the margin") << kGb << 100 * kGb << std::uint64_t{0};
}

void BlockFileTest::freeBytesKeepAMargin() {
    QFETCH(std::uint64_t, freeBytes);
    QFETCH(std::uint64_t, totalBytes);
    QFETCH(std::uint64_t, expected);
    QCOMPARE(velgor::FreeBytesForReport(freeBytes, totalBytes), expected);
}

void BlockFileTest::cacheStaysBoundedAndEditsReachEvictedBlocks() {
    QTemporaryDir directory;
    ReportDocument document;
    document.UseFile(FileIn(directory), 4);
    std::string text = ReportLines(40 * kBlock);
    QVERIFY(Append(document, text, std::size_t{16} * 1024));
    QVERIFY(velgor::test::DocumentProbe::BlocksInMemory(document) <= 4);
    QVERIFY(document.File()->End() >= 39 * kBlock);  // every full block was written

    // Edits in blocks long evicted, each followed by reading far away so
    // that the edited block is evicted in turn and must be written again.
    const std::uint64_t endBeforeEdits = document.File()->End();
    const std::vector<std::size_t> places = {5, 3 * kBlock + 7, 20 * kBlock - 1, kBlock};
    for (const std::size_t at : places) {
        QVERIFY(document.Insert(at, "\u00e4\r\n"));
        text.insert(at, "\u00e4\r\n");
        document.Erase(at + kBlock / 2, 100);
        text.erase(at + kBlock / 2, 100);
        QCOMPARE(document.Slice(text.size() - 2000, 2000), text.substr(text.size() - 2000));
        QCOMPARE(document.Slice(30 * kBlock, 5 * kBlock), text.substr(30 * kBlock, 5 * kBlock));
        QVERIFY(velgor::test::DocumentProbe::BlocksInMemory(document) <= 4);
    }
    QVERIFY(document.File()->End() > endBeforeEdits);
    QCOMPARE(document.Text(), text);
    // A selection over many evicted blocks, taken out and put back.
    const std::size_t from = 2 * kBlock + 11;
    const std::size_t count = 25 * kBlock;
    const std::string selected = document.Slice(from, count);
    QCOMPARE(selected, text.substr(from, count));
    document.Erase(from, count);
    QVERIFY(document.Insert(from, selected));
    QCOMPARE(document.Text(), text);
    QCOMPARE(document.LineCount(),
             static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
}

void BlockFileTest::eraseAcrossManyBlocksReadsNone() {
    QTemporaryDir directory;
    ReportDocument document;
    document.UseFile(FileIn(directory), 4);
    const std::string text = ReportLines(60 * kBlock);
    QVERIFY(Append(document, text, kBlock));
    const std::uint64_t end = document.File()->End();
    document.Erase(10, text.size() - 20);
    QCOMPARE(document.Text(), text.substr(0, 10) + text.substr(text.size() - 10));
    // Only the two ends were changed: at most they were written again.
    QVERIFY(document.File()->End() <= end + 2 * kBlock);
    document.Clear();
    QCOMPARE(document.File()->End(), std::uint64_t{0});
}

void BlockFileTest::failedWriteStopsAppendsAndKeepsTheText_data() {
    QTest::addColumn<std::size_t>("piece");
    QTest::addColumn<std::size_t>("fileLimit");
    QTest::newRow("small pieces, copied into blocks") << std::size_t{4096} << 3 * kBlock + 100;
    QTest::newRow("whole blocks written as they come, the first fails")
        << 5 * kBlock + 17 << 3 * kBlock + 100;
    QTest::newRow("whole blocks written as they come, a later one fails")
        << 5 * kBlock + 17 << 12 * kBlock + 100;
}

void BlockFileTest::failedWriteStopsAppendsAndKeepsTheText() {
    QFETCH(std::size_t, piece);
    QFETCH(std::size_t, fileLimit);
    QTemporaryDir directory;
    ReportDocument document;
    document.UseFile(FileIn(directory), 4);
    // Long enough to pass every limit below by more than the writes that
    // may still be on their way when one fails.
    const std::string text =
        ReportLines((velgor::WriteBehind::kQueued + 8) * velgor::BlockFile::kGatherBytes);
    std::size_t taken = 0;
    {
        const FileSizeLimit limit(fileLimit);
        for (; taken < text.size(); taken += piece) {
            if (!document.Append(std::string_view(text).substr(taken, piece))) {
                break;
            }
        }
        QVERIFY(taken < text.size());
        QCOMPARE(document.StorageError(), EFBIG);
        QCOMPARE(document.Text(), text.substr(0, taken));  // what was taken stays, all of it
        QVERIFY(!document.Append("x"));
        // Typing still works inside the text, in blocks read back from the file.
        QVERIFY(document.Insert(10, "typed"));
        QCOMPARE(document.Slice(0, 20),
                 (text.substr(0, 10) + "typed" + text.substr(10)).substr(0, 20));
    }
    document.Clear();
    QCOMPARE(document.StorageError(), 0);
    QVERIFY(Append(document, text, piece));
    QCOMPARE(document.Text(), text);
}

void BlockFileTest::failedWriteGoesOnOnceThereIsRoom_data() {
    QTest::addColumn<bool>("withThread");
    // After a full disk's box and the space freed, nothing was appended
    // until the report was thrown away.
    QTest::newRow("written on the writer's thread") << true;
    QTest::newRow("written where handed on, no thread to be had") << false;
}

void BlockFileTest::failedWriteGoesOnOnceThereIsRoom() {
    QFETCH(bool, withThread);
    QTemporaryDir directory;
    ReportDocument document;
    {
        std::optional<velgor::test::ThreadsRefused> refused;
        if (!withThread) {
            refused.emplace();
        }
        document.UseFile(FileIn(directory), 4);
    }
    const std::string text =
        ReportLines((velgor::WriteBehind::kQueued + 8) * velgor::BlockFile::kGatherBytes);
    std::size_t taken = 0;
    {
        const FileSizeLimit limit(3 * kBlock + 100);
        for (; taken < text.size() && document.Append(std::string_view(text).substr(taken, 4096));
             taken += 4096) {
        }
        QCOMPARE(document.StorageError(), EFBIG);
        QVERIFY(!document.RetryStorage());  // still no room
        QCOMPARE(document.StorageError(), EFBIG);
    }
    QVERIFY(document.RetryStorage());
    QCOMPARE(document.StorageError(), 0);
    QVERIFY(Append(document, text.substr(taken), 4096));
    QCOMPARE(document.Text(), text);
    QVERIFY(!document.Persist().empty());
}

void BlockFileTest::failedWriteBehindKeepsEveryStretch() {
    // A descriptor open for reading only: every write fails.
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("read-only"));
    QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    const int fd = open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    std::string handed;
    {
        velgor::WriteBehind writer(fd);
        // More than the queue holds: handing on waits for room until the
        // first write has failed, and then no more.
        for (std::size_t i = 0; i < 2 * velgor::WriteBehind::kQueued; ++i) {
            std::string stretch(1000, static_cast<char>('a' + i % 26));
            handed += stretch;
            writer.Hand(handed.size() - stretch.size(), stretch);
            QVERIFY(stretch.empty());
        }
        QCOMPARE(writer.Drain(), EBADF);
        std::string back(handed.size(), '\0');
        QCOMPARE(writer.CopyQueued(0, back.size(), back.data()), std::uint64_t{0});
        QCOMPARE(back, handed);
    }
    close(fd);
}

void BlockFileTest::fileIsGoneAfterKill() {
    // A child fills a document on disk and waits; killed with SIGKILL, it
    // leaves the directory as empty as it was while the child lived.
    QTemporaryDir directory;
    const std::string place = (directory.path() + "/velgor").toStdString();
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(ready[0]);
        ReportDocument document;
        document.UseFile(velgor::OpenBlockFile({place}), 4);
        const bool filled =
            document.File() != nullptr && Append(document, ReportLines(40 * kBlock), kBlock);
        const char state = filled ? '1' : '0';
        if (write(ready[1], &state, 1) == 1) {
            pause();
        }
        _exit(0);
    }
    close(ready[1]);
    char state = 0;
    QCOMPARE(read(ready[0], &state, 1), ssize_t{1});
    close(ready[0]);
    const bool filled = state == '1';
    // While it lives, its file is open, unlinked, and holds the blocks.
    bool sawFile = false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(child);
    for (const QString& fd : EntriesOf(fds)) {
        const QString target = QFile::symLinkTarget(fds + "/" + fd);
        sawFile = sawFile || (target.startsWith(QString::fromStdString(place)) &&
                              target.endsWith(QStringLiteral(" (deleted)")));
    }
    const QStringList whileAlive = EntriesOf(QString::fromStdString(place));
    kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(filled);
    QVERIFY(sawFile);
    QVERIFY(whileAlive.isEmpty());
    QVERIFY(EntriesOf(QString::fromStdString(place)).isEmpty());
}

namespace {

std::string CopyOut(int from, std::vector<ReportDocument::FileExtent> extents, int to, int& error) {
    velgor::ExtentCopy copy(from, std::move(extents));
    while (!copy.Done()) {
        if (!copy.CopySlice(to)) {
            error = copy.Error();
            return {};
        }
    }
    error = 0;
    std::string back(copy.Total(), '\0');
    if (pread(to, back.data(), back.size(), 0) != static_cast<ssize_t>(back.size())) {
        error = EIO;
    }
    return back;
}

}  // namespace

void BlockFileTest::persistedTextCopiesFileToFile() {
    // Edited blocks in the cache, an open last block never written: Persist
    // writes them, and the stretches it names are the text, however it is
    // edited afterwards.
    QTemporaryDir directory;
    ReportDocument document;
    document.UseFile(FileIn(directory), 4);
    std::string text = ReportLines(10 * kBlock + 777);
    QVERIFY(Append(document, text, 4096));
    QVERIFY(document.Insert(5 * kBlock, "\u00fcber"));
    text.insert(5 * kBlock, "\u00fcber");
    document.Erase(kBlock - 10, 30);
    text.erase(kBlock - 10, 30);
    const std::vector<ReportDocument::FileExtent> extents = document.Persist();
    QVERIFY(extents.size() > 1);  // the rewritten blocks lie at the file's end
    QVERIFY(document.Insert(0, "later"));

    const int from = document.File()->Descriptor();
    QFile target(directory.path() + "/saved");
    QVERIFY(target.open(QIODevice::ReadWrite));
    int error = -1;
    QCOMPARE(CopyOut(from, extents, target.handle(), error), text);
    QCOMPARE(error, 0);

    // Into a pipe the kernel will not copy: through the buffer.
    ReportDocument small;
    small.UseFile(FileIn(directory), 4);
    const std::string few = ReportLines(20000);
    QVERIFY(small.Append(few));
    velgor::ExtentCopy copy(small.File()->Descriptor(), small.Persist());
    int ends[2];
    QCOMPARE(pipe(ends), 0);
    QVERIFY(copy.CopySlice(ends[1]));
    QVERIFY(copy.Done());
    close(ends[1]);
    std::string piped(few.size() + 1, '\0');
    std::size_t got = 0;
    for (ssize_t n = 1; n > 0; got += static_cast<std::size_t>(std::max<ssize_t>(n, 0))) {
        n = read(ends[0], piped.data() + got, piped.size() - got);
    }
    close(ends[0]);
    piped.resize(got);
    QCOMPARE(piped, few);
    QVERIFY(ReportDocument().Persist().empty());  // in memory: nothing to copy from
}

void BlockFileTest::copyOfAnEmptiedDocumentKeepsItsText() {
    // A save that began before the report was emptied and filled anew
    // still copies the report it began with.
    QTemporaryDir directory;
    ReportDocument document;
    document.UseFile(FileIn(directory), 4);
    const std::string text = ReportLines(3 * kBlock);
    QVERIFY(Append(document, text, 4096));
    const velgor::SaveSource source = velgor::SaveSourceOf(document);
    document.Clear();
    QVERIFY(Append(document, std::string(5 * kBlock, 'n'), 4096));
    QFile target(directory.path() + "/saved");
    QVERIFY(target.open(QIODevice::ReadWrite));
    int error = -1;
    QVERIFY(CopyOut(source.File(), source.Extents(), target.handle(), error) == text);
    QCOMPARE(error, 0);
    QVERIFY(EntriesOf(directory.path()) == QStringList{QStringLiteral("saved")});
}

void BlockFileTest::savingCopiesTheBlockFile() {
    // What the saver's worker does with a report on disk: the source holds
    // the file's stretches, the writer copies them slice by slice and renames.
    QTemporaryDir directory;
    ReportDocument document;
    document.UseFile(FileIn(directory), 4);
    std::string text = ReportLines(3 * velgor::ExtentCopy::kSliceBytes / 2);
    QVERIFY(Append(document, text, std::size_t{64} * 1024));
    QVERIFY(document.Insert(7, "\u00e4"));
    text.insert(7, "\u00e4");
    const velgor::SaveSource source = velgor::SaveSourceOf(document);
    QVERIFY(source.InFile());
    QCOMPARE(source.Size(), std::uint64_t{text.size()});
    document.Erase(0, 100);  // after the save began: not in the saved file

    const QString target = directory.path() + "/Bericht.txt";
    velgor::ReportFileWriter writer(target.toStdString(), source.File(), source.Extents());
    std::vector<std::uint64_t> steps;
    const auto outcome = velgor::WriteReport(
        writer, [] { return false; },
        [&steps](std::uint64_t written, std::uint64_t /*total*/) { steps.push_back(written); });
    QCOMPARE(outcome, velgor::WriteOutcome::kSaved);
    QVERIFY(steps.size() >= 2);  // a slice at a time, each told
    QVERIFY(std::is_sorted(steps.begin(), steps.end()));
    QCOMPARE(steps.back(), std::uint64_t{text.size()});
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(saved.readAll().toStdString() == text);

    // In memory the source is the text itself.
    ReportDocument inMemory;
    QVERIFY(inMemory.Append("abc"));
    const velgor::SaveSource copy = velgor::SaveSourceOf(inMemory);
    QVERIFY(!copy.InFile());
    QCOMPARE(copy.Text(), std::string("abc"));
}

void BlockFileTest::deletionOnAFullDiskIsUndone_data() {
    QTest::addColumn<bool>("typedFirst");
    QTest::newRow("every block in the file") << false;
    QTest::newRow("typed-in blocks the full disk cannot take") << true;
}

void BlockFileTest::deletionOnAFullDiskIsUndone() {
    // Select all, Delete and Ctrl+Z once the disk is full (issue: the copy
    // kept for undo did not fit, and the deletion went ahead without an
    // undo step and without a word). A deletion now needs no copy: the file
    // keeps the blocks it holds, and blocks it cannot take stay in memory.
    QFETCH(bool, typedFirst);
    QTemporaryDir directory;
    velgor::TextEditor editor;
    editor.UseFile(FileIn(directory), 4);
    // Larger than the history copies into memory, which once stood in.
    QVERIFY(editor.AppendByProgram(ReportLines(velgor::EditHistory::kMaxBytes + kBlock)));
    QVERIFY(!editor.Document().Persist().empty());
    const FileSizeLimit full(editor.Document().File()->End());
    const std::string more =
        ReportLines((velgor::WriteBehind::kQueued + 8) * BlockFile::kGatherBytes);
    for (std::size_t at = 0; at < more.size() && editor.AppendByProgram(more.substr(at, kBlock));
         at += kBlock) {
    }
    QCOMPARE(editor.Document().StorageError(), EFBIG);
    if (typedFirst) {
        for (const std::size_t at : {kBlock + 5, 7 * kBlock, 30 * kBlock, 2 * kBlock}) {
            editor.MoveTo(at, false);
            QVERIFY(editor.Type("\u00e4"));
        }
    }
    const std::string before = editor.Document().Text();
    for (int round = 0; round < 2; ++round) {
        editor.SelectAll();
        editor.EraseSelection();
        QVERIFY(editor.Document().IsEmpty());
        QVERIFY(editor.Undo());
        QVERIFY(editor.Document().Text() == before);
        QVERIFY(editor.Redo());
        QVERIFY(editor.Undo());
    }
    QVERIFY(editor.Document().Text() == before);
}

void BlockFileTest::undoAndRedoWriteNothing() {
    // Paste, select all, Delete, Ctrl+Z and Ctrl+Shift+Z, twenty times
    // (issue: each round copied the text into the undo file again, which
    // grew to gigabytes while the report stayed small).
    QTemporaryDir directory;
    velgor::TextEditor editor;
    editor.UseFile(FileIn(directory), 4);
    const std::string text = ReportLines(40 * kBlock);
    QVERIFY(editor.AppendByProgram(text));
    editor.MoveTo(kBlock / 2, false);
    QVERIFY(editor.Insert(ReportLines(30 * kBlock)));
    const std::string pasted = editor.Document().Text();
    QVERIFY(!editor.Document().Persist().empty());
    const std::uint64_t end = editor.Document().File()->End();
    const std::uint64_t written = velgor::test::ProcessIoBytes("wchar");
    for (int round = 0; round < 20; ++round) {
        editor.SetSelection(round, pasted.size() - 3);
        editor.EraseSelection();
        QVERIFY(editor.Undo());
        QVERIFY(editor.Redo());
        QVERIFY(editor.Undo());
    }
    QVERIFY(velgor::test::ProcessIoBytes("wchar") - written <= 4 * kBlock);  // to any file
    QVERIFY(editor.Document().Text() == pasted);
    QVERIFY(!editor.Document().Persist().empty());
    QVERIFY(editor.Document().File()->End() <= end + 4 * kBlock);
}

void BlockFileTest::runAfterDeletingAllHasTheDiskBack() {
    // At the limit, select all and Delete, then a new run: the deletion's
    // undo gives way to the run, and the file starts afresh instead of
    // growing past the disk's room.
    QTemporaryDir directory;
    velgor::TextEditor editor;
    editor.UseFile(FileIn(directory), 4);
    const std::string text = ReportLines(40 * kBlock);
    editor.SetLimit(text.size());
    QVERIFY(editor.AppendByProgram(text));
    editor.SelectAll();
    editor.EraseSelection();
    QVERIFY(editor.CanUndo());
    QVERIFY(editor.AppendByProgram(text));
    QVERIFY(!editor.CanUndo());
    QVERIFY(editor.Document().Text() == text);
    QVERIFY(editor.Document().File()->End() <= text.size() + kBlock);
}

QTEST_APPLESS_MAIN(BlockFileTest)
#include "tst_block_file.moc"

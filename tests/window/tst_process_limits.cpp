// The window under the process limits a user may set: ulimit -f, -v and -n.
// Each case runs in a child process of its own, so that its limit binds
// nothing else, and reports by its exit status what it saw.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>

#include "document/block_file.h"
#include "saving/report_file_writer.h"
#include "saving/report_saver.h"
#include "saving/save_source.h"
#include "startup_limits.h"
#include "threads_refused.h"
#include "view/report_view.h"
#include "view/selection_mime_data.h"

namespace {

constexpr rlim_t kMegabyte = rlim_t{1} << 20;

// What a child ended with: its exit status, or -1 for a death by signal
// (then `signal` tells which), and what it wrote to standard error.
struct Ending {
    int status = -1;
    int signal = 0;
    std::string err;
};

Ending EndingOf(pid_t child, int errFd) {
    Ending ending;
    std::array<char, 4096> buffer{};
    for (ssize_t got = 0; (got = read(errFd, buffer.data(), buffer.size())) != 0;) {
        if (got > 0) {
            ending.err.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    close(errFd);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return ending;
}

// Runs `body` in a forked child under `resource` set to `soft` and `hard`,
// its standard error read back; `body` returns the child's exit status.
Ending InChild(int resource, rlim_t soft, rlim_t hard, const std::function<int()>& body) {
    int err[2];
    if (pipe(err) != 0) {
        return {};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(err[1], STDERR_FILENO);
        const rlimit limit{soft, hard};
        _exit(setrlimit(resource, &limit) == 0 ? body() : 99);
    }
    close(err[1]);
    return EndingOf(child, err[0]);
}

// Starts the program itself under the limit, in the C locale: the messages
// are German in every locale.
Ending ProgramUnder(int resource, rlim_t soft, rlim_t hard) {
    return InChild(resource, soft, hard, [] {
        char locale[] = "LC_ALL=C";
        char platform[] = "QT_QPA_PLATFORM=offscreen";
        std::array<char*, 3> environment{locale, platform, nullptr};
        std::array<char*, 2> argv{const_cast<char*>(VELGOR_PROGRAM), nullptr};
        execve(argv[0], argv.data(), environment.data());
        return 127;
    });
}

// The process's address space now, in bytes.
rlim_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

}  // namespace

class ProcessLimitsTest : public QObject {
    Q_OBJECT

  private slots:
    void limitProblem_data();
    void limitProblem();
    void programEndsAtStartUnderTooSmallALimit_data();
    void programEndsAtStartUnderTooSmallALimit();
    void openFilesAreRaisedToTheHardLimit();
    void writePastTheFileSizeLimitFails_data();
    void writePastTheFileSizeLimitFails();
    void saveWithoutAThreadEndsWithAMessage();
    void textForAnotherProgramUnderAnAddressLimit_data();
    void textForAnotherProgramUnderAnAddressLimit();
};

void ProcessLimitsTest::limitProblem_data() {
    QTest::addColumn<quint64>("addressSpace");
    QTest::addColumn<quint64>("openFiles");
    QTest::addColumn<QString>("problem");  // a piece of the message, empty for none
    const quint64 none = RLIM_INFINITY;
    const quint64 least = velgor::kLeastAddressSpace;
    QTest::newRow("no limits") << none << none << "";
    QTest::newRow("the least of both") << least << quint64{velgor::kLeastOpenFiles} << "";
    // Qt's threads fail and its raster painting waits for ever.
    QTest::newRow("address space 160 MB, the hang at start")
        << quint64{160 * kMegabyte} << none << "Zu wenig Adressraum";
    // The save's thread could not start.
    QTest::newRow("address space 300 MB")
        << quint64{300 * kMegabyte} << none << "mindestens 320 MB, erlaubt sind 300 MB";
    QTest::newRow("address space a byte short") << least - 1 << none << "Adressraum";
    // GLib aborted: no pipes for its wake-ups.
    QTest::newRow("16 open files, the crash") << none << quint64{16} << "offene Dateien";
    // The context menu no longer opened after an edit's undo file.
    QTest::newRow("24 open files") << none << quint64{24} << "mindestens 64, erlaubt sind 24";
}

void ProcessLimitsTest::limitProblem() {
    QFETCH(quint64, addressSpace);
    QFETCH(quint64, openFiles);
    QFETCH(QString, problem);
    const QString message = QString::fromStdString(velgor::LimitProblem(addressSpace, openFiles));
    if (problem.isEmpty()) {
        QCOMPARE(message, QString());
    } else {
        QVERIFY2(message.contains(problem), qPrintable(message));
        QVERIFY(message.startsWith(QStringLiteral("velgor: ")));
        QVERIFY(message.endsWith(QLatin1Char('\n')));
    }
}

void ProcessLimitsTest::programEndsAtStartUnderTooSmallALimit_data() {
    QTest::addColumn<int>("resource");
    QTest::addColumn<quint64>("limit");
    QTest::addColumn<QString>("message");
    QTest::newRow("prlimit --as=160M: hung in QSemaphore::acquire")
        << int{RLIMIT_AS} << quint64{160 * kMegabyte} << "Zu wenig Adressraum";
    QTest::newRow("prlimit --nofile=16: GLib-ERROR and SIGTRAP")
        << int{RLIMIT_NOFILE} << quint64{16} << "Zu wenige offene Dateien";
}

void ProcessLimitsTest::programEndsAtStartUnderTooSmallALimit() {
    QFETCH(int, resource);
    QFETCH(quint64, limit);
    QFETCH(QString, message);
#if defined(__SANITIZE_ADDRESS__)
    if (resource == RLIMIT_AS) {
        QSKIP("the address sanitizer reserves terabytes of address space");
    }
#endif
    const Ending ending = ProgramUnder(resource, limit, limit);
    QCOMPARE(ending.signal, 0);
    QCOMPARE(ending.status, 1);
    QVERIFY2(QString::fromStdString(ending.err).contains(message), ending.err.c_str());
}

void ProcessLimitsTest::openFilesAreRaisedToTheHardLimit() {
    // A soft limit of 16 under a hard one of 4096: the window takes the
    // hard one and starts.
    const Ending ending = InChild(RLIMIT_NOFILE, 16, 4096, [] {
        const std::string problem = velgor::PrepareProcessLimits();
        rlimit now{};
        getrlimit(RLIMIT_NOFILE, &now);
        return problem.empty() && now.rlim_cur == 4096 ? 0 : 1;
    });
    QCOMPARE(ending.signal, 0);
    QCOMPARE(ending.status, 0);
}

void ProcessLimitsTest::writePastTheFileSizeLimitFails_data() {
    QTest::addColumn<bool>("save");
    // ulimit -f 10000; run 1..3000: the window died as the block file
    // passed the limit.
    QTest::newRow("the report's block file") << false;
    // A save of a report held in memory died the same way.
    QTest::newRow("a save") << true;
}

void ProcessLimitsTest::writePastTheFileSizeLimitFails() {
    QFETCH(bool, save);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    const std::string place = directory.path().toStdString();
    const std::string text(4 * kMegabyte, '7');
    // The child writes 4 MB under a limit of 1 MB; it ends with status 0
    // when the write failed with EFBIG, and would die by SIGXFSZ without
    // the start's preparation.
    const Ending ending = InChild(RLIMIT_FSIZE, kMegabyte, RLIM_INFINITY, [&] {
        if (!velgor::PrepareProcessLimits().empty()) {
            return 2;
        }
        if (save) {
            velgor::ReportFileWriter writer(place + "/Bericht.txt", text);
            const auto outcome = velgor::WriteReport(
                writer, [] { return false; }, [](std::uint64_t, std::uint64_t) {});
            const bool named = writer.Error().find("zu gro\u00df") != std::string::npos;
            return outcome == velgor::WriteOutcome::kFailed && named ? 0 : 1;
        }
        const auto file = velgor::OpenBlockFile({place});
        std::uint64_t offset = 0;
        if (file == nullptr || !file->Add(text, offset)) {
            return 3;
        }
        return !file->Flush() && file->LastError() == EFBIG ? 0 : 1;
    });
    QCOMPARE(ending.signal, 0);
    QCOMPARE(ending.status, 0);
}

void ProcessLimitsTest::saveWithoutAThreadEndsWithAMessage() {
    // prlimit --as=300M: std::thread in ReportSaver::Start threw
    // std::system_error, and nothing caught it.
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    velgor::ReportSaver saver;
    QSignalSpy finished(&saver, &velgor::ReportSaver::Finished);
    {
        const velgor::test::ThreadsRefused refused;
        saver.Start(directory.filePath(QStringLiteral("Bericht.txt")), std::string(1000, '7'));
    }
    QVERIFY(finished.wait(60000));  // a safety net: it is delivered at the next pump
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY2(finished.at(0).at(1).toString().contains(QStringLiteral("nicht gespeichert")),
             qPrintable(finished.at(0).at(1).toString()));
    QVERIFY(!saver.IsBusy());
    QVERIFY(QDir(directory.path()).isEmpty());
}

void ProcessLimitsTest::textForAnotherProgramUnderAnAddressLimit_data() {
    QTest::addColumn<bool>("copied");
    // prlimit --as=600M, run 1..8000, Ctrl+A, Ctrl+C, a paste in another
    // program: Qt made the QString back into UTF-8 past every catch, and
    // std::bad_alloc ended the window.
    QTest::newRow("Ctrl+C") << true;
    // The same for a drag or the primary selection taken by another program.
    QTest::newRow("a drag") << false;
}

void ProcessLimitsTest::textForAnotherProgramUnderAnAddressLimit() {
    QFETCH(bool, copied);
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer reserves terabytes of address space");
#endif
    constexpr std::size_t kText = 64 * kMegabyte;
    velgor::ReportView view(nullptr);
    std::unique_ptr<QMimeData> data;
    if (copied) {
        data = std::make_unique<velgor::ClipboardText>(velgor::SaveSource(std::string(kText, '7')),
                                                       &view);
    } else {
        QVERIFY(view.ReplaceWithText(QString(kText, QLatin1Char('7'))));
        data = std::make_unique<velgor::SelectionMimeData>(&view, 0, kText, kText);
    }
    // Room for the text's bytes handed over twice, not for its UTF-16 and
    // UTF-8 copies at once.
    const rlim_t limit = AddressSpaceInUse() + 7 * kText / 2;
    const Ending ending = InChild(RLIMIT_AS, limit, limit, [&] {
        try {
            const QByteArray bytes = data->data(QStringLiteral("text/plain"));
            return bytes.size() == qsizetype(kText) && bytes.count('7') == bytes.size() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            return 2;  // through Qt's event loop, the end of the window
        }
    });
    QCOMPARE(ending.signal, 0);
    QCOMPARE(ending.status, 0);
}

QTEST_MAIN(ProcessLimitsTest)
#include "tst_process_limits.moc"

// A failed allocation while copying, pasting, deleting or undoing ends that
// one action with a German message; the text and the history stay as they
// were, and the program goes on. The allocations are made to fail by replacing the
// program's operator new: every request from a given size on is refused.
#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <new>
#include <string>

#include "document/report_document.h"
#include "saving/save_source.h"
#include "textbox_test_support.h"
#include "view/report_view.h"
#include "view/selection_mime_data.h"

namespace {

// Requests of at least this many bytes fail; 0: none do.
std::size_t failFrom = 0;

// Refuses large allocations while it lives.
struct ScarceMemory {
    explicit ScarceMemory(std::size_t from) { failFrom = from; }
    ~ScarceMemory() { failFrom = 0; }
    ScarceMemory(const ScarceMemory&) = delete;
    ScarceMemory& operator=(const ScarceMemory&) = delete;
};

constexpr std::size_t kMB = std::size_t{1} << 20;

}  // namespace

void* operator new(std::size_t size) {
    if (failFrom != 0 && size >= failFrom) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}

class OutOfMemoryTest : public QObject {
    Q_OBJECT

  private slots:
    void actionEndsWithAMessage_data();
    void actionEndsWithAMessage();
    void appendWithoutMemoryChangesNothing();
    void handingOverWithoutMemoryIsTold_data();
    void handingOverWithoutMemoryIsTold();
};

void OutOfMemoryTest::actionEndsWithAMessage_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    const QString edit = QStringLiteral(
        "F\u00fcr diese \u00c4nderung ist nicht genug Arbeitsspeicher frei; sie wurde nicht "
        "ausgef\u00fchrt.");
    QTest::newRow("copy") << "copy"
                          << QStringLiteral(
                                 "F\u00fcr das Kopieren ist nicht genug Arbeitsspeicher frei; "
                                 "die Zwischenablage bleibt, wie sie war.");
    QTest::newRow("paste") << "paste" << edit;
    QTest::newRow("undo") << "undo" << edit;
    // A deletion whose copy for undo finds no memory is not made.
    QTest::newRow("delete") << "delete" << edit;
}

void OutOfMemoryTest::actionEndsWithAMessage() {
    QFETCH(QString, action);
    QFETCH(QString, message);
    velgor::ReportView view(nullptr);
    view.resize(400, 300);
    view.show();
    const QString report = QString(4 * kMB, QLatin1Char('7'));
    QVERIFY(view.ReplaceWithText(report));
    QGuiApplication::clipboard()->setText(action == QStringLiteral("paste")
                                              ? QString(2 * kMB, QLatin1Char('x'))
                                              : QStringLiteral("vorher"));
    view.SetSelection(0, 2 * kMB);
    if (action == QStringLiteral("undo")) {
        // A megabyte to bring back, the most that is copied for undo: a
        // larger deletion is cut out whole and needs no memory to undo.
        view.SetSelection(0, kMB);
        QTest::keyClick(&view, Qt::Key_Delete);
    } else if (action == QStringLiteral("delete")) {
        view.SetSelection(0, kMB);
    }
    const std::string before = view.Document().Text();

    QString told;
    const auto answer = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        told = box != nullptr ? box->text() : QStringLiteral("<no message box>");
    });
    {
        const ScarceMemory scarce(kMB);
        if (action == QStringLiteral("copy")) {
            QVERIFY(!view.copy());
        } else if (action == QStringLiteral("paste")) {
            view.paste();
        } else if (action == QStringLiteral("delete")) {
            QTest::keyClick(&view, Qt::Key_Delete);
        } else {
            view.undo();
        }
    }
    QCOMPARE(told, message);
    QVERIFY(view.Document().Text() == before);
    QCOMPARE(QGuiApplication::clipboard()->text().size(),
             action == QStringLiteral("paste") ? qsizetype(2 * kMB) : qsizetype(6));

    // With memory again the same action works, and the history is whole.
    if (action == QStringLiteral("copy")) {
        QVERIFY(view.copy());
        QCOMPARE(QGuiApplication::clipboard()->text(), report.left(2 * kMB));
    } else if (action == QStringLiteral("paste")) {
        view.paste();
        QCOMPARE(view.Document().Size(), 4 * kMB);
        view.undo();
        QVERIFY(view.Document().Text() == before);
    } else if (action == QStringLiteral("delete")) {
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(view.Document().Size(), 3 * kMB);
        view.undo();
        QVERIFY(view.Document().Text() == before);
    } else {
        view.undo();
        QCOMPARE(view.Document().Size(), 4 * kMB);
        view.redo();
        QVERIFY(view.Document().Text() == before);
    }
}

void OutOfMemoryTest::appendWithoutMemoryChangesNothing() {
    // A run's piece whose line index finds no memory: the text and its
    // lines stay as they were, and a later piece is taken as usual.
    velgor::ReportDocument document;
    QVERIFY(document.Append(" 1 = \r\n"));
    const std::string manyLines(20000, '\n');  // an index of 80 KB
    {
        const ScarceMemory scarce(std::size_t{64} * 1024);
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, document.Append(manyLines));
    }
    QCOMPARE(document.Text(), std::string(" 1 = \r\n"));
    QCOMPARE(document.LineCount(), std::size_t{2});
    QVERIFY(document.Append("x\r\n"));
    QCOMPARE(document.LineCount(), std::size_t{3});
    QCOMPARE(document.LineText(1), std::string("x"));
}

void OutOfMemoryTest::handingOverWithoutMemoryIsTold_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("wantsBytes");  // as another program asks
    QTest::newRow("a selection offered, as text") << "selection" << false;
    QTest::newRow("a selection offered, as bytes") << "selection" << true;
    QTest::newRow("a copy on disk, as text") << "copy" << false;
}

// Text for a paste is made only when a program asks for it; if that finds
// no memory the asker gets nothing, the user is told once the request has
// been answered, and the text is still there for a later request.
void OutOfMemoryTest::handingOverWithoutMemoryIsTold() {
    QFETCH(QString, kind);
    QFETCH(bool, wantsBytes);
    velgor::ReportView view(nullptr);
    view.resize(400, 300);
    view.show();
    const std::string report(2 * kMB, '7');
    QVERIFY(view.ReplaceWithText(QString::fromStdString(report)));
    QTemporaryFile file;
    QVERIFY(file.open());
    QCOMPARE(file.write(report.data(), qint64(report.size())), qint64(report.size()));
    QVERIFY(file.flush());
    std::unique_ptr<QMimeData> data;
    if (kind == QStringLiteral("selection")) {
        data = std::make_unique<velgor::SelectionMimeData>(&view, 0, report.size(), report.size());
    } else {
        data = std::make_unique<velgor::ClipboardText>(
            velgor::SaveSource::FromFile(file.handle(), {{0, report.size()}}), &view);
    }
    const auto ask = [&] {
        return wantsBytes ? data->data(QStringLiteral("text/plain")).size() : data->text().size();
    };

    QString told;
    const auto answer = velgor::test::AnswerModalBox([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        told = box != nullptr ? box->text() : QStringLiteral("<no message box>");
    });
    {
        const ScarceMemory scarce(kMB);
        QCOMPARE(ask(), qsizetype(0));
    }
    QVERIFY(told.isEmpty());            // not while the asker waits
    QCoreApplication::processEvents();  // the answer given, the user is told
    QCOMPARE(told, QStringLiteral("F\u00fcr das Einf\u00fcgen ist nicht genug Arbeitsspeicher "
                                  "frei; es wurde kein Text \u00fcbergeben."));
    QCOMPARE(ask(), qsizetype(report.size()));
}

QTEST_MAIN(OutOfMemoryTest)
#include "tst_out_of_memory.moc"

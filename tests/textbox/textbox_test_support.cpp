/*
 * Gives the text box tests what they share: an answerer for modal boxes, a write limit that acts
 * like a full disk, row builders for data-driven tests, and a view the program writes into. The
 * storage rows are declared first; a document asked for later reads the current row to choose
 * memory or a block file.
 */
#include "textbox_test_support.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <fstream>
#include <string>
#include <utility>

namespace velgor::test {

std::uint64_t ProcessIoBytes(const char* field) {
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    // Each line is a pair such as "rchar: 123"; the colon stays in the name read, so it is added
    // to the field for the comparison.
    while (io >> name >> value) {
        if (name == std::string(field) + ":") {
            return value;
        }
    }
    qFatal("no %s in /proc/self/io", field);
}

// A modal box run with exec() holds its caller in a nested event loop, so the answer has to come
// from a timer set up beforehand; it looks every 10 ms until a box shows.
std::unique_ptr<QTimer> AnswerModalBox(std::function<void(QWidget* box)> inspect) {
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* raw = timer.get();
    QObject::connect(raw, &QTimer::timeout, [raw, inspect = std::move(inspect)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            return;
        }
        // Stopped first, because `inspect` may run the event loop itself, and a further tick would
        // call it again for the same box.
        raw->stop();
        inspect(modal);
        if (!modal->isVisible()) {
            return;  // `inspect` answered it
        }
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box != nullptr && box->button(QMessageBox::Ok) != nullptr) {
            box->button(QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
    });
    timer->start();
    return timer;
}

QColor PaintedPixel(QWidget* control, QPoint at) {
    return control->grab().toImage().pixelColor(at);
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_IGN);
    // The hard limit stays as it was: an unprivileged process could not raise it again, and Lift
    // would fail.
    const rlimit lower{bytes, old_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lower);
}

// Runs again from the destructor after an early call, and then sets the same values once more.
void FileSizeLimit::Lift() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, SIG_DFL);
}

void AddStorageRows() {
    QTest::addColumn<bool>("onDisk");
    QTest::newRow("in memory") << false;
    QTest::newRow("on disk, 4 blocks cached") << true;
}

void AddEditColumns() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("textAfter");
    QTest::addColumn<int>("anchorAfter");
    QTest::addColumn<int>("caretAfter");
}

// The values go in by position, so their order and types must match AddEditColumns.
void AddEditRow(const char* name, const QString& text, int anchor, int caret,
                const QStringList& actions, const QString& after, int anchorAfter, int caretAfter) {
    QTest::newRow(name) << text << anchor << caret << actions << after << anchorAfter << caretAfter;
}

ReportDocument DocumentForStorage(const QTemporaryDir& directory) {
    // Needs AddStorageRows called from the test's initTestCase_data, or there is no global row to
    // fetch.
    QFETCH_GLOBAL(bool, onDisk);
    ReportDocument document;
    if (onDisk) {
        int error = 0;
        auto file = BlockFile::Open(directory.path().toStdString(), error);
        if (file == nullptr) {
            qFatal("no block file in the test's directory: errno %d", error);
        }
        document.UseFile(std::move(file), 4);
    }
    return document;
}

bool ProgramView::Append(std::string_view text) {
    // Counted before the append, since the view is told how many lines there were; it is told even
    // when the text is refused.
    const std::size_t lines = Document().LineCount();
    const bool taken = ProgramSide().AppendByProgram(text);
    AppendedAtEnd(lines);
    return taken;
}

void ProgramView::UseFile(std::unique_ptr<BlockFile> file) {
    // As many blocks in memory as the report box keeps.
    constexpr std::size_t kCachedBlocks = 256;
    ProgramSide().UseFile(std::move(file), kCachedBlocks);
    Emptied();
}

void ProgramView::Clear() {
    ProgramSide().Clear();
    Emptied();
}

QString ViewText(const ReportView& view) {
    const std::string text = view.Document().Text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QFont ReportBoxFont() {
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(10.8);
    return font;
}

Qt::Key KeyOf(const QString& name) {
    static const QHash<QString, Qt::Key> keys = {
        {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right},
        {"Up", Qt::Key_Up},
        {"Down", Qt::Key_Down},
        {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},
        {"PageDown", Qt::Key_PageDown},
        {"PageUp", Qt::Key_PageUp},
        {"Backspace", Qt::Key_Backspace},
        {"Delete", Qt::Key_Delete},
        {"Return", Qt::Key_Return},
        {"A", Qt::Key_A},
        {"C", Qt::Key_C},
        {"V", Qt::Key_V},
        {"X", Qt::Key_X},
        {"Y", Qt::Key_Y},
        {"Z", Qt::Key_Z},
    };
    // Names are case-sensitive: "Left" gives Key_Left, "left" gives Key_unknown.
    return keys.value(name, Qt::Key_unknown);
}

void SetUpAsStandardBox(QPlainTextEdit& box) {
    box.setLineWrapMode(QPlainTextEdit::NoWrap);
    box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box.setFont(ReportBoxFont());
    box.resize(609, 505);
}

}  // namespace velgor::test

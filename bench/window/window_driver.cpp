// The window run the way the program runs it, driven from the command line,
// for measures that need a process of its own: peak memory and the time to
// the end of the process.
//
//   window_driver [--close-at=PUMP | --page-through] START LAST
//       Creates Form1, loads and shows it, then runs START..LAST as a press of
//       "Berechnen" does. With --close-at, it closes the window at that event
//       pump of the run, writing "c" to standard output just before;
//       otherwise it closes the window once the run is over, with
//       --page-through after showing the whole report page by page. Either
//       way the program then ends as velgor does: the event loop ends with
//       the last window, and main returns.
//   window_driver --save-to=PATH START LAST
//       Runs START..LAST in the window as above, then saves the report to
//       PATH the way "Bericht speichern" does once the file is chosen (the
//       saver's source and writer, without the dialogs), once the run's
//       writes have reached the disk, and prints the seconds the save took
//       on standard output.
//   window_driver --into=KIND START LAST
//       Puts the same report, in the chunks the engine hands on, into a bare
//       Qt container instead of the window, for comparison with what the
//       report box was before it had a view of its own: KIND is "string" (a
//       QString, the UTF-16 text alone), "document" (a QTextDocument with no
//       layout), "plain-layout" (a QTextDocument with the plain-text layout
//       of QPlainTextEdit, but no view), "edit" (a shown QPlainTextEdit set up
//       as the report box was: no wrapping, both scroll bars always on, its
//       font and size) or "edit-bars-as-needed" (the same with the scroll
//       bars left as needed).
//
// A line on standard error gives the report's size in the window's terms.
#include <malloc.h>
#include <unistd.h>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "fonts.h"
#include "form1.h"
#include "host/plain_host.h"
#include "offscreen.h"
#include "report_box.h"
#include "run/report_engine.h"
#include "saving/report_file_writer.h"
#include "saving/save_source.h"

namespace {

// Calls a function at one event pump of a run: a posted event answers and
// posts the next, and posted events are delivered only when events are pumped.
class PumpHook : public QObject {
  public:
    PumpHook(int at, std::function<void()> act) : at_(at), act_(std::move(act)) {}
    void Arm() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

  protected:
    void customEvent(QEvent* /*event*/) override {
        if (++pumps_ == at_) {
            act_();
            return;
        }
        Arm();
    }

  private:
    int at_;
    std::function<void()> act_;
    int pumps_ = 0;
};

// What the heap has handed out now, the unused capacity of large blocks
// included; the resident peak counts only the pages touched.
double HeapInUseMb() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd) / 1e6;
}

void ReportSize(const velgor::ReportBox& report) {
    std::fprintf(stderr, "bytes %zu, lines %zu, heap in use %.1f MB\n", report.Document().Size(),
                 report.Document().LineCount(), HeapInUseMb());
}

void Report(const QTextDocument& document) {
    std::fprintf(stderr, "characters %lld, blocks %d, heap in use %.1f MB\n",
                 static_cast<long long>(document.characterCount()), document.blockCount(),
                 HeapInUseMb());
}

// Shows the report page by page from its first line to its last, each page
// painted, as a reader paging through would.
void PageThrough(velgor::ReportBox& report) {
    QScrollBar* bar = report.verticalScrollBar();
    for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
        bar->setValue(value);
        QCoreApplication::processEvents();
    }
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
}

int RunWindow(const char* start, const char* last, int closeAt, bool pageThrough) {
    velgor::Form1 window;
    window.Load();
    window.show();
    auto* calculate = window.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"));
    PumpHook hook(closeAt, [&window] {
        if (write(STDOUT_FILENO, "c", 1) != 1) {
            std::perror("window_driver: write");
        }
        window.close();
    });
    QTimer press;
    press.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout, [&] {
        window.findChild<QLineEdit*>(QStringLiteral("txtStart"))
            ->setText(QString::fromLatin1(start));
        window.findChild<QLineEdit*>(QStringLiteral("txtEnde"))->setText(QString::fromLatin1(last));
        if (closeAt > 0) {
            hook.Arm();
        }
        calculate->click();
        if (closeAt == 0) {
            auto* report = window.findChild<velgor::ReportBox*>(QStringLiteral("txtAusgabe"));
            if (pageThrough) {
                PageThrough(*report);
            }
            ReportSize(*report);
            window.close();
        }
    });
    press.start(0);
    return QApplication::exec();
}

int RunAndSave(const char* start, const char* last, const std::string& path) {
    velgor::Form1 window;
    window.Load();
    window.show();
    window.findChild<QLineEdit*>(QStringLiteral("txtStart"))->setText(QString::fromLatin1(start));
    window.findChild<QLineEdit*>(QStringLiteral("txtEnde"))->setText(QString::fromLatin1(last));
    window.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"))->click();
    auto* report = window.findChild<velgor::ReportBox*>(QStringLiteral("txtAusgabe"));
    // By the time a user saves, the kernel has long written the report's
    // blocks out; the save should not be timed against that write-back.
    sync();
    QElapsedTimer clock;
    clock.start();
    const velgor::SaveSource source = velgor::SaveSourceOf(report->Document());
    velgor::ReportFileWriter writer =
        source.InFile() ? velgor::ReportFileWriter(path, source.File(), source.Extents())
                        : velgor::ReportFileWriter(path, source.Text());
    const velgor::WriteOutcome outcome = velgor::WriteReport(
        writer, [] { return false; }, [](std::uint64_t, std::uint64_t) {});
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (outcome != velgor::WriteOutcome::kSaved) {
        std::fprintf(stderr, "window_driver: %s\n", writer.Error().c_str());
        return 1;
    }
    std::printf("%.3f\n", seconds);
    std::fprintf(stderr, "saved %llu bytes %s\n", static_cast<unsigned long long>(source.Size()),
                 source.InFile() ? "file to file" : "from memory");
    return 0;
}

// Hands the report on in pieces of at least a document block (64 KB),
// and the rest at the end.
class ChunkHost final : public velgor::PlainHost {
  public:
    ChunkHost(std::string start, std::string last, std::function<void(const QString&)> take)
        : PlainHost(std::move(start), std::move(last)), take_(std::move(take)) {}
    void AppendToReport(std::string_view text) override {
        pending_.append(text);
        if (pending_.size() >= velgor::ReportDocument::kBlockBytes) {
            Flush();
        }
    }
    void Flush() {
        take_(QString::fromUtf8(pending_.data(), static_cast<qsizetype>(pending_.size())));
        pending_.clear();
    }

  private:
    std::function<void(const QString&)> take_;
    std::string pending_;
};

void RunInto(const char* start, const char* last, const std::function<void(const QString&)>& take) {
    ChunkHost host(start, last, take);
    velgor::ReportEngine engine(host);
    engine.Run();
    host.Flush();
}

void InsertAtEnd(QTextDocument& document, const QString& text) {
    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(text);
}

int RunIntoBare(const std::string& kind, const char* start, const char* last) {
    if (kind == "string") {
        QString text;
        RunInto(start, last, [&](const QString& chunk) { text += chunk; });
        std::fprintf(stderr, "characters %lld, heap in use %.1f MB\n",
                     static_cast<long long>(text.size()), HeapInUseMb());
        return 0;
    }
    if (kind == "document" || kind == "plain-layout") {
        QTextDocument document;
        if (kind == "plain-layout") {
            document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
        }
        document.setUndoRedoEnabled(false);
        RunInto(start, last, [&](const QString& chunk) { InsertAtEnd(document, chunk); });
        Report(document);
        return 0;
    }
    if (kind == "edit" || kind == "edit-bars-as-needed") {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        if (kind == "edit") {
            edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
        edit.setFont(velgor::SerifFont(10.8));
        edit.resize(609, 505);
        edit.show();
        QCoreApplication::processEvents();
        edit.document()->setUndoRedoEnabled(false);
        RunInto(start, last, [&](const QString& chunk) { InsertAtEnd(*edit.document(), chunk); });
        QCoreApplication::processEvents();
        Report(*edit.document());
        return 0;
    }
    std::fprintf(stderr, "window_driver: unknown kind %s\n", kind.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    velgor::bench::DefaultToOffscreen();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const std::string option = argc == 4 ? argv[1] : "";
    if (option.starts_with("--save-to=")) {
        return RunAndSave(argv[2], argv[3], option.substr(10));
    }
    if (option.starts_with("--into=")) {
        return RunIntoBare(option.substr(7), argv[2], argv[3]);
    }
    if (argc == 3 || option == "--page-through" || option.starts_with("--close-at=")) {
        const int closeAt = option.starts_with("--close-at=") ? std::stoi(option.substr(11)) : 0;
        return RunWindow(argv[argc - 2], argv[argc - 1], closeAt, option == "--page-through");
    }
    std::fprintf(stderr,
                 "usage: window_driver [--close-at=PUMP | --page-through] START LAST\n"
                 "       window_driver --save-to=PATH START LAST\n"
                 "       window_driver --into=string|document|plain-layout|edit|edit-bars-as-needed"
                 " START LAST\n");
    return 2;
}

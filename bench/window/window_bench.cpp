// The report box under a run and with a large report:
//
//   EngineIntoPlainHost    the engine alone, each byte of the report copied
//                          once (into a ring, as velgor-report writes it);
//   BoxTakesReport         the same run appending to a shown report box that
//                          is flushed (shown) every 50 ms of the run and
//                          painted then: the box's own share of a window run;
//   WindowRun              the whole window, from the press of "Berechnen"
//                          to the end of the run (event pumps included);
//   BareEditTakesChunks    a bare QPlainTextEdit taking the report of
//                          1..2000 in 64 KB chunks, for comparison;
//   LongestPumpGap         the longest stretch without an event pump;
//   PaintFullView          repainting the whole view at the start, middle
//                          and end of the report of 1..10000 (153 MB);
//   KeystrokeInMiddle      typing a character in the middle of that report
//                          and repainting, then taking it back;
//   KeystrokeAtLongLineEnd the same at the end of one line of 200 KB, 4 MB
//                          and 40 MB, laid out only where it is in view;
//   AutoScrollTick         a tick of the scrolling while the pointer is held
//                          below the view, with its repaint;
//   CopyAll                selecting all of that report and copying it to
//                          the clipboard;
//   DeleteAllAndUndo       select all, Delete and Ctrl+Z on the report of
//                          1..20000 (602 MB), each with its repaint, beside
//                          BareDocumentErase, the same erase on a bare
//                          document;
//   PageOnDisk             with that report on disk (a block file in the
//                          temporary directory, 16 MB of it cached): Ctrl+End,
//                          Ctrl+Home and the thumb dragged to the middle, each
//                          with its repaint, for blocks not read before (out
//                          of the cache and of the page cache) and once read.
// The last three run on the report in memory (0) and on disk (1).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/block_file.h"
#include "find/find_dialog.h"
#include "find/report_find.h"
#include "fonts.h"
#include "form1.h"
#include "host/plain_host.h"
#include "report_box.h"
#include "run/report_engine.h"
#include "sink_host.h"
#include "whole_report.h"

namespace {

constexpr std::array<const char*, 2> kLasts = {"2000", "10000"};

const char* LastOf(const benchmark::State& state) {
    return kLasts.at(static_cast<std::size_t>(state.range(0)));
}

double Seconds(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Notes the time of every event pump: it answers a posted event and posts the
// next, and posted events are only delivered when events are pumped.
class PumpProbe : public QObject {
  public:
    void Start() {
        last_.start();
        longestMs_ = 0;
        pumps_ = 0;
        Post();
    }
    void Stop() { Note(); }
    double LongestMs() const { return longestMs_; }
    long Pumps() const { return pumps_; }

  protected:
    void customEvent(QEvent* /*event*/) override {
        ++pumps_;
        Note();
        Post();
    }

  private:
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }
    void Note() {
        longestMs_ = std::max(longestMs_, static_cast<double>(last_.nsecsElapsed()) / 1e6);
        last_.restart();
    }

    QElapsedTimer last_;
    double longestMs_ = 0;
    long pumps_ = 0;
};

void SetRange(velgor::Form1& form, const char* start, const char* last) {
    form.findChild<QLineEdit*>(QStringLiteral("txtStart"))->setText(QString::fromLatin1(start));
    form.findChild<QLineEdit*>(QStringLiteral("txtEnde"))->setText(QString::fromLatin1(last));
}

void ShowAndSettle(QWidget& widget) {
    widget.show();
    QCoreApplication::processEvents();
}

// A report box set up as the window's.
std::unique_ptr<velgor::ReportBox> WindowLikeBox() {
    auto box = std::make_unique<velgor::ReportBox>(nullptr);
    box->setFont(velgor::SerifFont(10.8));
    box->resize(609, 505);
    ShowAndSettle(*box);
    return box;
}

void EngineIntoPlainHost(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        velgor::bench::SinkHost host("1", LastOf(state));
        velgor::ReportEngine engine(host);
        engine.Run();
        bytes = host.Bytes();
    }
    state.SetLabel(std::string("1..") + LastOf(state));
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(EngineIntoPlainHost)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(2);

// The engine appending to the box as the window's host does, with the pump
// reduced to showing the collected text every 50 ms, and painting it.
class BoxHost final : public velgor::PlainHost {
  public:
    BoxHost(const char* last, velgor::ReportBox& box) : PlainHost("1", last), box_(box) {
        sinceFlush_.start();
    }
    void AppendToReport(std::string_view text) override { box_.Append(text); }
    void PumpEvents() override {
        if (sinceFlush_.elapsed() >= 50) {
            sinceFlush_.restart();
            box_.Flush();
            QCoreApplication::processEvents();
        }
    }

  private:
    velgor::ReportBox& box_;
    QElapsedTimer sinceFlush_;
};

void BoxTakesReport(benchmark::State& state) {
    for (auto _ : state) {
        const auto box = WindowLikeBox();
        BoxHost host(LastOf(state), *box);
        velgor::ReportEngine engine(host);
        QElapsedTimer clock;
        clock.start();
        engine.Run();
        box->Flush();
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(clock));
    }
    state.SetLabel(std::string("1..") + LastOf(state));
}
BENCHMARK(BoxTakesReport)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2);

void WindowRun(benchmark::State& state) {
    for (auto _ : state) {
        velgor::Form1 form;
        SetRange(form, "1", LastOf(state));
        ShowAndSettle(form);
        QElapsedTimer clock;
        clock.start();
        form.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"))->click();
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(clock));
    }
    state.SetLabel(std::string("1..") + LastOf(state));
}
BENCHMARK(WindowRun)->DenseRange(0, 1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The same settings as the report box had when it was a QPlainTextEdit.
void BareEditTakesChunks(benchmark::State& state) {
    const QString text = QString::fromStdString(velgor::ReportOf("1", "2000"));
    constexpr qsizetype kChunk = qsizetype{64} * 1024;
    for (auto _ : state) {
        QPlainTextEdit edit;
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        edit.setFont(velgor::SerifFont(10.8));
        edit.resize(609, 505);
        ShowAndSettle(edit);
        QElapsedTimer clock;
        clock.start();
        for (qsizetype at = 0; at < text.size(); at += kChunk) {
            QTextCursor end(edit.document());
            end.movePosition(QTextCursor::End);
            end.insertText(text.mid(at, kChunk));
        }
        QCoreApplication::processEvents();
        state.SetIterationTime(Seconds(clock));
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BareEditTakesChunks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The longest time the window goes without pumping events, from the press of
// "Berechnen" to the end of the run; the large numbers on the workers that
// the window takes on this machine.
void LongestPumpGap(benchmark::State& state) {
    static constexpr std::array<std::array<const char*, 2>, 6> kRanges = {
        {{"1", "2000"},
         {"1", "10000"},
         {"99990", "100000"},
         {"999995", "1000000"},
         {"10000001", "10000001"},
         {"100000001", "100000001"}}};
    const auto& range = kRanges.at(static_cast<std::size_t>(state.range(0)));
    double longest = 0;
    long pumps = 0;
    for (auto _ : state) {
        velgor::Form1 form;
        if (state.range(1) == 1) {
            form.SetRunOptions({.workers = 1});
        }
        SetRange(form, range[0], range[1]);
        ShowAndSettle(form);
        PumpProbe probe;
        probe.Start();
        form.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"))->click();
        probe.Stop();
        longest = std::max(longest, probe.LongestMs());
        pumps = probe.Pumps();
    }
    state.SetLabel(std::string(range[0]) + ".." + range[1] +
                   (state.range(1) == 1 ? ", one thread" : ""));
    state.counters["longest_gap_ms"] = longest;
    state.counters["pumps"] = static_cast<double>(pumps);
}
// Second argument 1: on one thread whatever the machine.
BENCHMARK(LongestPumpGap)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0}})
    ->Args({4, 1})
    ->Args({5, 1})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Boxes holding the report of 1..10000 for the benchmarks that need a
// large report, in memory and on disk; made on first use and kept until the
// application ends (a widget must not outlive it).
std::array<std::unique_ptr<velgor::ReportBox>, 2>& LargeReportHolder() {
    static std::array<std::unique_ptr<velgor::ReportBox>, 2> boxes;
    return boxes;
}

velgor::ReportBox& LargeReport(bool onDisk = false) {
    std::unique_ptr<velgor::ReportBox>& box = LargeReportHolder().at(onDisk ? 1 : 0);
    if (!box) {
        box = WindowLikeBox();
        if (onDisk) {
            const char* temporary = std::getenv("TMPDIR");
            box->UseFile(velgor::OpenBlockFile({temporary != nullptr ? temporary : "/tmp"}));
        }
        const std::string report = velgor::ReportOf("1", "10000");
        constexpr std::size_t kChunk = velgor::ReportDocument::kBlockBytes;
        for (std::size_t at = 0; at < report.size(); at += kChunk) {
            box->Append(std::string_view(report).substr(at, kChunk));
        }
        box->Flush();
        QCoreApplication::processEvents();
        qAddPostRoutine([] {
            for (auto& each : LargeReportHolder()) {
                each.reset();
            }
        });
    }
    return *box;
}

void PaintFullView(benchmark::State& state) {
    velgor::ReportBox& box = LargeReport();
    QScrollBar* bar = box.verticalScrollBar();
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * state.range(0) / 100));
    QCoreApplication::processEvents();
    for (auto _ : state) {
        box.viewport()->repaint();
    }
    state.SetLabel(std::to_string(state.range(0)) + "% of " +
                   std::to_string(box.Document().Size() / 1000000) + " MB");
}
BENCHMARK(PaintFullView)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void SendKey(QWidget& target, int key, const QString& text,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&target, &release);
}

void KeystrokeInMiddle(benchmark::State& state) {
    velgor::ReportBox& box = LargeReport(state.range(0) != 0);
    const std::size_t middle = box.Document().LineStart(box.Document().LineCount() / 2) + 3;
    box.setFocus();
    box.SetSelection(middle, middle);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        SendKey(box, Qt::Key_X, QStringLiteral("x"));
        box.viewport()->repaint();
        SendKey(box, Qt::Key_Backspace, QString());
        box.viewport()->repaint();
    }
    state.SetLabel("two keystrokes, each with its repaint");
}
BENCHMARK(KeystrokeInMiddle)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void PageDownInMiddle(benchmark::State& state) {
    velgor::ReportBox& box = LargeReport(state.range(0) != 0);
    const std::size_t middle = box.Document().LineStart(box.Document().LineCount() / 2) + 3;
    box.setFocus();
    box.SetSelection(middle, middle);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        SendKey(box, Qt::Key_PageDown, QString());
        box.viewport()->repaint();
        SendKey(box, Qt::Key_PageUp, QString());
        box.viewport()->repaint();
    }
    state.SetLabel("PageDown and PageUp, each with its repaint");
}
BENCHMARK(PageDownInMiddle)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void KeystrokeAtLongLineEnd(benchmark::State& state) {
    // A pasted line of the given size in KB, typed at its end.
    std::unique_ptr<velgor::ReportBox> box = WindowLikeBox();
    std::string line;
    while (line.size() < static_cast<std::size_t>(state.range(0)) * 1024) {
        line += "1234567890 ";
    }
    box->Append(line);
    box->Flush();
    box->setFocus();
    SendKey(*box, Qt::Key_End, QString());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        SendKey(*box, Qt::Key_X, QStringLiteral("x"));
        box->viewport()->repaint();
        SendKey(*box, Qt::Key_Backspace, QString());
        box->viewport()->repaint();
    }
    state.SetLabel("two keystrokes, each with its repaint");
}
BENCHMARK(KeystrokeAtLongLineEnd)->Arg(200)->Arg(4096)->Arg(40960)->Unit(benchmark::kMillisecond);

void WordStepsInMiddle(benchmark::State& state) {
    // Ctrl+Right, Ctrl+Left and Ctrl+Backspace with its undo in the middle of
    // the report, each with its repaint.
    velgor::ReportBox& box = LargeReport(state.range(0) != 0);
    const std::size_t middle = box.Document().LineStart(box.Document().LineCount() / 2) + 9;
    box.setFocus();
    box.SetSelection(middle, middle);
    QCoreApplication::processEvents();
    for (auto _ : state) {
        SendKey(box, Qt::Key_Right, QString(), Qt::ControlModifier);
        box.viewport()->repaint();
        SendKey(box, Qt::Key_Left, QString(), Qt::ControlModifier);
        box.viewport()->repaint();
        SendKey(box, Qt::Key_Backspace, QString(), Qt::ControlModifier);
        box.viewport()->repaint();
        box.undo();
        box.SetSelection(middle, middle);
        box.viewport()->repaint();
    }
    state.SetLabel("three word keys and an undo, each with its repaint");
}
BENCHMARK(WordStepsInMiddle)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void WordStepOverLongWord(benchmark::State& state) {
    // A pasted line of one word of the given size in KB: Ctrl+Left from its
    // end passes all of it, and Ctrl+Right takes it back.
    std::unique_ptr<velgor::ReportBox> box = WindowLikeBox();
    box->Append(std::string(static_cast<std::size_t>(state.range(0)) * 1024, '7'));
    box->Flush();
    box->setFocus();
    SendKey(*box, Qt::Key_End, QString());
    QCoreApplication::processEvents();
    for (auto _ : state) {
        SendKey(*box, Qt::Key_Left, QString(), Qt::ControlModifier);
        box->viewport()->repaint();
        SendKey(*box, Qt::Key_Right, QString(), Qt::ControlModifier);
        box->viewport()->repaint();
    }
    state.SetLabel("two word keys, each with its repaint");
}
BENCHMARK(WordStepOverLongWord)->Arg(4)->Arg(4096)->Arg(40960)->Unit(benchmark::kMillisecond);

void AutoScrollTick(benchmark::State& state) {
    // The pointer held 96 px below the view while selecting: one tick of the
    // scroll timer, with the repaint it causes. Qt's box ticks as fast as
    // the events come there, so this sets how fast the selection grows.
    std::unique_ptr<velgor::ReportBox> box = WindowLikeBox();
    std::string text;
    for (int i = 0; i < 200000; ++i) {
        text += "Zeile " + std::to_string(i) + "\r\n";
    }
    box->Append(text);
    box->Flush();
    QWidget* viewport = box->viewport();
    auto* timer = box->findChild<QTimer*>(QStringLiteral("autoScroll"));
    const QPoint top(20, 10);
    QMouseEvent press(QEvent::MouseButtonPress, top, viewport->mapToGlobal(top), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &press);
    const QPoint below(60, viewport->height() + 96);
    QMouseEvent move(QEvent::MouseMove, below, viewport->mapToGlobal(below), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    for (auto _ : state) {
        QMetaObject::invokeMethod(timer, "timeout");
        QCoreApplication::processEvents();
    }
    state.SetLabel("one tick and its repaint");
}
BENCHMARK(AutoScrollTick)->Unit(benchmark::kMicrosecond);

void SendMouse(QWidget& viewport, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, viewport.mapToGlobal(at), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&viewport, &event);
}

void WordDragInMiddle(benchmark::State& state) {
    // A double-click on a word in the report's middle and a drag by words
    // two lines on, each event with its repaint.
    velgor::ReportBox& box = LargeReport(state.range(0) != 0);
    const velgor::ReportDocument& document = box.Document();
    const std::size_t middle = document.LineStart(document.LineCount() / 2);
    box.SetSelection(middle, middle);
    QCoreApplication::processEvents();
    QWidget& viewport = *box.viewport();
    const QPoint word = box.RectAt(middle + 2).center();
    const QPoint further = box.RectAt(document.LineStart(document.LineOf(middle) + 2) + 5).center();
    for (auto _ : state) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
            SendMouse(viewport, type, word);
        }
        viewport.repaint();
        SendMouse(viewport, QEvent::MouseMove, further);
        viewport.repaint();
        SendMouse(viewport, QEvent::MouseButtonRelease, further);
    }
    state.SetLabel("double-click and drag, each with its repaint");
}
BENCHMARK(WordDragInMiddle)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// F3 for a text that is not in the report, right after a run of 1..2000 or
// 1..10000 in the window (its last blocks still being written behind): the
// longest time the window goes without handling its events, from the key
// until the search is decided, and the time until then. The "not found"
// box is closed as soon as it shows; while it is open its own event loop
// answers the pumps.
void FindMissPumpGap(benchmark::State& state) {
    double longest = 0;
    double decided = 0;
    for (auto _ : state) {
        velgor::Form1 form;
        SetRange(form, "1", LastOf(state));
        ShowAndSettle(form);
        form.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"))->click();
        auto* box = form.findChild<velgor::ReportBox*>(QStringLiteral("txtAusgabe"));
        velgor::ReportFind& find = box->Find();
        find.OpenDialog();
        find.Dialog()->SetText(QStringLiteral("1234567890"));
        find.Dialog()->hide();
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        closer.start(1);
        PumpProbe probe;
        QElapsedTimer clock;
        clock.start();
        probe.Start();
        find.FindNext(false);
        while (find.IsSearching()) {
            QCoreApplication::processEvents();
        }
        decided = std::max(decided, static_cast<double>(clock.nsecsElapsed()) / 1e6);
        probe.Stop();
        longest = std::max(longest, probe.LongestMs());
    }
    state.SetLabel(std::string("1..") + LastOf(state));
    state.counters["longest_gap_ms"] = longest;
    state.counters["decided_ms"] = decided;
}
BENCHMARK(FindMissPumpGap)->DenseRange(0, 1)->Iterations(3)->Unit(benchmark::kMillisecond);

void CopyAll(benchmark::State& state) {
    velgor::ReportBox& box = LargeReport(state.range(0) != 0);
    for (auto _ : state) {
        box.selectAll();
        box.copy();
        QGuiApplication::clipboard()->clear();
    }
    box.SetSelection(0, 0);
}
BENCHMARK(CopyAll)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Select all and Delete, then Ctrl+Z, each with the repaint that follows,
// on the report of 1..20000 (602 MB) in memory (0) and on disk (1); the
// same erase on a bare document for comparison.
std::unique_ptr<velgor::ReportBox> BoxWith(const std::string& report, bool onDisk) {
    std::unique_ptr<velgor::ReportBox> box = WindowLikeBox();
    if (onDisk) {
        const char* temporary = std::getenv("TMPDIR");
        box->UseFile(velgor::OpenBlockFile({temporary != nullptr ? temporary : "/tmp"}));
    }
    box->SetLimit(velgor::ReportDocument::kUnlimited);
    constexpr std::size_t kChunk = velgor::ReportDocument::kBlockBytes;
    for (std::size_t at = 0; at < report.size(); at += kChunk) {
        box->Append(std::string_view(report).substr(at, kChunk));
    }
    box->Flush();
    box->setFocus();
    QCoreApplication::processEvents();
    return box;
}

// 1..20000, or the range that VELGOR_BENCH_DELETE_RANGE gives as "START LAST"
// (such as "999999999 999999999", 4.44 GB).
const std::string& ReportOf20000() {
    static const std::string report = [] {
        const char* range = std::getenv("VELGOR_BENCH_DELETE_RANGE");
        if (range == nullptr) {
            return velgor::ReportOf("1", "20000");
        }
        const std::string both(range);
        const std::size_t blank = both.find(' ');
        return velgor::ReportOf(both.substr(0, blank), both.substr(blank + 1));
    }();
    return report;
}

void DeleteAllAndUndo(benchmark::State& state) {
    std::unique_ptr<velgor::ReportBox> box = BoxWith(ReportOf20000(), state.range(0) != 0);
    double deleteMs = 0;
    double undoMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        box->selectAll();
        SendKey(*box, Qt::Key_Delete, QString());
        box->viewport()->repaint();
        deleteMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        clock.restart();
        SendKey(*box, Qt::Key_Z, QString(), Qt::ControlModifier);
        box->viewport()->repaint();
        undoMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime((deleteMs + undoMs) / 1e3);
    }
    state.counters["delete_ms"] = deleteMs;
    state.counters["undo_ms"] = undoMs;
    state.SetLabel(std::to_string(box->Document().Size() / 1000000) + " MB" +
                   (state.range(0) != 0 ? " on disk" : " in memory"));
}
BENCHMARK(DeleteAllAndUndo)
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BareDocumentErase(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        velgor::ReportDocument document;
        document.Append(ReportOf20000());
        state.ResumeTiming();
        document.Erase(0, document.Size());
    }
}
BENCHMARK(BareDocumentErase)->Unit(benchmark::kMillisecond)->Iterations(3);

enum class Page { kEnd, kHome, kMiddle };

void PageTo(velgor::ReportBox& box, Page page) {
    QScrollBar* bar = box.verticalScrollBar();
    switch (page) {
        case Page::kEnd:
            SendKey(box, Qt::Key_End, QString(), Qt::ControlModifier);
            break;
        case Page::kHome:
            SendKey(box, Qt::Key_Home, QString(), Qt::ControlModifier);
            break;
        case Page::kMiddle:
            bar->setSliderPosition(bar->maximum() / 2);  // as a drag of the thumb moves it
            break;
    }
    box.viewport()->repaint();
}

// Args: the place (0 end, 1 start, 2 middle), and 1 for blocks not read
// before. Between timings the view goes to a quarter of the report and 300
// blocks there are read, which drives every other block out of the cache;
// for cold blocks the page cache then drops the file's pages too.
void PageOnDisk(benchmark::State& state) {
    velgor::ReportBox& box = LargeReport(true);
    const auto page = static_cast<Page>(state.range(0));
    const bool cold = state.range(1) != 0;
    const velgor::ReportDocument& document = box.Document();
    box.setFocus();
    QScrollBar* bar = box.verticalScrollBar();
    for (auto _ : state) {
        bar->setSliderPosition(bar->maximum() / 4);
        box.viewport()->repaint();
        if (cold) {
            (void)document.Slice(document.Size() / 4, 300 * velgor::ReportDocument::kBlockBytes);
            (void)posix_fadvise(document.File()->Descriptor(), 0, 0, POSIX_FADV_DONTNEED);
        } else {
            PageTo(box, page);  // read once before the timing
        }
        QElapsedTimer clock;
        clock.start();
        PageTo(box, page);
        state.SetIterationTime(Seconds(clock));
    }
    state.SetLabel(cold ? "blocks not read before" : "blocks read before");
}
BENCHMARK(PageOnDisk)
    ->ArgsProduct({{0, 1, 2}, {1, 0}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

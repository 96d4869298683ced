// The report box under a run: the run over 1..2000 in the window against a
// bare QPlainTextEdit taking the same text in 64 KB chunks, and the longest
// stretch without an event pump for runs up to 1,000,000.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <algorithm>
#include <string>

#include "fonts.h"
#include "form1.h"
#include "plain_host.h"
#include "report_box.h"

namespace {

// The text the window receives.
QString ReportOf(const char* start, const char* last) {
    return QString::fromStdString(velgor::ReportOf(start, last));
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

// The same settings as the report box, so that only the way text arrives differs.
void BareEditTakesChunks(benchmark::State& state) {
    const QString text = ReportOf("1", "2000");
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
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BareEditTakesChunks)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void WindowRun1To2000(benchmark::State& state) {
    for (auto _ : state) {
        velgor::Form1 form;
        SetRange(form, "1", "2000");
        ShowAndSettle(form);
        QElapsedTimer clock;
        clock.start();
        form.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"))->click();
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(WindowRun1To2000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The longest time the window goes without pumping events, from the press of
// "Berechnen" to the end of the run, over ranges ending at 2000, 100,000 and
// 1,000,000.
void LongestPumpGap(benchmark::State& state) {
    static constexpr std::array<std::array<const char*, 2>, 3> kRanges = {
        {{"1", "2000"}, {"99990", "100000"}, {"999995", "1000000"}}};
    const auto& range = kRanges.at(static_cast<std::size_t>(state.range(0)));
    double longest = 0;
    long pumps = 0;
    for (auto _ : state) {
        velgor::Form1 form;
        SetRange(form, range[0], range[1]);
        ShowAndSettle(form);
        PumpProbe probe;
        probe.Start();
        form.findChild<QPushButton*>(QStringLiteral("cmdZerlegung"))->click();
        probe.Stop();
        longest = std::max(longest, probe.LongestMs());
        pumps = probe.Pumps();
    }
    state.SetLabel(std::string(range[0]) + ".." + range[1]);
    state.counters["longest_gap_ms"] = longest;
    state.counters["pumps"] = static_cast<double>(pumps);
}
BENCHMARK(LongestPumpGap)->DenseRange(0, 2)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

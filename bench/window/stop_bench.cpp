// How soon a run ends once the user asks it to, for single numbers and for a
// long range, with the request made at the middle event pump of one number:
//
//   ClickToEndOfRun     a mouse click on "unterbrechen", delivered at that
//                       pump, until the handler of "Berechnen" has returned;
//   CloseToEndOfWindow  close() on the window at that pump, until the event
//                       loop has ended (the window closes once the run is
//                       over, and the last window ends the loop) and the
//                       window is destroyed, as at the end of main;
//   CloseToProcessExit  the same close in a program of its own
//                       (window_driver, whose main does what velgor's does,
//                       the run started from a timer), from the byte it
//                       writes just before close() until the process has
//                       exited and been reaped.
//
// A click has to wait for the next pump before it is seen at all; the
// counter longest_gap_ms is the longest time between two pumps of the run
// up to the request, which bounds that wait.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "form1.h"
#include "host/plain_host.h"
#include "run/report_engine.h"

namespace {

struct Case {
    const char* label;
    const char* start;
    const char* last;
    int at;  // the number at one of whose pumps the user acts
    // Worker threads of the run; 0: as many as the window takes itself.
    unsigned workers = 0;
    // That pump, counted from the number's first; 0: its middle one.
    int pump = 0;
};

constexpr int kIterations = 10;

// Near 2147483647 a number's outer roots are listed on workers, ahead of
// the join, unless the run is held to one thread. At a = 1999 each outer
// root has some 5000 lines, so each worker is in the middle of listing one
// when the user acts.
const std::array<Case, 7> kCases = {{
    {"10", "10", "10", 10},
    {"1000", "1000", "1000", 1000},
    {"100000", "100000", "100000", 100000},
    {"1000000", "1000000", "1000000", 1000000},
    {"1..1000000 at 1000", "1", "1000000", 1000},
    {"2147483000..2147483647 at a = 1999, workers", "2147483000", "2147483647", 2147483000, 0,
     2001},
    {"2147483000..2147483647 at a = 1999, one thread", "2147483000", "2147483647", 2147483000, 1,
     2001},
}};

class PumpCounter final : public velgor::PlainHost {
  public:
    using PlainHost::PlainHost;
    void AppendToReport(std::string_view /*text*/) override {}
    void PumpEvents() override { ++pumps; }
    int pumps = 0;
};

int PumpsOf(const std::string& start, const std::string& last) {
    PumpCounter host(start, last);
    velgor::ReportEngine engine(host);
    engine.Run();
    return host.pumps;
}

// The case's pump of the number `at`, counted from the start of the run.
int ActingPump(const Case& c) {
    const int before = PumpsOf(c.start, std::to_string(c.at - 1));
    if (c.pump != 0) {
        return before + c.pump;
    }
    const int own = PumpsOf(std::to_string(c.at), std::to_string(c.at));
    return before + (own + 1) / 2;
}

// Calls a function at one event pump of a run, and notes the longest time
// between two pumps before it: a posted event answers and posts the next,
// and posted events are delivered only when events are pumped.
class PumpHook : public QObject {
  public:
    PumpHook(int at, std::function<void()> act) : at_(at), act_(std::move(act)) {}
    void Arm() {
        sincePump_.start();
        Post();
    }
    bool Acted() const { return pumps_ >= at_; }
    double LongestGapMs() const { return static_cast<double>(longestGapNs_) / 1e6; }

  protected:
    void customEvent(QEvent* /*event*/) override {
        longestGapNs_ = std::max(longestGapNs_, sincePump_.nsecsElapsed());
        sincePump_.restart();
        if (++pumps_ == at_) {
            act_();
            return;
        }
        Post();
    }

  private:
    void Post() { QCoreApplication::postEvent(this, new QEvent(QEvent::User)); }

    int at_;
    std::function<void()> act_;
    int pumps_ = 0;
    QElapsedTimer sincePump_;
    qint64 longestGapNs_ = 0;
};

std::unique_ptr<velgor::Form1> ShownForm(const Case& c) {
    auto form = std::make_unique<velgor::Form1>();
    form->findChild<QLineEdit*>(QStringLiteral("txtStart"))->setText(QString::fromLatin1(c.start));
    form->findChild<QLineEdit*>(QStringLiteral("txtEnde"))->setText(QString::fromLatin1(c.last));
    if (c.workers != 0) {
        form->SetRunOptions(velgor::RunOptions{c.workers});
    }
    form->show();
    QCoreApplication::processEvents();
    return form;
}

QPushButton* Button(velgor::Form1& form, const char* name) {
    return form.findChild<QPushButton*>(QString::fromLatin1(name));
}

void Label(benchmark::State& state, const Case& c, int at, double longestGapMs) {
    state.SetLabel(c.label);
    state.counters["pump"] = at;
    state.counters["longest_gap_ms"] = longestGapMs;
}

void ClickToEndOfRun(benchmark::State& state) {
    const Case& c = kCases.at(static_cast<std::size_t>(state.range(0)));
    const int at = ActingPump(c);
    double longestGap = 0;
    double slowestMs = 0;
    for (auto _ : state) {
        const auto form = ShownForm(c);
        QPushButton* stop = Button(*form, "cmdAnhalten");
        QElapsedTimer clock;
        PumpHook hook(at, [&] {
            clock.start();
            QTest::mouseClick(stop, Qt::LeftButton);
        });
        hook.Arm();
        QTest::mouseClick(Button(*form, "cmdZerlegung"), Qt::LeftButton);
        const qint64 ns = clock.nsecsElapsed();
        // The checkpoint that ended the run took the request back.
        if (!hook.Acted() || form->IsRunning() ||
            stop->property("Tag").toString() != QStringLiteral("0")) {
            state.SkipWithError("the click did not end the run");
            break;
        }
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        slowestMs = std::max(slowestMs, static_cast<double>(ns) / 1e6);
        longestGap = std::max(longestGap, hook.LongestGapMs());
    }
    Label(state, c, at, longestGap);
    state.counters["max_ms"] = slowestMs;
}
BENCHMARK(ClickToEndOfRun)
    ->DenseRange(0, static_cast<int>(kCases.size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations);

void CloseToEndOfWindow(benchmark::State& state) {
    const Case& c = kCases.at(static_cast<std::size_t>(state.range(0)));
    const int at = ActingPump(c);
    double longestGap = 0;
    double loopEndMs = 0;
    double destroyMs = 0;
    double slowestMs = 0;
    for (auto _ : state) {
        auto form = ShownForm(c);
        QElapsedTimer clock;
        bool closedAtOnce = true;
        PumpHook hook(at, [&] {
            clock.start();
            closedAtOnce = form->close();
        });
        QTimer press;
        press.setSingleShot(true);
        QObject::connect(&press, &QTimer::timeout, [&] {
            hook.Arm();
            QTest::mouseClick(Button(*form, "cmdZerlegung"), Qt::LeftButton);
        });
        press.start(0);
        QTimer hangGuard;
        hangGuard.setSingleShot(true);
        QObject::connect(&hangGuard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        hangGuard.start(60000);
        const int exitCode = QCoreApplication::exec();
        const qint64 loopEnd = clock.nsecsElapsed();
        const bool hidden = !form->isVisible();
        form.reset();
        const qint64 destroyed = clock.nsecsElapsed();
        if (exitCode != 0 || !hook.Acted() || closedAtOnce || !hidden) {
            state.SkipWithError("the close did not end the run and the window");
            break;
        }
        state.SetIterationTime(static_cast<double>(destroyed) / 1e9);
        slowestMs = std::max(slowestMs, static_cast<double>(destroyed) / 1e6);
        longestGap = std::max(longestGap, hook.LongestGapMs());
        loopEndMs = std::max(loopEndMs, static_cast<double>(loopEnd) / 1e6);
        destroyMs = std::max(destroyMs, static_cast<double>(destroyed - loopEnd) / 1e6);
    }
    Label(state, c, at, longestGap);
    state.counters["max_to_loop_end_ms"] = loopEndMs;
    state.counters["max_destroy_ms"] = destroyMs;
    state.counters["max_ms"] = slowestMs;
}
BENCHMARK(CloseToEndOfWindow)
    ->DenseRange(0, static_cast<int>(kCases.size()) - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations);

// Starts window_driver with standard output into a pipe; empty on failure.
std::optional<pid_t> SpawnDriver(const Case& c, int at, int& readEnd) {
    int ends[2];
    if (pipe(ends) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::string driver = VELGOR_WINDOW_DRIVER;
    std::string start = c.start;
    std::string last = c.last;
    std::string closeAt = "--close-at=" + std::to_string(at);
    std::array<char*, 5> argv = {driver.data(), closeAt.data(), start.data(), last.data(), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, driver.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    if (failed != 0) {
        close(ends[0]);
        return std::nullopt;
    }
    readEnd = ends[0];
    return pid;
}

void CloseToProcessExit(benchmark::State& state) {
    const Case& c = kCases.at(static_cast<std::size_t>(state.range(0)));
    const int at = ActingPump(c);
    double slowestMs = 0;
    for (auto _ : state) {
        int readEnd = -1;
        const std::optional<pid_t> pid = SpawnDriver(c, at, readEnd);
        if (!pid) {
            state.SkipWithError("window_driver did not start");
            break;
        }
        char signal = 0;
        ssize_t got = 0;
        do {
            got = read(readEnd, &signal, 1);
        } while (got < 0 && errno == EINTR);
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        const pid_t reaped = waitpid(*pid, &status, 0);
        const qint64 ns = clock.nsecsElapsed();
        close(readEnd);
        if (got != 1 || signal != 'c' || reaped != *pid || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("window_driver did not close and exit cleanly");
            break;
        }
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
        slowestMs = std::max(slowestMs, static_cast<double>(ns) / 1e6);
    }
    state.SetLabel(c.label);
    state.counters["pump"] = at;
    state.counters["max_ms"] = slowestMs;
}
// window_driver runs with the window's own workers: the last case, held to
// one thread, is left out.
BENCHMARK(CloseToProcessExit)
    ->DenseRange(0, static_cast<int>(kCases.size()) - 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kIterations);

}  // namespace

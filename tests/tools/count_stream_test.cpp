#include "count_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "output_file.h"

namespace velgor {
namespace {

using std::chrono::milliseconds;

// A clock that shows whatever the test has set.
struct SetClock {
    std::chrono::nanoseconds* time;
    std::chrono::nanoseconds now() const { return *time; }
};

// What a ProgressLine has written so far to its in-memory terminal.
class Terminal {
  public:
    Terminal() : file_(open_memstream(&buffer_, &size_)) {}
    ~Terminal() {
        std::fclose(file_);
        std::free(buffer_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    std::FILE* File() { return file_; }
    std::string Text() {
        std::fflush(file_);
        return {buffer_, size_};
    }

  private:
    char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

TEST(ProgressLine, QuietForASecondThenAFewTimesASecondThenWiped) {
    std::chrono::nanoseconds time{milliseconds(5000)};
    Terminal terminal;
    ProgressLine progress(terminal.File(), SetClock{&time});
    time += milliseconds(999);
    progress.Show(0.5);
    EXPECT_EQ(terminal.Text(), "");  // a run this short shows nothing
    time += milliseconds(1);
    progress.Show(0.25);
    const std::string first = "\rvelgor-report:  25.0 % gez\u00e4hlt";
    EXPECT_EQ(terminal.Text(), first);
    time += milliseconds(249);
    progress.Show(0.3);
    EXPECT_EQ(terminal.Text(), first);  // not yet again
    time += milliseconds(1);
    progress.Show(0.995);
    EXPECT_EQ(terminal.Text(), first + "\rvelgor-report:  99.5 % gez\u00e4hlt");
    progress.Close();
    EXPECT_EQ(terminal.Text(), first + "\rvelgor-report:  99.5 % gez\u00e4hlt\r\033[K");
}

TEST(ProgressLine, NothingWithoutATerminalOrAfterAShortRun) {
    std::chrono::nanoseconds time{0};
    Terminal terminal;
    {
        ProgressLine quick(terminal.File(), SetClock{&time});
        quick.Show(1.0);
        quick.Close();  // nothing shown, nothing to wipe
    }
    EXPECT_EQ(terminal.Text(), "");
    ProgressLine none(nullptr, SetClock{&time});
    time += milliseconds(5000);
    none.Show(0.5);  // no terminal to write to: must not touch one
    none.Close();
}

TEST(ProgressLine, WipedBeforeOutputToTheSameTerminal) {
    std::chrono::nanoseconds time{0};
    Terminal shared;
    Terminal own;
    ProgressLine sharing(shared.File(), SetClock{&time}, true);
    ProgressLine alone(own.File(), SetClock{&time}, false);
    time += milliseconds(2000);
    const std::string line = "\rvelgor-report:  50.0 % gez\u00e4hlt";
    for (ProgressLine<SetClock>* progress : {&sharing, &alone}) {
        progress->Show(0.5);
        progress->BeforeOutput();
        progress->Show(0.5);  // at once again, below the output
    }
    EXPECT_EQ(shared.Text(), line + "\r\033[K" + line);
    EXPECT_EQ(own.Text(), line);
}

TEST(CountStream, HandsTheHeaderOnAtOnceAndReportsAFailedWrite) {
    std::chrono::nanoseconds time{0};
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    OutputFile out(fds[1]);
    ProgressLine progress(nullptr, SetClock{&time});
    CountStream stream(out, SetClock{&time}, progress);
    stream.Write("n\theader\n");
    stream.Pump();
    char buffer[64] = {};
    ASSERT_EQ(::read(fds[0], buffer, sizeof buffer), 9);
    EXPECT_EQ(std::string(buffer, 9), "n\theader\n");
    // Within 50 ms of that the rows wait in the buffer.
    stream.Write("1\t1\t0\t0\t0\n");
    time += milliseconds(10);
    stream.Pump();
    EXPECT_TRUE(out.HasPending());
    EXPECT_FALSE(stream.Failed());
    // A reader gone: the next due pump fails, and the run can see it.
    ::close(fds[0]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    time += milliseconds(50);
    stream.Pump();
    ::sigaction(SIGPIPE, &before, nullptr);
    EXPECT_TRUE(stream.Failed());
    ::close(fds[1]);
}

}  // namespace
}  // namespace velgor

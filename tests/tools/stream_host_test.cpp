#include "stream_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "exhaustive_report.h"
#include "flush_schedule.h"
#include "output_file.h"
#include "run/report_engine.h"

namespace velgor {
namespace {

using std::chrono::milliseconds;

// A clock that shows whatever the test has set, and that moves on by `step`
// each time it is read.
struct DrivenClock {
    std::chrono::nanoseconds* time;
    std::chrono::nanoseconds step{0};
    std::chrono::nanoseconds now() const {
        const std::chrono::nanoseconds shown = *time;
        *time += step;
        return shown;
    }
};

TEST(FlushSchedule, DueAtTheFirstAskingThenOncePerInterval) {
    struct Step {
        int atMs;
        bool due;
    };
    // Time can stand still between askings, and the interval counts from the
    // last time that was due, not from the time it fell due.
    const std::vector<Step> steps = {
        {1000, true},  {1000, false}, {1010, false}, {1049, false}, {1050, true},
        {1099, false}, {1130, true},  {1179, false}, {1180, true},  {5000, true},
    };
    std::chrono::nanoseconds time{};
    FlushSchedule schedule(DrivenClock{&time}, milliseconds(50));
    for (const Step& step : steps) {
        time = milliseconds(step.atMs);
        EXPECT_EQ(schedule.Due(), step.due) << "at " << step.atMs << " ms";
    }
}

TEST(FlushSchedule, FirstAskingIsDueWhateverTheClockShows) {
    using std::chrono::nanoseconds;
    for (const nanoseconds start :
         {nanoseconds(0), nanoseconds(milliseconds(1)), nanoseconds(-5)}) {
        std::chrono::nanoseconds time = start;
        FlushSchedule schedule(DrivenClock{&time}, milliseconds(50));
        EXPECT_TRUE(schedule.Due()) << start.count();
        EXPECT_FALSE(schedule.Due()) << start.count();
    }
}

// Both ends of a pipe, the reading one non-blocking, so that a test can see
// what has been written so far without waiting for more.
class Pipe {
  public:
    Pipe() {
        EXPECT_EQ(::pipe2(fds_, O_CLOEXEC), 0);
        ::fcntl(fds_[0], F_SETFL, O_NONBLOCK);
        // Room for every report written here, so that no write blocks.
        ::fcntl(fds_[1], F_SETPIPE_SZ, 1 << 20);
    }
    ~Pipe() {
        CloseReader();
        ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int WriteEnd() const { return fds_[1]; }
    void CloseReader() {
        if (fds_[0] >= 0) {
            ::close(fds_[0]);
            fds_[0] = -1;
        }
    }

    // Everything written and not yet read.
    std::string Drain() {
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

  private:
    int fds_[2] = {-1, -1};
};

TEST(OutputFile, HoldsBackUntilFlushedOrFull) {
    Pipe pipe;
    OutputFile out(pipe.WriteEnd());
    out.Write("abc");
    out.Write("def");
    EXPECT_TRUE(out.HasPending());
    EXPECT_EQ(pipe.Drain(), "");
    EXPECT_TRUE(out.Flush());
    EXPECT_FALSE(out.HasPending());
    EXPECT_EQ(pipe.Drain(), "abcdef");

    // A piece that does not fit pushes out what was there before it; a piece
    // of the buffer's size or more goes straight through.
    const std::string almostFull(OutputFile::kCapacity - 1, 'x');
    out.Write(almostFull);
    EXPECT_EQ(pipe.Drain(), "");
    out.Write("yz");
    EXPECT_EQ(pipe.Drain(), almostFull);
    const std::string large(OutputFile::kCapacity, 'L');
    out.Write(large);
    EXPECT_EQ(pipe.Drain(), "yz" + large);
    EXPECT_FALSE(out.HasPending());
    EXPECT_EQ(out.Error(), 0);
}

TEST(OutputFile, WritesPiecesInOrderAfterWhatIsBuffered) {
    // More pieces than one writev(2) takes (IOV_MAX, 1024 on Linux), empty
    // ones among them, and some larger than the buffer.
    std::vector<std::string> texts;
    texts.reserve(2501);
    for (int k = 0; k < 2500; ++k) {
        texts.push_back(k % 7 == 0 ? std::string() : std::to_string(k) + ",");
    }
    texts.emplace_back(OutputFile::kCapacity + 3, 'L');
    texts.emplace_back("end");
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    std::string expected = "buffered;";
    for (const std::string& text : texts) {
        expected += text;
    }
    Pipe pipe;
    OutputFile out(pipe.WriteEnd());
    out.Write("buffered;");
    out.WritePieces(pieces);
    EXPECT_FALSE(out.HasPending());
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(pipe.Drain(), expected);

    // After a failure nothing more goes out.
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    OutputFile failing(full);
    failing.WritePieces(pieces);
    EXPECT_EQ(failing.Error(), ENOSPC);
    failing.WritePieces(pieces);
    EXPECT_EQ(failing.Error(), ENOSPC);
    ::close(full);
}

// What a file holds from its start.
std::string ReadBack(int fd) {
    std::string text;
    char buffer[65536];
    ssize_t got = 0;
    for (off_t at = 0; (got = ::pread(fd, buffer, sizeof buffer, at)) > 0; at += got) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// Pieces that end just before, at and past a write's room of `most` bytes,
// one that takes several writes, and small ones between them; each piece
// has a letter of its own so that a piece out of place shows.
std::vector<std::string> PiecesAroundTheRoom(std::size_t most) {
    std::vector<std::string> texts;
    char letter = 'a';
    for (const std::size_t size : {most - 1, std::size_t{1}, most, std::size_t{7}, 3 * most + 5,
                                   std::size_t{0}, most + 1, std::size_t{2}}) {
        texts.emplace_back(size, letter++);
    }
    return texts;
}

// Writes "head;" and then the pieces; what should arrive.
std::string WriteHeadAndPieces(OutputFile& out, const std::vector<std::string>& texts) {
    const std::vector<std::string_view> pieces(texts.begin(), texts.end());
    out.Write("head;");
    out.WritePieces(pieces);
    EXPECT_TRUE(out.Flush());
    std::string expected = "head;";
    for (const std::string& text : texts) {
        expected += text;
    }
    return expected;
}

TEST(OutputFile, CutsWritesIntoAFileToWhatItTakesBest) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputFile out(::fileno(file));
    const std::size_t most = out.MostPerCall();
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    EXPECT_LT(most, OutputFile(null).MostPerCall());
    ::close(null);
    EXPECT_EQ(out.Kind(), Destination::Copies);
    const std::string expected = WriteHeadAndPieces(out, PiecesAroundTheRoom(most));
    EXPECT_EQ(ReadBack(::fileno(file)), expected);
    std::fclose(file);
}

// Into a pipe the pieces go through a buffer of the writer's own.
TEST(OutputFile, CopiesPiecesIntoAPipeThroughAStageWhole) {
    Pipe pipe;
    OutputFile out(pipe.WriteEnd());
    EXPECT_EQ(out.MostPerCall(), OutputFile::kPipeStage);
    const std::string expected =
        WriteHeadAndPieces(out, PiecesAroundTheRoom(OutputFile::kPipeStage));
    EXPECT_EQ(pipe.Drain(), expected);
    EXPECT_EQ(out.Error(), 0);
}

TEST(OutputFile, KnowsDevNullTakesBytesForFreeAndAPipeIsReadAgain) {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(null, 0);
    EXPECT_EQ(OutputFile(null).Kind(), Destination::Free);
    ::close(null);
    const int zero = ::open("/dev/zero", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(zero, 0);
    EXPECT_EQ(OutputFile(zero).Kind(), Destination::Copies);  // another device
    ::close(zero);
    Pipe pipe;
    EXPECT_EQ(OutputFile(pipe.WriteEnd()).Kind(), Destination::Pipe);
}

TEST(OutputFile, KeepsTheCauseOfTheFirstFailedWrite) {
    struct Case {
        const char* what;
        int fd;
        int error;
    };
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    for (const Case& c : {Case{"full device", full, ENOSPC}, Case{"read-only", readOnly, EBADF},
                          Case{"no such descriptor", 9999, EBADF}}) {
        OutputFile out(c.fd);
        out.Write("first");
        EXPECT_FALSE(out.Failed()) << c.what;
        EXPECT_FALSE(out.Flush()) << c.what;
        EXPECT_TRUE(out.Failed()) << c.what;
        EXPECT_EQ(out.Error(), c.error) << c.what;
        // Dropped from now on, and the first cause stays.
        out.Write("more");
        EXPECT_FALSE(out.HasPending()) << c.what;
        EXPECT_FALSE(out.Flush()) << c.what;
        EXPECT_EQ(out.Error(), c.error) << c.what;
    }
    ::close(full);
    ::close(readOnly);
}

TEST(OutputFile, ClosedPipeWithSigpipeIgnored) {
    // As in a shell that ignores SIGPIPE, the write fails with EPIPE.
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    Pipe pipe;
    pipe.CloseReader();
    OutputFile out(pipe.WriteEnd());
    out.Write("x");
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.Error(), EPIPE);
    ::sigaction(SIGPIPE, &before, nullptr);
}

// Writes `text` into a pipe made non-blocking by a parent that reads only
// once the pipe takes nothing more, so that the writer's next write meets
// EAGAIN; returns what arrived, and whether and how the writing ended.
struct NonBlockingResult {
    std::string arrived;
    bool flushed = false;
    int error = -1;
};
NonBlockingResult WriteIntoNonBlockingPipe(
    const std::string& text, const std::function<void(OutputFile&, const std::string&)>& write) {
    NonBlockingResult result;
    int fds[2] = {-1, -1};
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    ::fcntl(fds[0], F_SETFL, 0);      // the reader blocks
    const int probe = ::dup(fds[1]);  // the writer closes its own end when done
    std::atomic<bool> writerDone{false};
    std::thread writer([&] {
        OutputFile out(fds[1]);
        write(out, text);
        result.flushed = out.Flush();
        result.error = out.Error();
        ::close(fds[1]);
        writerDone = true;
    });
    pollfd writable{probe, POLLOUT, 0};
    while (!writerDone && ::poll(&writable, 1, 0) >= 0 && (writable.revents & POLLOUT) != 0) {
        std::this_thread::yield();
    }
    ::close(probe);
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
        result.arrived.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    }
    writer.join();
    ::close(fds[0]);
    return result;
}

// However the text is handed over, all of it arrives: the test reads the
// pipe itself, so nothing depends on how fast either side is.
TEST(OutputFile, WaitsForANonBlockingPipeToTakeMore) {
    std::string text;
    for (int line = 0; text.size() < std::size_t{1} << 20; ++line) {
        text += std::to_string(line) + "\r\n";
    }
    struct Way {
        const char* what;
        std::string before;  // what the way writes ahead of the text
        std::function<void(OutputFile&, const std::string&)> write;
    };
    const Way ways[] = {
        {"buffered", "", [](OutputFile& out, const std::string& t) { out.Write(t); }},
        {"pieces", "head",
         [](OutputFile& out, const std::string& t) {
             const std::string_view all = t;
             const std::string_view pieces[] = {all.substr(0, 10), all.substr(10, 300000),
                                                all.substr(300010)};
             out.Write("head");  // buffered first, then the pieces
             out.WritePieces(pieces);
         }},
        {"on a writing thread", "",
         [](OutputFile& out, const std::string& t) {
             out.WriteOnAThreadOfItsOwn();
             out.Write(t);
         }},
    };
    for (const Way& way : ways) {
        const NonBlockingResult result = WriteIntoNonBlockingPipe(text, way.write);
        const std::string expected = way.before + text;
        EXPECT_TRUE(result.flushed) << way.what;
        EXPECT_EQ(result.error, 0) << way.what;
        EXPECT_EQ(result.arrived.size(), expected.size()) << way.what;
        EXPECT_TRUE(result.arrived == expected) << way.what;
    }
}

// Each piece a letter of its own, so that one out of place shows.
std::string Letters(std::size_t size, char& letter) {
    std::string text(size, letter);
    letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    return text;
}

// Pieces that end just before, at and past a writing thread's buffer,
// one of several buffers (more than there are), hand-offs of partly
// filled buffers, and pieces written on the calling thread between them.
// Writes them after "head;", buffered before the thread starts; what
// should arrive.
std::string WriteOnAThreadAroundItsBuffers(OutputFile& out) {
    enum class Way { Write, HandOn, Pieces };
    struct Step {
        Way way;
        std::size_t size;
    };
    constexpr std::size_t kRoom = BufferWriter::kBufferSize;
    const std::vector<Step> steps = {
        {Way::Write, kRoom - 1},  {Way::Write, 1},         {Way::Write, 5},
        {Way::HandOn, 0},         {Way::HandOn, 0},        {Way::Write, kRoom},
        {Way::Pieces, 3},         {Way::Write, 7},         {Way::Write, 9 * kRoom + 11},
        {Way::Pieces, kRoom + 1}, {Way::Write, kRoom + 1}, {Way::HandOn, 0},
        {Way::Write, 2},
    };
    out.Write("head;");
    out.WriteOnAThreadOfItsOwn();
    std::string expected = "head;";
    char letter = 'a';
    for (const Step& step : steps) {
        const std::string text = Letters(step.size, letter);
        expected += text;
        if (step.way == Way::Write) {
            out.Write(text);
        } else if (step.way == Way::HandOn) {
            out.HandOn();
            EXPECT_FALSE(out.HasPending());
        } else {
            const std::string_view pieces[] = {text, "|"};
            out.WritePieces(pieces);
            expected += "|";
        }
    }
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(out.Error(), 0);
    return expected;
}

TEST(OutputFile, OnAWritingThreadKeepsTheOrderOfWhatIsHandedOver) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    OutputFile out(::fileno(file));
    const std::string expected = WriteOnAThreadAroundItsBuffers(out);
    const std::string written = ReadBack(::fileno(file));
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
    std::fclose(file);
}

// Into a pipe the writing thread's buffers go through a stage of its own.
TEST(OutputFile, OnAWritingThreadKeepsTheOrderIntoAPipe) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    std::string written;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
            written.append(buffer, static_cast<std::size_t>(got));
        }
    });
    std::string expected;
    {
        OutputFile out(fds[1]);
        expected = WriteOnAThreadAroundItsBuffers(out);
    }
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
}

TEST(OutputFile, OnAWritingThreadAFailedWriteReachesTheCaller) {
    struct Case {
        const char* what;
        int fd;
        int error;
    };
    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGPIPE, &ignore, &before), 0);
    Pipe gone;
    gone.CloseReader();
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const int readOnly = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(readOnly, 0);
    // More than all the buffers hold: a writer that kept the failed ones
    // would leave the caller waiting for a free one for ever.
    const std::string more(BufferWriter::kBuffers * BufferWriter::kBufferSize + 1, 'm');
    for (const Case& c : {Case{"full device", full, ENOSPC}, Case{"read-only", readOnly, EBADF},
                          Case{"reader gone", gone.WriteEnd(), EPIPE}}) {
        OutputFile out(c.fd);
        out.WriteOnAThreadOfItsOwn();
        out.Write("first");
        out.HandOn();
        EXPECT_FALSE(out.HasPending()) << c.what;
        for (int k = 0; k < 3; ++k) {
            out.Write(more);
        }
        EXPECT_FALSE(out.Flush()) << c.what;
        EXPECT_TRUE(out.Failed()) << c.what;
        EXPECT_EQ(out.Error(), c.error) << c.what;
        // Dropped from now on, and the first cause stays.
        out.Write("more");
        EXPECT_FALSE(out.HasPending()) << c.what;
        const std::string_view pieces[] = {"x"};
        out.WritePieces(pieces);
        EXPECT_FALSE(out.Flush()) << c.what;
        EXPECT_EQ(out.Error(), c.error) << c.what;
    }
    ::close(full);
    ::close(readOnly);
    ::sigaction(SIGPIPE, &before, nullptr);
}

// The report of 100..105 up to the end of its first "Summe von" line: what
// a run has appended by its first pump with anything to hand on.
std::string FirstHeaderOf100To105() {
    const std::string report = reference::ExhaustiveReport(100, 105);
    const std::string sumOf = "        = Summe von\r\n";
    return report.substr(0, report.find(sumOf) + sumOf.size());
}

TEST(StreamHost, HandsOnTheFirstHeaderAtOnceThenWaitsForTheInterval) {
    Pipe pipe;
    OutputFile out(pipe.WriteEnd());
    std::chrono::nanoseconds time{};  // never moves
    StreamHost host("100", "105", out, DrivenClock{&time});
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Completed);
    EXPECT_EQ(pipe.Drain(), FirstHeaderOf100To105());
    EXPECT_TRUE(out.Flush());
    EXPECT_EQ(FirstHeaderOf100To105() + pipe.Drain(), reference::ExhaustiveReport(100, 105));
}

TEST(StreamHost, HandsOnAtEveryPumpOnceTheIntervalHasPassed) {
    struct Case {
        bool lineFeedOnly;
        std::string expected;
    };
    std::string lf = reference::ExhaustiveReport(100, 105);
    std::erase(lf, '\r');
    for (const Case& c : {Case{false, reference::ExhaustiveReport(100, 105)}, Case{true, lf}}) {
        Pipe pipe;
        OutputFile out(pipe.WriteEnd());
        std::chrono::nanoseconds time{};
        StreamHost host("100", "105", out, DrivenClock{&time, milliseconds(50)});
        ReportEngine engine(host, {.lineFeedOnly = c.lineFeedOnly});
        EXPECT_EQ(engine.Run(), RunOutcome::Completed);
        // Out is everything up to the last pump, which comes after the head
        // of 105; what the run appended after it, its closing line break at
        // least, waits for the final flush.
        const std::string before = pipe.Drain();
        const std::size_t headOf105 = c.expected.find("Summe von", c.expected.find(" 105 ="));
        EXPECT_GT(before.size(), headOf105) << c.lineFeedOnly;
        EXPECT_LT(before.size(), c.expected.size()) << c.lineFeedOnly;
        EXPECT_TRUE(out.Flush());
        EXPECT_EQ(before + pipe.Drain(), c.expected) << c.lineFeedOnly;
    }
}

TEST(StreamHost, FailedWriteEndsTheRunAtItsNextCheckpoint) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    OutputFile out(full);
    std::chrono::nanoseconds time{};
    // A range no run gets through: it must end at the first failed write.
    StreamHost host("0", "2147483647", out, DrivenClock{&time});
    ReportEngine engine(host);
    EXPECT_EQ(host.InterruptionRequest(), "0");
    EXPECT_EQ(engine.Run(), RunOutcome::Interrupted);
    EXPECT_EQ(out.Error(), ENOSPC);
    EXPECT_EQ(host.InterruptionRequest(), "1");
    ::close(full);
}

// What the run writes through the writing thread, many buffers of it,
// is what it writes on its own thread.
TEST(StreamHost, WritingThreadWritesTheSameReport) {
    struct Case {
        const char* start;
        const char* last;
        bool lineFeedOnly;
    };
    for (const Case& c : {Case{"1", "1000", false}, Case{"1", "1000", true},
                          Case{"100", "105", false}, Case{"20000000", "20000000", false}}) {
        std::string reports[2];
        for (const bool onAThread : {false, true}) {
            std::FILE* file = std::tmpfile();
            ASSERT_NE(file, nullptr);
            OutputFile out(::fileno(file));
            if (onAThread) {
                out.WriteOnAThreadOfItsOwn();
            }
            std::chrono::nanoseconds time{};
            StreamHost host(c.start, c.last, out, DrivenClock{&time, milliseconds(7)});
            ReportEngine engine(host, {.workers = 3, .lineFeedOnly = c.lineFeedOnly});
            EXPECT_EQ(engine.Run(), RunOutcome::Completed) << c.start << " " << c.last;
            EXPECT_TRUE(out.Flush());
            reports[onAThread ? 1 : 0] = ReadBack(::fileno(file));
            std::fclose(file);
        }
        EXPECT_GT(reports[0].size(), 0u);
        EXPECT_TRUE(reports[0] == reports[1]) << c.start << " " << c.last << " " << c.lineFeedOnly;
    }
}

TEST(StreamHost, WritingThreadsFailedWriteEndsTheRun) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    OutputFile out(full);
    out.WriteOnAThreadOfItsOwn();
    std::chrono::nanoseconds time{};
    // Small numbers, listed on this thread: the run must see the writer's
    // failure at a checkpoint, some buffers later at most.
    StreamHost host("0", "2147483647", out, DrivenClock{&time, milliseconds(1)});
    ReportEngine engine(host);
    EXPECT_EQ(engine.Run(), RunOutcome::Interrupted);
    EXPECT_FALSE(out.Flush());
    EXPECT_EQ(out.Error(), ENOSPC);
    EXPECT_EQ(host.InterruptionRequest(), "1");
    ::close(full);
}

}  // namespace
}  // namespace velgor

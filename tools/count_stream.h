#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "counts/count_run.h"
#include "flush_schedule.h"
#include "output_file.h"

namespace velgor {

// A progress line on standard error for runs that take a while: nothing
// during the first second, then the share done, at most a few times a
// second, and the line wiped at the end. Only for a terminal, which the
// caller decides; when the table goes to the same terminal, the line is
// wiped before each piece of it, so that the rows start at the left and
// the line comes back below them. The clock is a parameter so that tests
// can drive it.
template <typename Clock>
class ProgressLine {
  public:
    static constexpr std::chrono::milliseconds kQuiet{1000};
    static constexpr std::chrono::milliseconds kEvery{250};

    ProgressLine(std::FILE* terminal, Clock clock, bool sharedWithOutput = false)
        : terminal_(terminal),
          clock_(std::move(clock)),
          start_(clock_.now()),
          sharedWithOutput_(sharedWithOutput) {}

    void Show(double done) {
        const auto now = clock_.now();
        if (terminal_ == nullptr || now - start_ < kQuiet || (shown_ && now - last_ < kEvery)) {
            return;
        }
        shown_ = true;
        last_ = now;
        std::fprintf(terminal_, "\rvelgor-report: %5.1f %% gez\u00e4hlt", 100 * done);
        std::fflush(terminal_);
    }

    // Called before output goes out.
    void BeforeOutput() {
        if (sharedWithOutput_) {
            Close();
        }
    }

    // Wipes the line, if one was shown.
    void Close() {
        if (shown_) {
            std::fputs("\r\033[K", terminal_);
            std::fflush(terminal_);
            shown_ = false;
        }
    }

  private:
    std::FILE* terminal_;
    Clock clock_;
    std::chrono::nanoseconds start_;
    std::chrono::nanoseconds last_{};
    bool sharedWithOutput_;
    bool shown_ = false;
};

// The command's sink for the counts: buffered, handed on by the report's
// flush schedule (the header at once, then at most every 50 ms), so that a
// failed write shows at the next batch.
template <typename Clock>
class CountStream final : public CountSink {
  public:
    CountStream(OutputFile& out, Clock clock, ProgressLine<Clock>& progress)
        : out_(out), schedule_(std::move(clock), kFlushInterval), progress_(progress) {}

    void Write(std::string_view text) override { out_.Write(text); }
    void Pump() override {
        if (out_.HasPending() && schedule_.Due()) {
            progress_.BeforeOutput();
            out_.Flush();
        }
    }
    bool Failed() const override { return out_.Failed(); }
    void Progress(double done) override { progress_.Show(done); }

  private:
    OutputFile& out_;
    FlushSchedule<Clock> schedule_;
    ProgressLine<Clock>& progress_;
};

}  // namespace velgor

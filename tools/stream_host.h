#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "flush_schedule.h"
#include "host/plain_host.h"
#include "output_file.h"

namespace velgor {

// The report command's host: streams the report into an OutputFile as it
// grows, hands it on by the flush schedule, and stops
// the run at its next checkpoint once a write has failed, that being the
// one way a host can end a run.
template <typename Clock>
class StreamHost final : public PlainHost {
  public:
    static constexpr std::size_t kLargePiece = 4096;

    StreamHost(std::string start, std::string last, OutputFile& out, Clock clock)
        : PlainHost(std::move(start), std::move(last)),
          out_(out),
          schedule_(std::move(clock), kFlushInterval) {}

    void AppendToReport(std::string_view text) override {
        out_.Write(text);
        // Also for a full chunk, not only at the pumps: a slow number's pumps
        // can be a second apart while its lines arrive in chunks all the
        // while. The smaller pieces come just before a pump, which asks.
        if (text.size() >= kLargePiece) {
            FlushIfDue();
        }
    }

    // The workers' texts: written out from where they stand.
    void AppendPiecesToReport(std::span<const std::string_view> pieces) override {
        out_.WritePieces(pieces);
    }

    void PumpEvents() override { FlushIfDue(); }

    std::string InterruptionRequest() const override { return out_.Failed() ? "1" : "0"; }
    std::optional<bool> InterruptionFlag() const override { return out_.Failed(); }

  private:
    void FlushIfDue() {
        if (out_.HasPending() && schedule_.Due()) {
            out_.HandOn();
        }
    }

    OutputFile& out_;
    FlushSchedule<Clock> schedule_;
};

}  // namespace velgor

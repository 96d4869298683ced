#pragma once

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "flush_schedule.h"
#include "output_file.h"
#include "plain_host.h"

namespace velgor {

// The report command's host: streams the report into an OutputFile as it
// grows, hands it on by the flush schedule, and stops
// the run at its next checkpoint once a write has failed, that being the
// one way a host can end a run.
template <typename Clock>
class StreamHost final : public PlainHost {
  public:
    static constexpr std::chrono::milliseconds kFlushInterval{50};
    static constexpr std::size_t kLargePiece = 4096;

    StreamHost(std::string start, std::string last, bool lineFeedOnly, OutputFile& out, Clock clock)
        : PlainHost(std::move(start), std::move(last)),
          lineFeedOnly_(lineFeedOnly),
          out_(out),
          schedule_(std::move(clock), kFlushInterval) {}

    void AppendToReport(std::string_view text) override {
        Write(text);
        // Also for a full chunk, not only at the pumps: a slow number's pumps
        // can be a second apart while its lines arrive in chunks all the
        // while. The smaller pieces come just before a pump, which asks.
        if (text.size() >= kLargePiece) {
            FlushIfDue();
        }
    }

    // The workers' texts: written out from where they stand.
    void AppendPiecesToReport(std::span<const std::string_view> pieces) override {
        if (!lineFeedOnly_) {
            out_.WritePieces(pieces);
            return;
        }
        // Converted into one text that is written from where it stands.
        const std::string_view converted[] = {WithoutCarriageReturns(pieces)};
        out_.WritePieces(converted);
    }

    void PumpEvents() override { FlushIfDue(); }

    std::string InterruptionRequest() const override { return out_.Failed() ? "1" : "0"; }

  private:
    void Write(std::string_view text) {
        if (!lineFeedOnly_) {
            out_.Write(text);
            return;
        }
        const std::string_view pieces[] = {text};
        out_.Write(WithoutCarriageReturns(pieces));
    }

    // Carriage returns stand only in line breaks, so dropping them all turns
    // CR LF into LF. Every byte is stored and only the kept ones move the
    // end on: no branch per byte.
    std::string_view WithoutCarriageReturns(std::span<const std::string_view> pieces) {
        std::size_t total = 0;
        for (const std::string_view piece : pieces) {
            total += piece.size();
        }
        converted_.resize(total);
        std::size_t kept = 0;
        for (const std::string_view piece : pieces) {
            for (const char ch : piece) {
                converted_[kept] = ch;
                kept += ch != '\r' ? 1 : 0;
            }
        }
        return {converted_.data(), kept};
    }

    void FlushIfDue() {
        if (out_.HasPending() && schedule_.Due()) {
            out_.Flush();
        }
    }

    bool lineFeedOnly_;
    OutputFile& out_;
    FlushSchedule<Clock> schedule_;
    std::vector<char> converted_;
};

}  // namespace velgor

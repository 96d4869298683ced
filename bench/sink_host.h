#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "report_host.h"

namespace velgor::bench {

// A report that only takes the bytes: each append is copied into a 1 MB
// ring, the way any real report costs at least one copy per byte.
class SinkHost final : public ReportHost {
  public:
    SinkHost(std::string start, std::string last)
        : start_(std::move(start)), last_(std::move(last)), ring_(kRing + kMaxPiece) {}

    std::string StartText() const override { return start_; }
    std::string EndText() const override { return last_; }
    void AppendToReport(std::string_view text) override {
        while (!text.empty()) {
            const std::size_t piece = std::min(text.size(), kMaxPiece);
            if (at_ + piece > kRing) {
                at_ = 0;
            }
            std::memcpy(ring_.data() + at_, text.data(), piece);
            at_ += piece;
            bytes_ += piece;
            text.remove_prefix(piece);
        }
    }
    void SetIndicatorText(std::string_view /*text*/) override {}
    void SetIndicatorVisible(bool /*visible*/) override {}
    std::string InterruptionRequest() const override { return "0"; }
    void SetInterruptionRequest(std::string_view /*digit*/) override {}
    void PumpEvents() override {}

    std::size_t Bytes() const { return bytes_; }

  private:
    static constexpr std::size_t kRing = 1 << 20;
    static constexpr std::size_t kMaxPiece = 1 << 16;
    std::string start_;
    std::string last_;
    std::vector<char> ring_;
    std::size_t at_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace velgor::bench

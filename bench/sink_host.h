#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/plain_host.h"

namespace velgor::bench {

// A report that only takes the bytes: each append is copied into a 1 MB
// ring, the way any real report costs at least one copy per byte.
class SinkHost : public PlainHost {
  public:
    SinkHost(std::string start, std::string last)
        : PlainHost(std::move(start), std::move(last)), ring_(kRing + kMaxPiece) {}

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

    std::size_t Bytes() const { return bytes_; }

  private:
    static constexpr std::size_t kRing = 1 << 20;
    static constexpr std::size_t kMaxPiece = 1 << 16;
    std::vector<char> ring_;
    std::size_t at_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace velgor::bench

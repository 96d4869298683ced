#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "host/report_host.h"
#include "text/report_texts.h"

namespace velgor {

// Collects the pieces a run appends and hands them to the host in chunks, so
// that the report is not rewritten once per piece. Pieces are whole, so a
// chunk never ends inside a line break.
class ReportBuffer {
  public:
    static constexpr std::size_t kChunk = std::size_t{16} * 1024;
    // Room that Reserve() guarantees: more than the longest listing line.
    static constexpr std::size_t kSlack = 512;

    explicit ReportBuffer(ReportHost& host, std::string_view lineBreak = texts::kLineBreak)
        : host_(host), lineBreak_(lineBreak), bytes_(kChunk + kSlack) {}

    // What ends each line of this report.
    std::string_view LineBreak() const { return lineBreak_; }

    // Makes room for `size` more bytes, handing on a full chunk first.
    void Reserve(std::size_t size) {
        if (used_ + size > bytes_.size()) {
            Flush();
            if (size > bytes_.size()) {
                bytes_.resize(size);
            }
        }
    }

    void Put(std::string_view piece) {
        Reserve(piece.size());
        std::memcpy(bytes_.data() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }

    // Unchecked writes for the hot path, after Reserve().
    char* Cursor() { return bytes_.data() + used_; }
    void Advance(std::size_t size) { used_ += size; }

    // Bytes collected and not yet handed on.
    std::size_t Pending() const { return used_; }

    // Hands everything collected so far to the host.
    void Flush() {
        if (used_ > 0) {
            host_.AppendToReport(std::string_view(bytes_.data(), used_));
            used_ = 0;
        }
    }

    // Hands on what has grown past a chunk; called between lines.
    void FlushIfFull() {
        if (used_ >= kChunk) {
            Flush();
        }
    }

  private:
    ReportHost& host_;
    std::string_view lineBreak_;
    std::vector<char> bytes_;
    std::size_t used_ = 0;
};

}  // namespace velgor

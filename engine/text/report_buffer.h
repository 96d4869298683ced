#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <utility>

#include "host/report_host.h"
#include "text/report_texts.h"

namespace velgor {

// Collects the pieces a run appends and hands them to the host in chunks, so
// that the report is not rewritten once per piece. Pieces are whole, so a
// chunk never ends inside a line break. Without a host it keeps everything
// written, growing as needed: the text of a unit listed ahead of the run.
class ReportBuffer {
  public:
    static constexpr std::size_t kChunk = std::size_t{16} * 1024;
    // Room that Reserve() guarantees: more than the longest listing line.
    static constexpr std::size_t kSlack = 512;

    explicit ReportBuffer(ReportHost& host, std::string_view lineBreak = texts::kLineBreak)
        : host_(&host), handOnAt_(kChunk), lineBreak_(lineBreak) {}

    // A buffer that hands nothing on.
    explicit ReportBuffer(std::string_view lineBreak = texts::kLineBreak)
        : handOnAt_(std::numeric_limits<std::size_t>::max()), lineBreak_(lineBreak) {}

    // What ends each line of this report.
    std::string_view LineBreak() const { return lineBreak_; }

    // Makes room for `size` more bytes, handing on a full chunk first.
    void Reserve(std::size_t size) {
        if (used_ + size > room_) {
            MakeRoom(size);
        }
    }

    void Put(std::string_view piece) {
        Reserve(piece.size());
        std::memcpy(bytes_.get() + used_, piece.data(), piece.size());
        used_ += piece.size();
    }

    // Unchecked writes for the hot path, after Reserve().
    char* Cursor() { return bytes_.get() + used_; }
    void Advance(std::size_t size) { used_ += size; }

    // Bytes collected and not yet handed on.
    std::size_t Pending() const { return used_; }

    // Hands everything collected so far to the host.
    void Flush() {
        if (used_ > 0 && host_ != nullptr) {
            host_->AppendToReport(Text());
            used_ = 0;
        }
    }

    // Hands on what has grown past a chunk; called between lines.
    void FlushIfFull() {
        if (used_ >= handOnAt_) {
            Flush();
        }
    }

    // What is collected, for a buffer without a host.
    std::string_view Text() const { return {bytes_.get(), used_}; }

    // Drops what is collected, keeping the room.
    void Clear() { used_ = 0; }

    // Trades what is collected, and the room, with another buffer: a text
    // changes hands without being copied.
    void SwapText(ReportBuffer& other) noexcept {
        bytes_.swap(other.bytes_);
        std::swap(room_, other.room_);
        std::swap(used_, other.used_);
    }

  private:
    void MakeRoom(std::size_t size) {
        Flush();
        if (used_ + size > room_) {
            Grow(std::max(used_ + size, host_ != nullptr ? size : 2 * room_));
        }
    }

    // Fresh room is left untouched: only what is written takes memory.
    void Grow(std::size_t room) {
        auto bytes = std::make_unique_for_overwrite<char[]>(room);
        std::memcpy(bytes.get(), bytes_.get(), used_);
        bytes_ = std::move(bytes);
        room_ = room;
    }

    ReportHost* host_ = nullptr;
    std::size_t handOnAt_;
    std::string_view lineBreak_;
    std::size_t room_ = kChunk + kSlack;
    std::unique_ptr<char[]> bytes_ = std::make_unique_for_overwrite<char[]>(room_);
    std::size_t used_ = 0;
};

}  // namespace velgor

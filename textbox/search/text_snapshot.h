#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "report_document.h"

namespace velgor {

// A search's copy of the report's text as it was when the search began,
// readable from any thread while the document goes on changing: the
// stretches of the block file that held its blocks (the file is only ever
// added to, and the snapshot keeps a descriptor of its own, so an emptied
// document's fresh file leaves it alone), and a copy of the blocks that
// only memory held. With a block file those are at most the document's
// cache (16 MB); without one they are the whole text.
class TextSnapshot {
  public:
    // Of `document` now, whose blocks lie at `places` (what
    // ReportDocument::BlockPlaces returned just now): copies the blocks not
    // in the file.
    TextSnapshot(const ReportDocument& document,
                 const std::vector<ReportDocument::BlockPlace>& places);
    ~TextSnapshot();
    TextSnapshot(const TextSnapshot&) = delete;
    TextSnapshot& operator=(const TextSnapshot&) = delete;

    std::size_t Size() const { return size_; }
    // The bytes in memory, beside the file's.
    std::size_t BytesInMemory() const { return memory_.size(); }
    // Copies [at, at + count) into `out`; false when the file could not be
    // read. Any thread, at once.
    bool Read(std::size_t at, std::size_t count, char* out) const;

  private:
    static constexpr std::uint64_t kInMemory = ReportDocument::kOnlyInMemory;
    struct Piece {
        std::size_t at;  // in the text
        std::size_t size;
        std::uint64_t fileOffset;  // or kInMemory
        std::size_t memoryAt;      // in memory_, when there
    };

    void AddPiece(std::size_t size, std::uint64_t fileOffset, std::size_t memoryAt);
    bool ReadPiece(const Piece& piece, std::size_t from, std::size_t count, char* out) const;

    int fd_ = -1;
    std::size_t size_ = 0;
    std::string memory_;
    std::vector<Piece> pieces_;
};

}  // namespace velgor

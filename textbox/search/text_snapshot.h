#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "document/report_document.h"

namespace velgor {

// A search's view of the report's text as it was when the search began,
// readable from any thread while the document goes on changing, with none
// of its bytes copied: the stretches of the block file that held its
// blocks (the file is only ever added to, and the snapshot keeps a
// descriptor of its own, so an emptied document's fresh file leaves it
// alone), and a share of the bytes of the blocks that only memory held,
// which the document leaves as they are and copies for itself before it
// changes them (BlockBuffer).
class TextSnapshot {
  public:
    // Of `document` now, whose blocks lie at `places` (what
    // ReportDocument::BlockPlaces returned just now).
    TextSnapshot(const ReportDocument& document, std::vector<ReportDocument::BlockPlace> places);
    ~TextSnapshot();
    TextSnapshot(const TextSnapshot&) = delete;
    TextSnapshot& operator=(const TextSnapshot&) = delete;

    std::size_t Size() const { return size_; }
    // The bytes it holds in memory, beside the file's: shared with the
    // document, not copied.
    std::size_t BytesInMemory() const { return inMemory_; }
    // Copies [at, at + count) into `out`; false when the file could not be
    // read. Any thread, at once.
    bool Read(std::size_t at, std::size_t count, char* out) const;

  private:
    static constexpr std::uint64_t kInMemory = ReportDocument::kOnlyInMemory;
    struct Piece {
        std::size_t at;  // in the text
        std::size_t size;
        std::uint64_t fileOffset;                 // or kInMemory
        std::shared_ptr<const BlockBytes> bytes;  // when in memory
    };

    void AddPiece(ReportDocument::BlockPlace place);
    bool ReadPiece(const Piece& piece, std::size_t from, std::size_t count, char* out) const;

    int fd_ = -1;
    std::size_t size_ = 0;
    std::size_t inMemory_ = 0;
    std::vector<Piece> pieces_;
};

}  // namespace velgor

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/block_buffer.h"

namespace velgor {

// A stretch of a report document's text taken out whole
// (ReportDocument::Cut): its blocks as they were, those that the block file
// holds by their place in it, the others with their bytes in memory. None of
// its bytes is copied either way, and ReportDocument::Put gives it back as it
// was, so that undoing a deletion of any size costs no copy: the block file
// is only ever added to, so the bytes of a deleted stretch are still there.
class CutText {
  public:
    CutText() = default;
    ~CutText() { Release(); }
    CutText(CutText&& other) noexcept { Take(other); }
    CutText& operator=(CutText&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }
    CutText(const CutText&) = delete;  // it holds whole blocks: moved, never copied
    CutText& operator=(const CutText&) = delete;

    std::size_t Size() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    // What of it memory holds; the rest rests in the block file.
    std::size_t BytesInMemory() const { return inMemory_; }

  private:
    friend class ReportDocument;

    struct Part {
        std::size_t size = 0;
        std::size_t breaks = 0;
        std::uint64_t fileOffset = 0;  // where the file holds it, unless it has bytes
        bool inFile = false;
        BlockBuffer bytes;
        std::vector<std::uint32_t> lineStarts;
    };

    // What the document's stretches cut out hold of its file, all of them
    // together; an emptied document has another file and takes nothing
    // back.
    struct Ledger {
        std::size_t bytesInFile = 0;
    };

    void Release() noexcept {
        if (source_ != nullptr) {
            source_->bytesInFile -= size_ - inMemory_;
        }
    }
    void Take(CutText& other) noexcept {
        parts_ = std::move(other.parts_);
        source_ = std::move(other.source_);
        size_ = std::exchange(other.size_, 0);
        inMemory_ = std::exchange(other.inMemory_, 0);
    }

    std::vector<Part> parts_;
    std::shared_ptr<Ledger> source_;  // the document's file as it was at the cut
    std::size_t size_ = 0;
    std::size_t inMemory_ = 0;
};

}  // namespace velgor

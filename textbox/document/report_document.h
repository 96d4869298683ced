#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/block_buffer.h"
#include "document/block_file.h"
#include "document/cut_text.h"

namespace velgor {

namespace test {
class DocumentProbe;
}

// The report box's text: bytes (the report's ASCII, UTF-8 for what the user
// types) in blocks of about 64 KB, each with the offsets of its line starts,
// so that a 150 MB report costs little more than its bytes and an edit in its
// middle touches one block.
//
// A line break is an LF, with the CR before it if there is one: lines are
// indexed by their LFs alone and a CR is looked at only where a line ends,
// so wherever appends and blocks begin and end, a CR that ends one append
// and the LF that starts the next are one line break. Positions are byte
// offsets into the whole text.
//
// Given a block file, the document keeps full blocks there and only a
// bounded cache of them in memory: per block, memory then holds its size,
// its count of line breaks and where it rests in the file, and the offsets
// of line starts only for the blocks in the cache. An edited block stays in
// the cache until it is the least recently used, and is then written again
// at the file's end. Without a file every block stays in memory.
class ReportDocument {
  public:
    static constexpr std::size_t kBlockBytes = std::size_t{64} * 1024;
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

    std::size_t Size() const { return size_; }
    bool IsEmpty() const { return size_ == 0; }
    std::size_t LineCount() const { return lineBreaks_ + 1; }

    // Keeps the blocks in `file`, with at most `cacheBlocks` of them (at
    // least 4) in memory. Empties the document.
    void UseFile(std::unique_ptr<BlockFile> file, std::size_t cacheBlocks);
    const BlockFile* File() const { return file_.get(); }
    // The errno of the first write or read of the file that failed since the
    // document was last emptied, 0 when none did. Once a write has failed,
    // nothing more is added at the end (the bytes it could not write stay in
    // memory) until the writes succeed: Append tries them again first, so
    // that the program's appends go on once the disk has room; an insertion
    // at the end does not.
    int StorageError() const { return storageError_; }
    // Tries the failed writes again; true when the error is gone.
    bool RetryStorage();

    // The most bytes the text may hold; edits that would pass it are refused.
    void SetLimit(std::size_t bytes) { limit_ = bytes; }
    std::size_t Limit() const { return limit_; }
    bool Fits(std::size_t extra) const { return extra <= limit_ && size_ <= limit_ - extra; }

    // Each returns false, changing nothing, when the text would pass the
    // limit; Append also when the failed writes fail again (TakesAppend).
    bool Append(std::string_view bytes);
    // Whether Append would take `extra` bytes now: the one place that
    // decides it, before whoever appends changes anything of its own.
    bool TakesAppend(std::size_t extra) { return Fits(extra) && RetryStorage(); }
    bool Insert(std::size_t at, std::string_view bytes);
    void Erase(std::size_t at, std::size_t count);
    void Clear();

    // Takes [at, at + count) out of the text whole, none of its bytes
    // copied, in time that grows with its blocks, not its bytes: the blocks
    // that the file holds as they are stay there, those changed since are
    // written first, and kept in memory where that fails. While a stretch
    // cut out lives, an emptied text keeps its file.
    CutText Cut(std::size_t at, std::size_t count);
    // Puts a stretch that Cut took from this document back in at `at`, in
    // the same way; false, changing nothing, when the document has been
    // emptied (Clear) since the cut. The limit does not apply: the text was
    // the document's before, and whoever kept it counts it against the limit.
    bool Put(std::size_t at, CutText& text);
    // An empty text whose stretches cut out have all gone gives its file's
    // space back.
    void Reclaim();
    // The bytes of the file that stretches cut out and not yet gone hold:
    // the file keeps them beside the text.
    std::size_t BytesCutOut() const { return cutSource_ == nullptr ? 0 : cutSource_->bytesInFile; }

    char ByteAt(std::size_t at) const;
    std::string Slice(std::size_t at, std::size_t count) const;
    void AppendSliceTo(std::string& out, std::size_t at, std::size_t count) const;
    std::string Text() const;

    // A stretch of the block file.
    struct FileExtent {
        std::uint64_t offset;
        std::uint64_t bytes;
    };
    // Writes every block the file does not hold as it is, and returns the
    // stretches of the file that hold the text, in order (neighbours joined):
    // a copy of the text that later edits leave alone, since the file is
    // only ever added to, and an emptied document moves to a fresh file.
    // Empty when there is no file, when the text is empty, or when a write
    // fails. Of a part of the text, [at, at + count), the same.
    // Writing out changes where the bytes lie, not the text, as the cache's
    // evictions do: a const member.
    std::vector<FileExtent> Persist() const { return Persist(0, size_); }
    std::vector<FileExtent> Persist(std::size_t at, std::size_t count) const;

    // Where each block's bytes lie now, for a reader that must leave the
    // document alone (a search on other threads): its size, and the offset
    // of its copy in the block file, or kOnlyInMemory and its bytes, shared
    // (not copied): the document changes a copy of a block that a reader
    // still holds. What the file has been handed is written first, so that
    // its descriptor reads every copy; where that fails, no block counts as
    // in the file.
    static constexpr std::uint64_t kOnlyInMemory = std::numeric_limits<std::uint64_t>::max();
    struct BlockPlace {
        std::size_t size;
        std::uint64_t fileOffset;
        std::shared_ptr<const BlockBytes> bytes;  // when only in memory
    };
    std::vector<BlockPlace> BlockPlaces();

    // Lines are numbered from 0. A line's end is where its line break (or
    // the text) begins; a CR that ends the text counts as the start of a
    // break whose LF is still to come.
    std::size_t LineStart(std::size_t line) const;
    std::size_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::size_t position) const;
    std::string LineText(std::size_t line) const;

    // Positions as the UTF-16 offsets that Qt's text interfaces count in
    // (screen readers among them): a character of two or three UTF-8 bytes
    // is one unit, one of four bytes two. Each block's units are counted
    // when first asked for and kept until the block changes
    // (report_document_utf16.cpp).
    std::size_t Utf16OffsetOf(std::size_t position) const;
    // The position of the character that `offset` units precede (the
    // text's end past it). An offset inside a pair of surrogates falls to
    // the start of its character.
    std::size_t PositionOfUtf16(std::size_t offset) const;

  private:
    // The tests read the blocks and the cache.
    friend class test::DocumentProbe;

    std::size_t BlocksInMemory() const { return cache_.size() - freeInCache_.size(); }

    static constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    static constexpr std::uint32_t kUncounted = std::numeric_limits<std::uint32_t>::max();

    struct Block {
        std::size_t size = 0;
        std::size_t breaks = 0;               // LFs in it
        std::uint64_t fileOffset = kNowhere;  // of a copy of its bytes as they are
        std::size_t cached = kNone;           // of its bytes in memory, if there
        // Its UTF-16 units, or kUncounted; and whether all its bytes are
        // ASCII, so that a position in it is its offset. (A count equal to
        // the size does not tell that: a block's edge may cut a character
        // of four bytes, two units, after its first two.)
        std::uint32_t units = kUncounted;
        bool ascii = false;
    };
    // A block's bytes in memory, with the offsets just after each LF.
    struct CachedBlock {
        BlockBuffer bytes;
        std::vector<std::uint32_t> lineStarts;
        std::size_t owner = kNone;  // the block's index
        std::uint64_t lastUse = 0;
    };
    struct Place {
        std::size_t block;
        std::size_t offset;
    };

    Place Locate(std::size_t position) const;
    void EnsurePrefix() const;
    void Invalidate(std::size_t fromBlock) const;
    const Block& Counted(std::size_t block) const;
    void SumUnitsThrough(std::size_t block) const;
    std::size_t BlockOfUtf16(std::size_t offset) const;
    CachedBlock& Load(std::size_t block) const;
    CachedBlock& Changed(std::size_t block);
    std::size_t TakeCacheEntry() const;
    bool Evict(std::size_t cached) const;
    bool WriteOut(std::size_t block) const;
    void DropFromCache(std::size_t block);
    void RenumberOwners() const;
    bool AppendWholeBlocksToFile(std::string_view& bytes);
    void AppendToLastBlock(std::string_view bytes);
    void StartBlock();
    void SplitIfLarge(std::size_t block);
    void EraseInBlock(std::size_t block, std::size_t offset, std::size_t count);
    void MergeWithNext(std::size_t block);
    void MergeIfSmall(std::size_t block);
    std::size_t SplitAt(std::size_t position);
    void TakeOut(std::size_t block, CutText& into);
    void PutIn(std::size_t block, CutText::Part& part, std::size_t cached);
    bool StretchesOut() const { return cutSource_ != nullptr && cutSource_.use_count() > 1; }
    void DropBlocks();

    // The cache may load and evict in const members: it is not the text.
    mutable std::vector<Block> blocks_;
    mutable std::deque<CachedBlock> cache_;  // a deque, so that a CachedBlock& stays valid
    mutable std::vector<std::size_t> freeInCache_;
    mutable std::uint64_t useClock_ = 0;
    mutable int storageError_ = 0;
    std::unique_ptr<BlockFile> file_;
    std::size_t cacheBlocks_ = kUnlimited;
    // Bytes and line breaks before each block, valid below firstStale_.
    mutable std::vector<std::size_t> bytesBefore_;
    mutable std::vector<std::size_t> breaksBefore_;
    mutable std::size_t firstStale_ = 0;
    // UTF-16 units before each block, valid below unitsStale_ (and
    // firstStale_): counted on only as far as a conversion asks.
    mutable std::vector<std::size_t> unitsBefore_;
    mutable std::size_t unitsStale_ = 0;
    std::size_t size_ = 0;
    std::size_t lineBreaks_ = 0;
    std::size_t limit_ = kUnlimited;
    std::shared_ptr<CutText::Ledger> cutSource_;  // shared with the stretches cut out
};

}  // namespace velgor

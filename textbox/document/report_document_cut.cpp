// Stretches of the document taken out whole and put back: the blocks move,
// their bytes stay where they are, in the block file or in memory.
#include <algorithm>
#include <new>

#include "document/report_document.h"

namespace velgor {

CutText ReportDocument::Cut(std::size_t at, std::size_t count) {
    CutText cut;
    if (at >= size_ || count == 0) {
        return cut;
    }
    count = std::min(count, size_ - at);
    // Whatever needs memory comes before the text changes.
    if (cutSource_ == nullptr) {
        cutSource_ = std::make_shared<CutText::Ledger>();
    }
    blocks_.reserve(blocks_.size() + 2);
    const std::size_t first = SplitAt(at);
    const std::size_t end = SplitAt(at + count);
    cut.parts_.reserve(end - first);
    freeInCache_.reserve(freeInCache_.size() + (end - first));
    for (std::size_t block = first; block < end; ++block) {
        (void)WriteOut(block);  // a block the file cannot take keeps its bytes
    }
    for (std::size_t block = first; block < end; ++block) {
        TakeOut(block, cut);
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(first),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(end));
    RenumberOwners();
    Invalidate(first);
    cut.source_ = cutSource_;
    cutSource_->bytesInFile += cut.size_ - cut.inMemory_;
    if (IsEmpty()) {
        DropBlocks();
    } else if (first > 0) {
        MergeIfSmall(first - 1);
    }
    return cut;
}

bool ReportDocument::Put(std::size_t at, CutText& text) {
    if (text.IsEmpty()) {
        return true;
    }
    if (text.source_ == nullptr || text.source_ != cutSource_) {
        return false;
    }
    const std::size_t count = text.parts_.size();
    blocks_.reserve(blocks_.size() + count + 1);
    freeInCache_.reserve(freeInCache_.size() + count);
    const std::size_t first = SplitAt(std::min(at, size_));
    // Cache entries for the parts whose bytes are in memory, before anything changes.
    std::vector<std::size_t> entries;
    entries.reserve(count);
    try {
        for (const CutText::Part& part : text.parts_) {
            if (!part.inFile) {
                entries.push_back(TakeCacheEntry());
            }
        }
    } catch (const std::bad_alloc&) {
        freeInCache_.insert(freeInCache_.end(), entries.begin(), entries.end());
        throw;
    }
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(first), count, Block());
    auto cached = entries.begin();
    for (std::size_t part = 0; part < count; ++part) {
        CutText::Part& piece = text.parts_[part];
        PutIn(first + part, piece, piece.inFile ? kNone : *cached++);
    }
    RenumberOwners();
    Invalidate(first);
    text = CutText();
    MergeIfSmall(first + count - 1);
    if (first > 0) {
        MergeIfSmall(first - 1);
    }
    return true;
}

// Makes `position` the start of a block, changing no byte, and returns that
// block (the count of blocks at the text's end). Both halves of a block the
// file holds are still held there, at their own offsets.
std::size_t ReportDocument::SplitAt(std::size_t position) {
    if (position >= size_) {
        return blocks_.size();
    }
    const Place place = Locate(position);
    if (place.offset == 0) {
        return place.block;
    }
    blocks_.reserve(blocks_.size() + 1);
    Load(place.block);
    const std::size_t taken = TakeCacheEntry();  // never the block just loaded
    CachedBlock& head = cache_[blocks_[place.block].cached];
    CachedBlock& tail = cache_[taken];
    auto& starts = head.lineStarts;
    const auto cut =
        std::upper_bound(starts.begin(), starts.end(), static_cast<std::uint32_t>(place.offset));
    BlockBytes* headBytes = nullptr;
    try {
        headBytes = &head.bytes.Change();  // a copy of its own, when a reader holds it
        tail.bytes.Change().assign(*headBytes, place.offset);
        tail.lineStarts.reserve(static_cast<std::size_t>(starts.end() - cut));
    } catch (const std::bad_alloc&) {
        tail = CachedBlock();
        freeInCache_.push_back(taken);
        throw;
    }
    for (auto it = cut; it != starts.end(); ++it) {
        tail.lineStarts.push_back(*it - static_cast<std::uint32_t>(place.offset));
    }
    starts.erase(cut, starts.end());
    headBytes->resize(place.offset);
    Block& entry = blocks_[place.block];
    entry.units = kUncounted;
    Block after;
    after.size = entry.size - place.offset;
    after.breaks = tail.lineStarts.size();
    after.fileOffset = entry.fileOffset == kNowhere ? kNowhere : entry.fileOffset + place.offset;
    after.cached = taken;
    entry.size = place.offset;
    entry.breaks -= after.breaks;
    tail.lastUse = ++useClock_;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(place.block) + 1, after);
    RenumberOwners();
    Invalidate(place.block + 1);
    return place.block + 1;
}

// Moves a block into `into`, by its place in the file or with its bytes.
// Nothing here allocates: the room was reserved.
void ReportDocument::TakeOut(std::size_t block, CutText& into) {
    const Block& entry = blocks_[block];
    CutText::Part part;
    part.size = entry.size;
    part.breaks = entry.breaks;
    part.inFile = entry.fileOffset != kNowhere;
    if (part.inFile) {
        part.fileOffset = entry.fileOffset;
    } else {
        CachedBlock& cached = cache_[entry.cached];
        part.bytes = std::move(cached.bytes);
        part.lineStarts = std::move(cached.lineStarts);
        into.inMemory_ += entry.size;
    }
    into.size_ += entry.size;
    size_ -= entry.size;
    lineBreaks_ -= entry.breaks;
    DropFromCache(block);
    into.parts_.push_back(std::move(part));
}

void ReportDocument::PutIn(std::size_t block, CutText::Part& part, std::size_t cached) {
    Block& entry = blocks_[block];
    entry.size = part.size;
    entry.breaks = part.breaks;
    entry.fileOffset = part.inFile ? part.fileOffset : kNowhere;
    entry.cached = cached;
    if (cached != kNone) {
        CachedBlock& held = cache_[cached];
        held.bytes = std::move(part.bytes);
        held.lineStarts = std::move(part.lineStarts);
        held.lastUse = ++useClock_;
    }
    size_ += part.size;
    lineBreaks_ += part.breaks;
}

// Two small neighbours become one where memory allows: crumbs cost only
// speed, so a merge that finds no memory is left out, and so is one with a
// block that the file holds as it is, which would have to be written again.
void ReportDocument::MergeIfSmall(std::size_t block) {
    if (block + 1 >= blocks_.size() ||
        blocks_[block].size + blocks_[block + 1].size > kBlockBytes ||
        blocks_[block].fileOffset != kNowhere || blocks_[block + 1].fileOffset != kNowhere) {
        return;
    }
    try {
        Load(block + 1);
        CachedBlock& target = Load(block);  // keeps the next one, just used
        target.bytes.Change().reserve(blocks_[block].size + blocks_[block + 1].size);
        target.lineStarts.reserve(blocks_[block].breaks + blocks_[block + 1].breaks);
    } catch (const std::bad_alloc&) {
        return;
    }
    MergeWithNext(block);
}

}  // namespace velgor

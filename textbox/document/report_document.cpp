#include "document/report_document.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace velgor {

namespace {

// Calls `found` with the offset of each LF in `bytes`: one memchr pass,
// since every append goes through here.
template <typename Found>
void ForEachLineFeed(std::string_view bytes, Found found) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    for (const char* from = begin; from < end;) {
        const auto* lf = static_cast<const char*>(std::memchr(from, '\n', end - from));
        if (lf == nullptr) {
            return;
        }
        found(static_cast<std::size_t>(lf - begin));
        from = lf + 1;
    }
}

// Notes the offsets just after each LF in `bytes`, counted from `base`.
void AddLineStarts(std::vector<std::uint32_t>& starts, std::string_view bytes, std::size_t base) {
    ForEachLineFeed(bytes, [&](std::size_t at) {
        starts.push_back(static_cast<std::uint32_t>(base + at + 1));
    });
}

std::size_t CountLineBreaks(std::string_view bytes) {
    std::size_t count = 0;
    ForEachLineFeed(bytes, [&](std::size_t) { ++count; });
    return count;
}

}  // namespace

void ReportDocument::UseFile(std::unique_ptr<BlockFile> file, std::size_t cacheBlocks) {
    Clear();
    file_ = std::move(file);
    cacheBlocks_ = file_ == nullptr ? kUnlimited : std::max<std::size_t>(cacheBlocks, 4);
}

bool ReportDocument::Append(std::string_view bytes) {
    if (!TakesAppend(bytes.size())) {
        return false;
    }
    while (!bytes.empty()) {
        const bool lastIsFull = blocks_.empty() || blocks_.back().size >= kBlockBytes;
        if (lastIsFull && bytes.size() >= kBlockBytes && AppendWholeBlocksToFile(bytes)) {
            continue;
        }
        if (lastIsFull) {
            StartBlock();
        }
        const std::size_t room = kBlockBytes - blocks_.back().size;
        const std::size_t take = std::min(room, bytes.size());
        AppendToLastBlock(bytes.substr(0, take));
        bytes.remove_prefix(take);
    }
    return true;
}

bool ReportDocument::RetryStorage() {
    if (storageError_ != 0 && file_ != nullptr && file_->Retry()) {
        storageError_ = 0;
    }
    return storageError_ == 0;
}

bool ReportDocument::Insert(std::size_t at, std::string_view bytes) {
    if (!Fits(bytes.size())) {
        return false;
    }
    if (at >= size_) {
        // The user's typing at the end leaves a failed write alone; the
        // program's next append tries it again.
        return storageError_ == 0 && Append(bytes);
    }
    const Place place = Locate(at);
    CachedBlock& cached = Changed(place.block);
    cached.bytes.Change().insert(place.offset, bytes);
    auto& starts = cached.lineStarts;
    const auto first = std::upper_bound(starts.begin(), starts.end(), place.offset);
    const auto index = first - starts.begin();
    for (auto it = first; it != starts.end(); ++it) {
        *it += static_cast<std::uint32_t>(bytes.size());
    }
    std::vector<std::uint32_t> added;
    AddLineStarts(added, bytes, place.offset);
    starts.insert(starts.begin() + index, added.begin(), added.end());
    Block& block = blocks_[place.block];
    block.size += bytes.size();
    block.breaks += added.size();
    size_ += bytes.size();
    lineBreaks_ += added.size();
    Invalidate(place.block + 1);

    SplitIfLarge(place.block);
    return true;
}

void ReportDocument::Erase(std::size_t at, std::size_t count) {
    if (at >= size_) {
        return;
    }
    count = std::min(count, size_ - at);
    if (count == 0) {
        return;
    }
    const Place place = Locate(at);
    std::size_t block = place.block;
    if (place.offset > 0) {
        const std::size_t here = std::min(count, blocks_[block].size - place.offset);
        EraseInBlock(block, place.offset, here);
        count -= here;
        ++block;
    }
    // Blocks erased whole go without being read.
    std::size_t wholeEnd = block;
    while (wholeEnd < blocks_.size() && count >= blocks_[wholeEnd].size) {
        count -= blocks_[wholeEnd].size;
        size_ -= blocks_[wholeEnd].size;
        lineBreaks_ -= blocks_[wholeEnd].breaks;
        DropFromCache(wholeEnd);
        ++wholeEnd;
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(wholeEnd));
    RenumberOwners();
    if (count > 0) {
        EraseInBlock(block, 0, count);
    }
    Invalidate(place.block);
    // The blocks on either side of the cut are merged if they are small, so
    // that erasing does not leave the text in crumbs.
    const std::size_t left =
        place.offset > 0 ? place.block : std::max<std::size_t>(place.block, 1) - 1;
    if (left + 1 < blocks_.size() && blocks_[left].size + blocks_[left + 1].size <= kBlockBytes) {
        MergeWithNext(left);
    }
    if (IsEmpty()) {
        Reclaim();
        DropBlocks();
    }
}

void ReportDocument::Clear() {
    DropBlocks();
    cutSource_.reset();
    if (file_ != nullptr) {
        file_->Empty();
    }
    storageError_ = 0;
}

void ReportDocument::Reclaim() {
    const bool fileUsed = file_ != nullptr && (file_->End() > 0 || storageError_ != 0);
    if (IsEmpty() && !StretchesOut() && (fileUsed || !blocks_.empty())) {
        Clear();
    }
}

void ReportDocument::DropBlocks() {
    blocks_.clear();
    blocks_.shrink_to_fit();
    cache_.clear();
    cache_.shrink_to_fit();
    freeInCache_.clear();
    bytesBefore_.clear();
    breaksBefore_.clear();
    firstStale_ = 0;
    unitsBefore_.clear();
    unitsStale_ = 0;
    size_ = 0;
    lineBreaks_ = 0;
}

char ReportDocument::ByteAt(std::size_t at) const {
    const Place place = Locate(at);
    return Load(place.block).bytes.Bytes()[place.offset];
}

std::string ReportDocument::Slice(std::size_t at, std::size_t count) const {
    std::string out;
    AppendSliceTo(out, at, count);
    return out;
}

void ReportDocument::AppendSliceTo(std::string& out, std::size_t at, std::size_t count) const {
    if (at >= size_) {
        return;
    }
    count = std::min(count, size_ - at);
    out.reserve(out.size() + count);
    Place place = Locate(at);
    while (count > 0) {
        const BlockBytes& bytes = Load(place.block).bytes.Bytes();
        const std::size_t here = std::min(count, bytes.size() - place.offset);
        out.append(bytes.data() + place.offset, here);
        count -= here;
        ++place.block;
        place.offset = 0;
    }
}

std::string ReportDocument::Text() const {
    return Slice(0, size_);
}

std::vector<ReportDocument::FileExtent> ReportDocument::Persist(std::size_t at,
                                                                std::size_t count) const {
    std::vector<FileExtent> extents;
    if (file_ == nullptr || at >= size_) {
        return extents;
    }
    count = std::min(count, size_ - at);
    for (Place place = Locate(at); count > 0; ++place.block, place.offset = 0) {
        if (!WriteOut(place.block)) {
            return {};
        }
        const Block& block = blocks_[place.block];
        const std::uint64_t offset = block.fileOffset + place.offset;
        const std::size_t here = std::min(count, block.size - place.offset);
        if (!extents.empty() && extents.back().offset + extents.back().bytes == offset) {
            extents.back().bytes += here;
        } else {
            extents.push_back({offset, here});
        }
        count -= here;
    }
    if (!file_->Flush()) {
        if (storageError_ == 0) {
            storageError_ = file_->LastError();
        }
        return {};
    }
    return extents;
}

std::vector<ReportDocument::BlockPlace> ReportDocument::BlockPlaces() {
    const bool fileReads = file_ != nullptr && file_->Flush();
    std::vector<BlockPlace> places;
    places.reserve(blocks_.size());
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const Block& block = blocks_[b];
        if (fileReads && block.fileOffset != kNowhere) {
            places.push_back({block.size, block.fileOffset, nullptr});
        } else {
            // Only a file that cannot be read makes a block be loaded here.
            const CachedBlock& cached = block.cached != kNone ? cache_[block.cached] : Load(b);
            places.push_back({block.size, kOnlyInMemory, cached.bytes.Share()});
        }
    }
    return places;
}

std::size_t ReportDocument::LineStart(std::size_t line) const {
    if (line == 0 || blocks_.empty()) {
        return 0;
    }
    line = std::min(line, lineBreaks_);
    EnsurePrefix();
    // The block that holds the LF ending the line before.
    const auto after = std::lower_bound(breaksBefore_.begin(), breaksBefore_.end(), line);
    const auto block = static_cast<std::size_t>(after - breaksBefore_.begin()) - 1;
    const std::size_t index = line - breaksBefore_[block] - 1;
    return bytesBefore_[block] + Load(block).lineStarts[index];
}

std::size_t ReportDocument::LineEnd(std::size_t line) const {
    const std::size_t start = LineStart(line);
    std::size_t end = line < lineBreaks_ ? LineStart(line + 1) - 1 : size_;
    if (end > start && ByteAt(end - 1) == '\r') {
        --end;
    }
    return end;
}

std::size_t ReportDocument::LineOf(std::size_t position) const {
    if (blocks_.empty()) {
        return 0;
    }
    const Place place = Locate(std::min(position, size_));
    const auto& starts = Load(place.block).lineStarts;
    const auto before = std::upper_bound(starts.begin(), starts.end(), place.offset);
    return breaksBefore_[place.block] + static_cast<std::size_t>(before - starts.begin());
}

std::string ReportDocument::LineText(std::size_t line) const {
    const std::size_t start = LineStart(line);
    return Slice(start, LineEnd(line) - start);
}

ReportDocument::Place ReportDocument::Locate(std::size_t position) const {
    EnsurePrefix();
    if (blocks_.empty()) {
        return {0, 0};
    }
    const auto after = std::upper_bound(bytesBefore_.begin(), bytesBefore_.end(), position);
    const auto block = static_cast<std::size_t>(after - bytesBefore_.begin()) - 1;
    return {block, position - bytesBefore_[block]};
}

void ReportDocument::EnsurePrefix() const {
    const std::size_t count = blocks_.size();
    bytesBefore_.resize(count);
    breaksBefore_.resize(count);
    for (std::size_t b = firstStale_; b < count; ++b) {
        bytesBefore_[b] = b == 0 ? 0 : bytesBefore_[b - 1] + blocks_[b - 1].size;
        breaksBefore_[b] = b == 0 ? 0 : breaksBefore_[b - 1] + blocks_[b - 1].breaks;
    }
    firstStale_ = count;
}

void ReportDocument::Invalidate(std::size_t fromBlock) const {
    firstStale_ = std::min(firstStale_, fromBlock);
    unitsStale_ = std::min(unitsStale_, fromBlock);
}

ReportDocument::CachedBlock& ReportDocument::Load(std::size_t block) const {
    Block& entry = blocks_[block];
    if (entry.cached == kNone) {
        entry.cached = TakeCacheEntry();
        CachedBlock& cached = cache_[entry.cached];
        cached.owner = block;
        BlockBytes& bytes = cached.bytes.Change();
        bytes.resize(entry.size);
        if (!file_->Read(entry.fileOffset, entry.size, bytes.data())) {
            // Our own file failing to give back what it took: the block
            // shows blanks rather than the program ending.
            std::fill(bytes.begin(), bytes.end(), ' ');
            entry.units = kUncounted;
            Invalidate(block + 1);
            if (storageError_ == 0) {
                storageError_ = file_->LastError();
            }
        }
        AddLineStarts(cached.lineStarts, bytes, 0);
    }
    CachedBlock& cached = cache_[entry.cached];
    cached.lastUse = ++useClock_;
    return cached;
}

// The block's bytes in memory, to be changed: the file's copy and the
// count of units are stale.
ReportDocument::CachedBlock& ReportDocument::Changed(std::size_t block) {
    CachedBlock& cached = Load(block);
    blocks_[block].fileOffset = kNowhere;
    blocks_[block].units = kUncounted;
    return cached;
}

std::size_t ReportDocument::TakeCacheEntry() const {
    if (!freeInCache_.empty()) {
        const std::size_t cached = freeInCache_.back();
        freeInCache_.pop_back();
        return cached;
    }
    if (BlocksInMemory() < cacheBlocks_) {
        cache_.emplace_back();
        return cache_.size() - 1;
    }
    // The least recently used block goes; one that cannot be written stays,
    // and the next one is tried. The block used last is never taken: a
    // caller may hold it while it loads another. Only when none can go does
    // the cache grow.
    std::vector<std::size_t> order;
    for (std::size_t cached = 0; cached < cache_.size(); ++cached) {
        if (cache_[cached].owner != kNone && cache_[cached].lastUse != useClock_) {
            order.push_back(cached);
        }
    }
    const auto older = [this](std::size_t a, std::size_t b) {
        return cache_[a].lastUse < cache_[b].lastUse;
    };
    const auto oldest = std::min_element(order.begin(), order.end(), older);
    if (oldest != order.end() && Evict(*oldest)) {
        return *oldest;
    }
    std::sort(order.begin(), order.end(), older);
    for (const std::size_t cached : order) {
        if (Evict(cached)) {
            return cached;
        }
    }
    cache_.emplace_back();
    return cache_.size() - 1;
}

bool ReportDocument::Evict(std::size_t cached) const {
    CachedBlock& victim = cache_[cached];
    if (!WriteOut(victim.owner)) {
        return false;
    }
    blocks_[victim.owner].cached = kNone;
    victim.owner = kNone;
    victim.bytes.Clear();  // keeps its memory for the next block, unless a reader holds it
    victim.lineStarts.clear();
    return true;
}

// Makes sure the file holds the block's bytes as they are.
bool ReportDocument::WriteOut(std::size_t block) const {
    Block& entry = blocks_[block];
    if (entry.fileOffset != kNowhere) {
        return true;
    }
    if (file_ == nullptr) {
        return false;
    }
    const BlockBytes& bytes = cache_[entry.cached].bytes.Bytes();
    if (!file_->Add(std::string_view(bytes.data(), bytes.size()), entry.fileOffset)) {
        if (storageError_ == 0) {
            storageError_ = file_->LastError();
        }
        return false;
    }
    return true;
}

void ReportDocument::DropFromCache(std::size_t block) {
    const std::size_t cached = std::exchange(blocks_[block].cached, kNone);
    if (cached == kNone) {
        return;
    }
    cache_[cached] = CachedBlock();
    freeInCache_.push_back(cached);
}

// After blocks were inserted or erased: each cache entry names its block again.
void ReportDocument::RenumberOwners() const {
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        if (blocks_[b].cached != kNone) {
            cache_[blocks_[b].cached].owner = b;
        }
    }
}

void ReportDocument::AppendToLastBlock(std::string_view bytes) {
    const std::size_t last = blocks_.size() - 1;
    CachedBlock& cached = Changed(last);
    BlockBytes& text = cached.bytes.Change();
    const std::size_t oldSize = text.size();
    const std::size_t before = cached.lineStarts.size();
    text.append(bytes);
    try {
        AddLineStarts(cached.lineStarts, bytes, oldSize);
    } catch (const std::bad_alloc&) {
        // An append that finds no memory for its index leaves the text and
        // the index as they were; shrinking allocates nothing.
        cached.lineStarts.resize(before);
        text.resize(oldSize);
        throw;
    }
    const std::size_t added = cached.lineStarts.size() - before;
    Block& block = blocks_[last];
    block.size += bytes.size();
    block.breaks += added;
    size_ += bytes.size();
    lineBreaks_ += added;
}

// Whole blocks at the front of `bytes` go to the file without a copy in the
// cache: a large report passes here nearly all of it, and the run waits for
// every copy. Only their line breaks are counted; their line
// starts are found when they are read. False, with nothing changed, when
// there is no file or its write fails: the blocks then go to memory.
bool ReportDocument::AppendWholeBlocksToFile(std::string_view& bytes) {
    if (file_ == nullptr || storageError_ != 0) {
        return false;
    }
    if (!blocks_.empty() && !WriteOut(blocks_.size() - 1)) {
        return false;  // the file keeps the blocks in order
    }
    const std::size_t count = bytes.size() / kBlockBytes;
    blocks_.reserve(blocks_.size() + count);  // nothing below can fail for memory
    std::uint64_t offset = 0;
    const std::string_view whole = bytes.substr(0, count * kBlockBytes);
    if (!file_->Add(whole, offset)) {
        storageError_ = file_->LastError();
        return false;
    }
    Invalidate(blocks_.size());
    for (std::size_t b = 0; b < count; ++b) {
        Block block;
        block.size = kBlockBytes;
        block.breaks = CountLineBreaks(whole.substr(b * kBlockBytes, kBlockBytes));
        block.fileOffset = offset + b * kBlockBytes;
        blocks_.push_back(block);
        lineBreaks_ += block.breaks;
    }
    size_ += whole.size();
    bytes.remove_prefix(whole.size());
    return true;
}

// A full block goes to the file at once, so that a write that fails stops
// the run while the text so far is whole.
void ReportDocument::StartBlock() {
    if (!blocks_.empty()) {
        if (file_ == nullptr) {
            Load(blocks_.size() - 1).lineStarts.shrink_to_fit();
        } else {
            (void)WriteOut(blocks_.size() - 1);
        }
    }
    Invalidate(blocks_.size());
    blocks_.emplace_back();
    std::size_t taken = kNone;
    try {
        taken = TakeCacheEntry();
    } catch (const std::bad_alloc&) {
        blocks_.pop_back();  // a block without memory is not begun
        throw;
    }
    blocks_.back().cached = taken;
    CachedBlock& cached = cache_[taken];
    cached.owner = blocks_.size() - 1;
    cached.lastUse = ++useClock_;
    cached.bytes.Change().reserve(kBlockBytes);
}

void ReportDocument::SplitIfLarge(std::size_t block) {
    if (blocks_[block].size <= 2 * kBlockBytes) {
        return;
    }
    // Held, not copied: DropFromCache lets the cache entry's share go.
    const std::shared_ptr<const BlockBytes> held = Load(block).bytes.Share();
    const BlockBytes& whole = *held;
    DropFromCache(block);
    const std::size_t pieces = (whole.size() + kBlockBytes - 1) / kBlockBytes;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1, pieces - 1, Block());
    RenumberOwners();
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        const std::size_t from = piece * kBlockBytes;
        const std::size_t cut = std::min(from + kBlockBytes, whole.size());
        Block& entry = blocks_[block + piece];
        entry = Block();
        entry.cached = TakeCacheEntry();
        CachedBlock& cached = cache_[entry.cached];
        cached.owner = block + piece;
        cached.lastUse = ++useClock_;
        const BlockBytes& part = cached.bytes.Change().assign(whole, from, cut - from);
        AddLineStarts(cached.lineStarts, part, 0);
        entry.size = part.size();
        entry.breaks = cached.lineStarts.size();
    }
    Invalidate(block + 1);
}

void ReportDocument::EraseInBlock(std::size_t block, std::size_t offset, std::size_t count) {
    CachedBlock& target = Changed(block);
    target.bytes.Change().erase(offset, count);
    auto& starts = target.lineStarts;
    // LFs at offset..offset+count-1 are gone; starts after them move back.
    const auto first = std::upper_bound(starts.begin(), starts.end(), offset);
    const auto last = std::upper_bound(first, starts.end(), offset + count);
    for (auto it = last; it != starts.end(); ++it) {
        *it -= static_cast<std::uint32_t>(count);
    }
    const auto gone = static_cast<std::size_t>(last - first);
    lineBreaks_ -= gone;
    starts.erase(first, last);
    blocks_[block].size -= count;
    blocks_[block].breaks -= gone;
    size_ -= count;
}

void ReportDocument::MergeWithNext(std::size_t block) {
    const CachedBlock& next = Load(block + 1);
    CachedBlock& target = Changed(block);
    BlockBytes& joined = target.bytes.Change();
    const auto base = static_cast<std::uint32_t>(joined.size());
    joined += next.bytes.Bytes();
    for (const std::uint32_t start : next.lineStarts) {
        target.lineStarts.push_back(base + start);
    }
    blocks_[block].size = joined.size();
    blocks_[block].breaks = target.lineStarts.size();
    DropFromCache(block + 1);
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(block) + 1);
    RenumberOwners();
    Invalidate(block + 1);
}

}  // namespace velgor

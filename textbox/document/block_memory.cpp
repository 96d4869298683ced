#include "document/block_memory.h"

#include <sys/mman.h>
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

namespace velgor {

namespace {

constexpr std::size_t kRegionBytes = std::size_t{2} * 1024 * 1024;
// A block's buffer: 64 KB and the string's terminating zero, with room to
// spare; 31 of them fill a region.
constexpr std::size_t kSlotBytes = std::size_t{66} * 1024;
constexpr std::size_t kSlotsPerRegion = kRegionBytes / kSlotBytes;
constexpr std::size_t kSmallestSlotUse = kSlotBytes / 2;

bool UsesSlot(std::size_t bytes) {
    return bytes >= kSmallestSlotUse && bytes <= kSlotBytes;
}

class SlotPool {
  public:
    void* Take() {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty() && !AddRegion()) {
            throw std::bad_alloc();
        }
        char* slot = free_.back();
        free_.pop_back();
        ++used_[RegionOf(slot)];
        return slot;
    }

    void Give(void* memory) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto* slot = static_cast<char*>(memory);
        char* region = RegionOf(slot);
        free_.push_back(slot);
        if (--used_[region] == 0) {
            Release(region);
        }
    }

  private:
    static char* RegionOf(char* slot) {
        const auto address = reinterpret_cast<std::uintptr_t>(slot);
        return slot - (address % kRegionBytes);
    }

    // Maps twice a region's size and trims it to an aligned region, so
    // that huge pages can back it and a slot finds its region by address.
    bool AddRegion() {
        void* mapped = mmap(nullptr, 2 * kRegionBytes, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            return false;
        }
        auto* start = static_cast<char*>(mapped);
        char* region = RegionOf(start + kRegionBytes - 1);
        if (region > start) {
            munmap(start, static_cast<std::size_t>(region - start));
        }
        char* const end = start + 2 * kRegionBytes;
        if (region + kRegionBytes < end) {
            munmap(region + kRegionBytes, static_cast<std::size_t>(end - region - kRegionBytes));
        }
        madvise(region, kRegionBytes, MADV_HUGEPAGE);  // a hint; without huge pages it still works
        used_[region] = 0;
        // Handed out from the region's start up.
        for (std::size_t slot = kSlotsPerRegion; slot > 0; --slot) {
            free_.push_back(region + (slot - 1) * kSlotBytes);
        }
        return true;
    }

    void Release(char* region) {
        free_.erase(std::remove_if(free_.begin(), free_.end(),
                                   [region](char* slot) { return RegionOf(slot) == region; }),
                    free_.end());
        used_.erase(region);
        munmap(region, kRegionBytes);
    }

    std::mutex mutex_;
    std::vector<char*> free_;
    std::unordered_map<char*, std::size_t> used_;
};

SlotPool& Pool() {
    static SlotPool pool;
    return pool;
}

}  // namespace

void* AllocateBlockMemory(std::size_t bytes) {
    return UsesSlot(bytes) ? Pool().Take() : ::operator new(bytes);
}

void FreeBlockMemory(void* memory, std::size_t bytes) {
    if (UsesSlot(bytes)) {
        Pool().Give(memory);
    } else {
        ::operator delete(memory);
    }
}

}  // namespace velgor

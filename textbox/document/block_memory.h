#pragma once

#include <cstddef>
#include <string>

namespace velgor {

// Memory for the report document's blocks. A full block is a 64 KB buffer;
// these are carved from 2 MB regions that the kernel is asked to back with
// huge pages, because touching a large report's memory page by page costs
// more than writing the report: under a real X server a run of 1..10000 held
// in memory took 0.23 s of processor time so and 0.30 s with 4 KB pages.
// With the report on disk only the document's cache comes from here, and
// its 16 MB are used again and again. Other sizes come from the ordinary
// heap. A region goes back to the system when its last block is freed.
void* AllocateBlockMemory(std::size_t bytes);
void FreeBlockMemory(void* memory, std::size_t bytes);

template <class T>
struct BlockAllocator {
    using value_type = T;

    BlockAllocator() = default;
    template <class U>
    explicit BlockAllocator(const BlockAllocator<U>& /*other*/) {}

    T* allocate(std::size_t count) {
        return static_cast<T*>(AllocateBlockMemory(count * sizeof(T)));
    }
    void deallocate(T* memory, std::size_t count) { FreeBlockMemory(memory, count * sizeof(T)); }
    bool operator==(const BlockAllocator& /*other*/) const { return true; }
};

using BlockBytes = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;

}  // namespace velgor

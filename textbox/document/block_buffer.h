#pragma once

#include <atomic>
#include <memory>
#include <utility>

#include "document/block_memory.h"

namespace velgor {

// A block's bytes in memory, shared with readers that must see them as they
// are now, on other threads (a search's snapshot): a search then holds the
// report without a copy. Whoever changes the bytes while a reader still
// holds them changes a copy of their own, so a search costs a copy of only
// the blocks changed while it runs. The document alone changes them, on its
// own thread; readers only read.
class BlockBuffer {
  public:
    const BlockBytes& Bytes() const { return bytes_ == nullptr ? Empty() : *bytes_; }

    // The bytes to change: copied first (with the same room) while a
    // reader holds them.
    BlockBytes& Change() {
        if (bytes_ == nullptr) {
            bytes_ = std::make_shared<BlockBytes>();
        } else if (HeldElsewhere()) {
            auto own = std::make_shared<BlockBytes>();
            own->reserve(bytes_->capacity());
            own->assign(*bytes_);
            bytes_ = std::move(own);
        }
        return *bytes_;
    }

    // The bytes for a reader, as they are now.
    std::shared_ptr<const BlockBytes> Share() const { return bytes_; }

    // Empty, keeping the memory for the next block unless a reader holds it.
    void Clear() {
        if (bytes_ == nullptr) {
            return;
        }
        if (HeldElsewhere()) {
            bytes_.reset();
        } else {
            bytes_->clear();
        }
    }

  private:
    bool HeldElsewhere() const {
        if (bytes_.use_count() > 1) {
            return true;
        }
        // The readers that held them are gone: what they read comes before
        // what is written now.
        std::atomic_thread_fence(std::memory_order_acquire);
        return false;
    }

    static const BlockBytes& Empty() {
        static const BlockBytes empty;
        return empty;
    }

    std::shared_ptr<BlockBytes> bytes_;
};

}  // namespace velgor

#pragma once

#include <cstdint>

namespace velgor {

// How many of `wanted` workers for a run up to `last` fit into what the
// address-space limit (RLIMIT_AS, as set by ulimit -v) leaves this process,
// each with its thread's stack, its tables and its texts in the ring, with
// room kept for the calling thread. `wanted` where no limit is set.
unsigned WorkersWithinAddressSpace(unsigned wanted, std::int64_t last);

// The same from the figures: the limit and what the process has mapped,
// in bytes, and the stack size of a thread.
unsigned WorkersWithin(unsigned wanted, std::int64_t last, std::uint64_t limit,
                       std::uint64_t mapped, std::uint64_t stack);

// Under an address-space limit every thread's malloc arena would reserve
// 64 MB of it, more than the workers use: all threads share one arena then,
// as the workers allocate little once running. Call it before any thread
// starts.
void ShareArenaUnderAddressLimit();

}  // namespace velgor

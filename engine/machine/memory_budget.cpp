#include "machine/memory_budget.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

namespace velgor {

namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;
// What the calling thread may still need: its own run's tables should no
// worker start, the output buffers, the host.
constexpr std::uint64_t kKeptForTheCaller = 64 * kMegabyte;
// A worker's texts in the ring, two units of a few hundred KB each, and the
// growth of its buffers.
constexpr std::uint64_t kTextsPerWorker = 4 * kMegabyte;

// The sieve's tables and number texts: some tens of bytes per root value.
std::uint64_t TablesFor(std::int64_t last) {
    const auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(last)));
    return 256 * root + kMegabyte;
}

std::uint64_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

unsigned WorkersWithin(unsigned wanted, std::int64_t last, std::uint64_t limit,
                       std::uint64_t mapped, std::uint64_t stack) {
    if (mapped + kKeptForTheCaller >= limit) {
        return 0;
    }
    const std::uint64_t perWorker = stack + TablesFor(last) + kTextsPerWorker;
    const std::uint64_t fit = (limit - mapped - kKeptForTheCaller) / perWorker;
    return fit < wanted ? static_cast<unsigned>(fit) : wanted;
}

unsigned WorkersWithinAddressSpace(unsigned wanted, std::int64_t last) {
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur == RLIM_INFINITY) {
        return wanted;
    }
    // A thread's stack is reserved at the size of the stack limit, 8 MB
    // where it has none.
    rlimit stack{};
    std::uint64_t stackSize = 8 * kMegabyte;
    if (::getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
        stackSize = stack.rlim_cur;
    }
    return WorkersWithin(wanted, last, space.rlim_cur, MappedBytes(), stackSize);
}

void ShareArenaUnderAddressLimit() {
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        ::mallopt(M_ARENA_MAX, 1);
    }
}

}  // namespace velgor

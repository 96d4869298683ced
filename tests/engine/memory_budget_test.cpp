#include "machine/memory_budget.h"

#include <gtest/gtest.h>

namespace velgor {
namespace {

constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;

TEST(MemoryBudget, WorkersThatFitBesideWhatIsMapped) {
    struct Case {
        std::uint64_t limitMb;
        std::uint64_t mappedMb;
        unsigned workers;
    };
    // For 999999999 a worker takes its 8 MB stack, some 8 MB of tables and
    // 4 MB of texts; 64 MB stay with the calling thread.
    const Case cases[] = {
        {800, 30, 10},  // the whole wish
        {200, 30, 5},   // 106 MB left
        {100, 30, 0},   // 6 MB left: none
        {90, 30, 0},    // less than the caller keeps
        {20, 30, 0},    // already beyond the limit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WorkersWithin(10, 999999999, c.limitMb * kMegabyte, c.mappedMb * kMegabyte,
                                8 * kMegabyte),
                  c.workers)
            << c.limitMb << " MB limit, " << c.mappedMb << " MB mapped";
    }
}

}  // namespace
}  // namespace velgor

/*
 * Checks how helper threads and the calling thread share batches of numbered tasks. Thread 0 is
 * the caller, and the helpers have the numbers above it. Failures are followed both ways: a
 * helper's lack of memory passes its task to the caller, while another exception comes out of Run.
 */
#include "counts/task_gang.h"

#include <atomic>
#include <new>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace velgor {
namespace {

TEST(TaskGang, EveryTaskOfEveryBatchRunsOnce) {
    TaskGang gang(3);
    ASSERT_EQ(gang.Threads(), 4u);
    // Many short batches one after another, empty ones among them.
    for (std::size_t count : {0u, 1u, 2u, 7u, 100u}) {
        for (int batch = 0; batch < 200; ++batch) {
            // Atomics cannot be moved, so the vector gets its full size at once. Counts of 1 and 2
            // leave some of the four threads without a task.
            std::vector<std::atomic<int>> done(count);
            std::atomic<bool> threadInRange{true};
            gang.Run(count, [&](std::size_t index, unsigned thread) {
                ++done[index];
                threadInRange = threadInRange && thread < gang.Threads();
            });
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(done[i].load(), 1) << "count " << count << ", task " << i;
            }
            ASSERT_TRUE(threadInRange);
        }
    }
}

TEST(TaskGang, AfterOwnFollowsEachOfTheCallersTasks) {
    // Without helpers the tasks run on the caller in order, so the log needs no lock. A thread
    // number other than 0 would show as a multiple of 10 added to an entry.
    TaskGang alone(0);
    std::vector<int> log;
    alone.Run(
        3,
        [&](std::size_t index, unsigned thread) {
            log.push_back(static_cast<int>(index) + 10 * static_cast<int>(thread));
        },
        [&] { log.push_back(-1); });
    EXPECT_EQ(log, (std::vector<int>{0, -1, 1, -1, 2, -1}));
}

TEST(TaskGang, AHelperShortOfMemoryLeavesItsTaskToTheCaller) {
    TaskGang gang(3);
    std::vector<std::atomic<int>> done(40);
    std::atomic<int> callerProgress{0};
    gang.Run(
        done.size(),
        [&](std::size_t index, unsigned thread) {
            // The throw comes before the count, so a helper's failed attempt leaves no mark and
            // the 1 expected below is the caller's own run.
            if (thread != 0) {
                throw std::bad_alloc();
            }
            ++done[index];
        },
        [&] { ++callerProgress; });
    for (std::size_t i = 0; i < done.size(); ++i) {
        EXPECT_EQ(done[i].load(), 1) << i;
    }
    EXPECT_EQ(callerProgress.load(), 40);
    // The caller's own shortage ends the batch.
    EXPECT_THROW(gang.Run(5, [](std::size_t, unsigned) { throw std::bad_alloc(); }),
                 std::bad_alloc);
}

TEST(TaskGang, ATasksExceptionReachesTheCallerAndTheGangGoesOn) {
    TaskGang gang(2);
    EXPECT_THROW(gang.Run(50,
                          [](std::size_t index, unsigned) {
                              if (index == 17) {
                                  throw std::runtime_error("task 17");
                              }
                          }),
                 std::runtime_error);
    // The same gang must still complete a whole batch after the failed one.
    std::atomic<int> done{0};
    gang.Run(10, [&](std::size_t, unsigned) { ++done; });
    EXPECT_EQ(done.load(), 10);
}

}  // namespace
}  // namespace velgor

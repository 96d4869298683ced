/*
 * Pins how many workers a machine and a destination allow, and how a CPU quota is found and read.
 * The quota tests work on texts held in the test, with a reader function in place of the file
 * system, so their results do not depend on the machine. Only the last test asks the real one.
 */
#include "machine/processor_count.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace velgor {
namespace {

TEST(CpuQuota, ReadsQuotaOverPeriod) {
    struct Case {
        const char* text;
        std::optional<double> quota;
    };
    // 150000 over 100000 is 1.5 processors. A zero or negative part, or a missing period, means no
    // quota, not a quota of 0.
    const Case cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2.0},   {"150000 100000", 1.5},
        {"50000 100000\n", 0.5},        {"", std::nullopt},         {"100000", std::nullopt},
        {"0 100000", std::nullopt},     {"100000 0", std::nullopt}, {"-5 100000", std::nullopt},
        {"abc 100000", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CpuQuota(c.text), c.quota) << c.text;
    }
}

TEST(WorkersFor, EveryProcessorForAFreeDestinationOneLeftForACopyingOneAFewForAPipe) {
    struct Case {
        unsigned processors;
        unsigned free;
        unsigned copies;
        unsigned pipe;
    };
    // From three processors on, a copying destination leaves one free; a pipe does the same but
    // stops at 8, so 10 processors give 9 and 8.
    for (const Case& c :
         {Case{1, 1, 1, 1}, Case{2, 2, 2, 2}, Case{3, 3, 2, 2}, Case{4, 4, 3, 3}, Case{8, 8, 7, 7},
          Case{9, 9, 8, 8}, Case{10, 10, 9, 8}, Case{15, 15, 14, 8}, Case{64, 64, 63, 8}}) {
        EXPECT_EQ(WorkersFor(c.processors, Destination::Free), c.free) << c.processors;
        EXPECT_EQ(WorkersFor(c.processors, Destination::Copies), c.copies) << c.processors;
        EXPECT_EQ(WorkersFor(c.processors, Destination::Pipe), c.pipe) << c.processors;
        // Without a destination the count is that of a copying one.
        EXPECT_EQ(WorkersFor(c.processors), c.copies) << c.processors;
    }
}

TEST(CgroupCpuQuota, FindsTheQuotaOfTheProcessesGroup) {
    const std::map<std::string, std::string> files = {
        {"/sys/fs/cgroup/cpu.max", "max 100000\n"},
        {"/sys/fs/cgroup/user.slice/job/cpu.max", "250000 100000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_quota_us", "150000\n"},
        {"/sys/fs/cgroup/cpu,cpuacct/box/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpu/free/cpu.cfs_quota_us", "-1\n"},
        {"/sys/fs/cgroup/cpu/free/cpu.cfs_period_us", "100000\n"},
    };
    // A missing file reads as an empty text, so the lookup must take that as no quota.
    const auto read = [&](const std::string& name) {
        const auto found = files.find(name);
        return found == files.end() ? std::string() : found->second;
    };
    struct Case {
        const char* cgroup;
        std::optional<double> quota;
    };
    const Case cases[] = {
        {"0::/\n", std::nullopt},                          // unified, no quota
        {"0::/user.slice/job\n", 2.5},                     // unified, nested
        {"4:memory:/x\n2:cpu,cpuacct:/box\n0::/\n", 1.5},  // version 1
        {"3:cpuset:/\n1:cpu:/free\n", std::nullopt},       // quota -1
        {"1:cpuacct:/box\n", std::nullopt},                // not the cpu controller
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CgroupCpuQuota(c.cgroup, read), c.quota) << c.cgroup;
    }
}

TEST(UsableProcessors, AtLeastOne) {
    EXPECT_GE(UsableProcessors(), 1u);
}

}  // namespace
}  // namespace velgor

#include "processor_count.h"

#include <gtest/gtest.h>

namespace velgor {
namespace {

TEST(CpuQuota, ReadsQuotaOverPeriod) {
    struct Case {
        const char* text;
        std::optional<double> quota;
    };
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

TEST(WorkersFor, NoneOnOneProcessorTwoOnTwoOrThree) {
    struct Case {
        unsigned processors;
        unsigned workers;
    };
    for (const Case& c :
         {Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 2}, Case{8, 5}, Case{15, 10}, Case{64, 47}}) {
        EXPECT_EQ(WorkersFor(c.processors), c.workers) << c.processors;
    }
}

TEST(UsableProcessors, AtLeastOne) {
    EXPECT_GE(UsableProcessors(), 1u);
}

}  // namespace
}  // namespace velgor

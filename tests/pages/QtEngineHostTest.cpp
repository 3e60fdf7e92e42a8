#include "pages/QtEngineHost.h"

#include <gtest/gtest.h>

#include "engine/stats/RuntimeRecords.h"

TEST(QtEngineHost, SchedulerJobsAreAlwaysCurrentAndRowJobsFollowTheGeneration) {
    EXPECT_TRUE(QtEngineHost::isCurrent(Side::Sender, -1, 12345));
    const std::uint32_t g = BeginSenderRun(3);
    EXPECT_TRUE(QtEngineHost::isCurrent(Side::Sender, 3, g));
    BeginSenderRun(3);
    EXPECT_FALSE(QtEngineHost::isCurrent(Side::Sender, 3, g));
}

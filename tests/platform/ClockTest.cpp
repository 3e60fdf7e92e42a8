#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Clock, ModularArithmeticAcrossWrap) {
    EXPECT_EQ(msElapsed(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(msDiff(0x10u, 0xFFFFFFF0u), -0x20);
    EXPECT_TRUE(msReached(0x5u, 0xFFFFFFFFu));
    EXPECT_FALSE(msReached(0xFFFFFFFEu, 0xFFFFFFFFu));
    EXPECT_TRUE(msReached(100u, 100u));
}

TEST(Clock, NowMsFollowsMonotonicNs) {
    const std::uint64_t ns = NowNs();
    const std::uint32_t ms = NowMs();
    EXPECT_LE(msDiff(static_cast<std::uint32_t>(ns / 1'000'000ull), ms), 5);
    EXPECT_GE(msDiff(static_cast<std::uint32_t>(ns / 1'000'000ull), ms), 0);
}

/*
 * Checks that 32-bit millisecond stamps compare by modular difference across the wrap, and that
 * NowMs and TickCount count the same milliseconds as NowNs.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Clock, ModularArithmeticAcrossWrap) {
    EXPECT_EQ(msElapsed(0xFFFFFFF0u, 0x10u), 0x20u);
    EXPECT_EQ(msDiff(0x10u, 0xFFFFFFF0u), -0x20);
    // The first stamp is 6 ms past the second although its number is smaller, so a plain
    // comparison would fail.
    EXPECT_TRUE(msReached(0x5u, 0xFFFFFFFFu));
    EXPECT_FALSE(msReached(0xFFFFFFFEu, 0xFFFFFFFFu));
    EXPECT_TRUE(msReached(100u, 100u));
}

TEST(Clock, NowMsAndTickCountFollowMonotonicNs) {
    // Bracketed by two readings of the nanosecond clock: no bound on how long the calls take.
    const std::uint64_t before = NowNs();
    const std::uint32_t ms = NowMs();
    const std::uint32_t tick = TickCount();
    const std::uint64_t after = NowNs();
    // The cast keeps the low 32 bits, as the millisecond clocks do.
    const auto low = static_cast<std::uint32_t>(before / 1'000'000ull);
    const auto high = static_cast<std::uint32_t>(after / 1'000'000ull);
    EXPECT_TRUE(msReached(ms, low) && msReached(high, ms));
    EXPECT_TRUE(msReached(tick, ms) && msReached(high, tick));
}

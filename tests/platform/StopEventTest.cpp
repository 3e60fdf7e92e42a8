/*
 * Checks an event that stays set until reset, and a timed wait that such an event can cut short.
 * The wait gives true when the event ended it and false when the time ran out. Short waits ignore
 * the event, and a null event leaves only the timer.
 */
#include "platform/StopEvent.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

TEST(StopEvent, StaysSetUntilReset) {
    StopEvent stop;
    EXPECT_FALSE(stop.isSet());
    // A wait of zero is a poll: it gives the present state without blocking.
    EXPECT_FALSE(stop.waitFor(std::chrono::milliseconds(0)));
    stop.set();
    EXPECT_TRUE(stop.waitFor(std::chrono::milliseconds(0)));
    EXPECT_TRUE(stop.waitFor(std::chrono::milliseconds(0)));  // manual reset: still set
    stop.reset();
    EXPECT_FALSE(stop.isSet());
}

TEST(StopEvent, SetFromAnotherThreadReleasesTheWaiter) {
    StopEvent stop;
    std::thread setter([&] { stop.set(); });
    // The thread may set the event before this wait begins; since it stays set, the order does not
    // matter. The 30 seconds only bound a failing run.
    EXPECT_TRUE(stop.waitFor(std::chrono::seconds(30)));
    setter.join();
}

TEST(WaitWithTimer, ShortWaitsOnlyYield) {
    StopEvent stop;
    stop.set();
    // Ten milliseconds or less never looks at the event.
    EXPECT_FALSE(WaitWithTimer(10, &stop));
    EXPECT_FALSE(WaitWithTimer(0, &stop));
    EXPECT_FALSE(WaitWithTimer(-5, nullptr));
}

TEST(WaitWithTimer, SetEventEndsTheWait) {
    StopEvent stop;
    stop.set();
    // Five minutes: a wait that missed the event would show as a stalled run and then as false.
    EXPECT_TRUE(WaitWithTimer(300'000, &stop));
}

TEST(WaitWithTimer, EventSetDuringTheWait) {
    StopEvent stop;
    std::thread setter([&] { stop.set(); });
    EXPECT_TRUE(WaitWithTimer(300'000, &stop));
    setter.join();
}

TEST(WaitWithTimer, TimerEndsTheWaitAfterItsTime) {
    StopEvent stop;
    const std::uint32_t start = NowMs();
    EXPECT_FALSE(WaitWithTimer(11, &stop));
    EXPECT_GE(msElapsed(start, NowMs()), 10u);  // 11 ms less the clock's truncation
    const std::uint32_t again = NowMs();
    EXPECT_FALSE(WaitWithTimer(25, nullptr));
    EXPECT_GE(msElapsed(again, NowMs()), 24u);
}

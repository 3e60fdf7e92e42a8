/*
 * Checks the timer slack a worker thread sets for itself, and that neither form of sleep comes
 * back before its time is up.
 */
#include "engine/base/DeadlineWait.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <thread>

namespace {

TEST(DeadlineWait, WorkerTimerSlackIsOneNanosecond) {
    // Timer slack belongs to a thread, so it is set and read back on the same short-lived one.
    std::thread worker([] {
        SetWorkerTimerSlack();
        EXPECT_EQ(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), 1);
    });
    worker.join();
}

TEST(DeadlineWait, SleepNeverEndsBeforeItsDeadline) {
    const std::uint64_t deadline = platform::NowNs() + 3'000'000;
    SleepUntilNs(deadline);
    EXPECT_GE(platform::NowNs(), deadline);
    const std::uint64_t before = platform::NowNs();
    SleepMs(2);
    EXPECT_GE(platform::NowNs() - before, 2'000'000u);
    SleepUntilNs(before);  // a past deadline returns at once
    const timespec none = TimeLeft(before);
    EXPECT_EQ(none.tv_sec, 0);
    EXPECT_EQ(none.tv_nsec, 0);
}

}  // namespace

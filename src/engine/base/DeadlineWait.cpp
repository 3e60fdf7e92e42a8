/*
 * Turns millisecond waits into absolute monotonic deadlines and sleeps until them; PauseMs takes
 * the same path unless a replacement pause is installed.
 */
#include "engine/base/DeadlineWait.h"

#include "platform/Clock.h"

#include <atomic>
#include <cerrno>
#include <sched.h>
#include <sys/prctl.h>

void SetWorkerTimerSlack() { ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void SleepUntilNs(std::uint64_t deadlineNs) {
    timespec ts{};
    // Splits the deadline as timespec needs it: 2,500,000,000 ns becomes 2 s and 500,000,000 ns.
    ts.tv_sec = static_cast<time_t>(deadlineNs / 1'000'000'000ull);
    ts.tv_nsec = static_cast<long>(deadlineNs % 1'000'000'000ull);
    // The deadline is absolute, so sleeping again after a signal does not lengthen the wait.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void SleepMs(std::uint32_t ms) {
    if (ms == 0) {
        YieldThread();
        return;
    }
    // Widened before multiplying: 5000 ms is 5,000,000,000 ns, more than 32 bits hold.
    SleepUntilNs(platform::NowNs() + static_cast<std::uint64_t>(ms) * 1'000'000ull);
}

namespace {
std::atomic<PauseFunction> g_pause{nullptr};
}  // namespace

void SetPauseFunction(PauseFunction pause) { g_pause.store(pause); }

void PauseMs(std::uint32_t ms) {
    const PauseFunction pause = g_pause.load();
    if (pause != nullptr) pause(ms);
    else SleepMs(ms);
}

void YieldThread() { ::sched_yield(); }

timespec TimeLeft(std::uint64_t deadlineNs) {
    const std::uint64_t now = platform::NowNs();
    timespec ts{};
    // Unsigned subtraction would wrap to a huge wait once the deadline has passed.
    if (deadlineNs > now) {
        const std::uint64_t left = deadlineNs - now;
        ts.tv_sec = static_cast<time_t>(left / 1'000'000'000ull);
        ts.tv_nsec = static_cast<long>(left % 1'000'000'000ull);
    }
    return ts;
}

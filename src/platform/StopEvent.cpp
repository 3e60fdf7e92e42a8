/*
 * A flag under a mutex, with a condition variable that wakes its waiters, and a timed sleep that
 * uses the event when it is given one.
 */
#include "platform/StopEvent.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <sched.h>

namespace platform {

void StopEvent::set() {
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_set = true;
    }
    m_changed.notify_all();
}

void StopEvent::reset() {
    std::lock_guard<std::mutex> g(m_lock);
    m_set = false;
}

bool StopEvent::isSet() const {
    std::lock_guard<std::mutex> g(m_lock);
    return m_set;
}

bool StopEvent::waitFor(std::chrono::nanoseconds timeout) const {
    return waitUntil(std::chrono::steady_clock::now() + timeout);
}

bool StopEvent::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock<std::mutex> g(m_lock);
    // The flag is tested before sleeping and after each wake-up, so an earlier set() is not missed
    // and a spurious wake-up does not end the wait.
    return m_changed.wait_until(g, deadline, [this] { return m_set; });
}

bool WaitWithTimer(int ms, const StopEvent* stop) {
    // This comes before the look at `stop`, so a short wait returns false even when the event is
    // set.
    if (ms <= 10) {
        ::sched_yield();
        return false;
    }
    if (stop) return stop->waitFor(std::chrono::milliseconds(ms));

    // An absolute deadline, so a signal that interrupts the sleep does not stretch it.
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    // Carries whole seconds over: 1500 ms from tv_nsec 700'000'000 gives 1'200'000'000, so tv_sec
    // grows by 2 and tv_nsec is 200'000'000.
    const std::int64_t ns = static_cast<std::int64_t>(deadline.tv_nsec) + static_cast<std::int64_t>(ms % 1000) * 1'000'000;
    deadline.tv_sec += ms / 1000 + static_cast<time_t>(ns / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    return false;
}

}  // namespace platform

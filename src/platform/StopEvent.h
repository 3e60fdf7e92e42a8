// A manual-reset event that stops a worker's wait, and the workers' timed wait. Any thread.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// Stays set from set() until reset(); every waiter is released while it is set.
class StopEvent {
public:
    void set();
    void reset();
    bool isSet() const;

    // Waits at most `timeout` for the event; true when it is set (at once if already set).
    bool waitFor(std::chrono::nanoseconds timeout) const;
    // Waits until the monotonic `deadline` for the event; true when it is set.
    bool waitUntil(std::chrono::steady_clock::time_point deadline) const;

private:
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    bool m_set = false;
};

// Waits `ms` milliseconds, or less when `stop` (may be null) is set first. `ms` of 10 or less
// only yields the processor and returns false. True only when `stop` ended the wait.
bool WaitWithTimer(int ms, const StopEvent* stop);

}  // namespace platform

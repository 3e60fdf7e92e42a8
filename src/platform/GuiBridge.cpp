/*
 * Hands closures to the GUI thread through Qt's event queue, with or without blocking the caller
 * until they have run. One process-wide shutdown flag is tested when work is queued and again when
 * it is dequeued, so jobs still waiting become no-ops. A blocking call and its queued job settle
 * under a shared mutex whether the job runs or is given up.
 */
#include "platform/GuiBridge.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform {

namespace {
std::atomic<bool> g_shutdown{false};

// Waiters re-check shut-down at this period, so BeginGuiShutdown never has to find them.
constexpr auto kShutdownPoll = std::chrono::milliseconds(50);

struct CallState {
    std::mutex lock;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};
}  // namespace

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool PostToGui(std::function<void()> fn) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_shutdown.load()) return false;
    return QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)] {
            if (!g_shutdown.load()) fn();
        },
        Qt::QueuedConnection);
}

bool CallOnGui(const std::function<void()>& fn, std::chrono::milliseconds timeout) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_shutdown.load()) return false;
    if (OnGuiThread()) {
        fn();
        return true;
    }
    // The job holds its own reference and its own copy of fn, since it may be dequeued after a
    // timed-out caller has returned.
    auto state = std::make_shared<CallState>();
    const bool queued = QMetaObject::invokeMethod(
        app,
        [state, fn] {
            {
                // Claiming the job under the lock makes started and abandoned exclusive, so a
                // false return means fn never ran.
                std::lock_guard<std::mutex> g(state->lock);
                if (state->abandoned || g_shutdown.load()) return;
                state->started = true;
            }
            // Runs unlocked so the waiter can keep polling: a 300 ms job started within a 100 ms
            // timeout still returns true.
            fn();
            std::lock_guard<std::mutex> g(state->lock);
            state->finished = true;
            state->done.notify_all();
        },
        Qt::QueuedConnection);
    if (!queued) return false;

    // Adding the maximum timeout to now() would overflow, so it maps to the latest time point
    // instead.
    const auto deadline = timeout == std::chrono::milliseconds::max()
                              ? std::chrono::steady_clock::time_point::max()
                              : std::chrono::steady_clock::now() + timeout;
    std::unique_lock<std::mutex> g(state->lock);
    while (!state->finished) {
        // Once the job runs it finishes; only a job not yet started may be abandoned.
        if (!state->started && (g_shutdown.load() || std::chrono::steady_clock::now() >= deadline)) {
            state->abandoned = true;
            return false;
        }
        state->done.wait_for(g, kShutdownPoll);
    }
    return true;
}

void BeginGuiShutdown() { g_shutdown.store(true); }
bool GuiShutdownBegun() { return g_shutdown.load(); }
void ResetGuiShutdownForTests() { g_shutdown.store(false); }

}  // namespace platform

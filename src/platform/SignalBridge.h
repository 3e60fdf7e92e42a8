// Turns SIGUSR1 (the stop request of a second instance) and SIGTERM (the session ends) into
// signals on the GUI thread, through a self-pipe. Create and destroy on the GUI thread.
#pragma once
#include "platform/UniqueFd.h"

#include <QObject>
#include <memory>
#include <signal.h>

class QSocketNotifier;

namespace platform {

// At most one bridge exists at a time; while it lives it owns the two signals' handlers and
// gives the previous handlers back when destroyed.
class SignalBridge : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

    // False when the pipe or a handler could not be installed (or another bridge is active);
    // the bridge then delivers nothing.
    bool isActive() const { return m_active; }

Q_SIGNALS:
    void stopRequested();   // SIGUSR1
    void sessionEnding();   // SIGTERM

private:
    void drain();

    UniqueFd m_readFd;
    UniqueFd m_writeFd;
    struct sigaction m_oldUsr1 {};
    struct sigaction m_oldTerm {};
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_active = false;
};

// From the first line of main: stop requests (SIGUSR1) are blocked in the calling thread and
// every thread and program it starts, so one that comes while the program starts waits for the
// bridge instead of ending it; outside a bridge's life the handler does nothing, so one that
// comes after the bridge is gone (any thread) ends nothing either. Main thread.
void holdStopRequests();

// While it lives, stop requests reach the calling thread, held ones first: make it once the
// bridge that takes them is active, and let it go before the bridge. GUI thread.
class StopRequestsOpen {
public:
    StopRequestsOpen();
    ~StopRequestsOpen();
    StopRequestsOpen(const StopRequestsOpen&) = delete;
    StopRequestsOpen& operator=(const StopRequestsOpen&) = delete;
};

// Sets the calling thread's mask back to nothing blocked for stop requests: a program started
// from a process that holds them must not inherit the block. Async-signal-safe (after fork).
void releaseStopRequestsForChild();

}  // namespace platform

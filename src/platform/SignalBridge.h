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

}  // namespace platform

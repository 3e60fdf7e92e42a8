#include "platform/SignalBridge.h"

#include <QPointer>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {
// The pipe end the handler writes to; -1 while no bridge is active.
std::atomic<int> g_signalWriteFd{-1};

void onSignal(int signo) {
    const int savedErrno = errno;
    const int fd = g_signalWriteFd.load();
    if (fd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signo);
        // A full pipe already holds a wake-up; the lost byte only repeats a pending signal.
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

void ignoreStopRequest(int) {}

void setStopRequestMask(int how) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    ::pthread_sigmask(how, &set, nullptr);
}
}  // namespace

void holdStopRequests() {
    setStopRequestMask(SIG_BLOCK);
    struct sigaction current {};
    if (::sigaction(SIGUSR1, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) return;
    // A no-op handler, not SIG_IGN: ignoring would drop the held request.
    struct sigaction sa {};
    sa.sa_handler = ignoreStopRequest;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &sa, nullptr);
}

StopRequestsOpen::StopRequestsOpen() { setStopRequestMask(SIG_UNBLOCK); }

StopRequestsOpen::~StopRequestsOpen() { setStopRequestMask(SIG_BLOCK); }

void releaseStopRequestsForChild() { setStopRequestMask(SIG_UNBLOCK); }

SignalBridge::SignalBridge(QObject* parent) : QObject(parent) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_readFd.reset(fds[0]);
    m_writeFd.reset(fds[1]);
    int expected = -1;
    if (!g_signalWriteFd.compare_exchange_strong(expected, m_writeFd.get())) return;

    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(SIGUSR1, &sa, &m_oldUsr1) != 0) {
        g_signalWriteFd.store(-1);
        return;
    }
    if (::sigaction(SIGTERM, &sa, &m_oldTerm) != 0) {
        ::sigaction(SIGUSR1, &m_oldUsr1, nullptr);
        g_signalWriteFd.store(-1);
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_readFd.get(), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalBridge::drain);
    m_active = true;
}

SignalBridge::~SignalBridge() {
    if (!m_active) return;
    // Handlers first: after this no handler can write to the pipe that closes below.
    ::sigaction(SIGUSR1, &m_oldUsr1, nullptr);
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    g_signalWriteFd.store(-1);
    m_notifier.reset();
}

void SignalBridge::drain() {
    bool usr1 = false;
    bool term = false;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = ::read(m_readFd.get(), bytes, sizeof bytes);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            usr1 = usr1 || bytes[i] == SIGUSR1;
            term = term || bytes[i] == SIGTERM;
        }
    }
    // A receiver may destroy the bridge (the program closes): nothing of it is used after.
    const QPointer<SignalBridge> self(this);
    if (usr1) Q_EMIT stopRequested();
    if (term && self) Q_EMIT sessionEnding();
}

}  // namespace platform

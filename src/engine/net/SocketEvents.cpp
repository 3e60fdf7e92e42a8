/*
 * Translates the readiness bits of ppoll into Winsock-style events that collect in m_pending until
 * Enumerate takes them. Select comes first and resets the state; ConnectStarted has to follow it,
 * since Select clears the pending connect. Both Wait forms and Enumerate go through pollOnce,
 * which also keeps the flags that make WRITE, CONNECT and CLOSE one-time reports. Those flags
 * outlive Enumerate, so taking the events does not arm them again.
 */
#include "engine/net/SocketEvents.h"

#include "engine/base/DeadlineWait.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

#include <cerrno>
#include <utility>
#include <poll.h>
#include <sys/socket.h>

using namespace platform;

void SocketEvents::Select(int fd, long mask) {
    m_fd = fd;
    m_mask = mask;
    m_writeArmed = true;
    m_connectPending = false;
    m_closeReported = false;
    m_hungUp = false;
    m_pending = platform::NetworkEvents{};
    m_justPolled = false;
    m_datagramError = 0;
    int type = SOCK_STREAM;
    socklen_t len = sizeof type;
    // A socket whose type cannot be read counts as a stream.
    m_stream = fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type == SOCK_STREAM;
    int accepting = 0;
    len = sizeof accepting;
    // Read just once, here, so listen() has to come before Select for POLLIN to mean ACCEPT.
    m_listening = fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &accepting, &len) == 0 && accepting != 0;
}

void SocketEvents::Deselect() {
    // A stored datagram error survives and can still be taken.
    m_fd = -1;
    m_mask = 0;
    m_justPolled = false;
    m_pending = platform::NetworkEvents{};
}

void SocketEvents::ConnectStarted() {
    m_connectPending = true;
    m_writeArmed = true;
}

void SocketEvents::SendBlocked() { m_writeArmed = true; }

int SocketEvents::TakeDatagramError() {
    const int e = m_datagramError;
    m_datagramError = 0;
    return e;
}

int SocketEvents::socketError() const {
    int err = 0;
    socklen_t len = sizeof err;
    // Reading SO_ERROR also clears it in the kernel, so the value must be kept by whoever asks.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

void SocketEvents::record(long kind, int bit, int error) {
    // Kinds outside the mask are dropped here, while the callers' flags change all the same.
    if ((m_mask & kind) == 0) return;
    m_pending.lNetworkEvents |= kind;
    m_pending.iErrorCode[bit] = error;
}

bool SocketEvents::pollOnce(const timespec* ts, int* wsaError, bool* failed) {
    *failed = false;
    pollfd p{m_fd, 0, 0};
    if (m_fd >= 0) {
        if (m_mask & (FD_READ | FD_ACCEPT)) p.events |= POLLIN;
        if (m_mask & FD_OOB) p.events |= POLLPRI;
        // A pending connect needs POLLOUT even when the mask has no FD_WRITE, as that is how its
        // end shows.
        if (m_connectPending || ((m_mask & FD_WRITE) && m_writeArmed)) p.events |= POLLOUT;
        if ((m_mask & FD_CLOSE) && m_stream && !m_closeReported) p.events |= POLLRDHUP;
    }
    // A socket that can only say "hung up" again is left out, or the wait would spin.
    const bool watch = m_fd >= 0 && p.events != 0 && !(m_hungUp && (p.events & (POLLIN | POLLPRI)) == 0);
    const timespec zero{};
    // With nothing to watch this is a plain sleep for the given time, so a wait still lasts until
    // its deadline.
    const int rc = ::ppoll(watch ? &p : nullptr, watch ? 1 : 0, ts != nullptr ? ts : &zero, nullptr);
    if (rc < 0) {
        // A signal is no failure: WaitUntil polls again with the time then left.
        if (errno == EINTR) return m_pending.lNetworkEvents != 0;
        *failed = true;
        if (wsaError != nullptr) *wsaError = LastWinsockError();
        return false;
    }
    if (rc == 0 || !watch) return m_pending.lNetworkEvents != 0;

    const short r = p.revents;
    if (m_connectPending && (r & (POLLOUT | POLLERR | POLLHUP))) {
        m_connectPending = false;
        const int err = WinsockError(socketError());
        record(FD_CONNECT, FD_CONNECT_BIT, err);
        // After a failed connect WRITE must not follow. On success the code runs on, and the same
        // POLLOUT can report CONNECT and WRITE together.
        if (err != 0) {
            m_writeArmed = false;
            m_hungUp = true;
            return m_pending.lNetworkEvents != 0;
        }
    }
    if (r & POLLIN) record(m_listening ? FD_ACCEPT : FD_READ,
                           m_listening ? FD_ACCEPT_BIT : FD_READ_BIT, 0);
    if (r & POLLPRI) record(FD_OOB, FD_OOB_BIT, 0);
    if ((r & POLLOUT) && m_writeArmed && (m_mask & FD_WRITE)) {
        m_writeArmed = false;
        record(FD_WRITE, FD_WRITE_BIT, 0);
    }
    if (r & (POLLRDHUP | POLLHUP | POLLERR)) {
        if (!m_stream) {
            // Kept aside without recording an event, so an error alone does not end a wait.
            if (r & POLLERR) m_datagramError = WinsockError(socketError());
        } else if (!m_closeReported) {
            m_closeReported = true;
            record(FD_CLOSE, FD_CLOSE_BIT, (r & POLLERR) ? WinsockError(socketError()) : 0);
        } else {
            // poll reports POLLHUP and POLLERR even unasked, so after the one CLOSE a further one
            // marks the socket as hung up.
            m_hungUp = true;
        }
        if (r & POLLHUP) m_hungUp = true;
    }
    return m_pending.lNetworkEvents != 0;
}

WaitResult SocketEvents::WaitUntil(std::uint64_t deadlineNs, int* wsaError) {
    // One poll per wake-up: a ready socket ends the timed poll at once, and Enumerate takes the
    // events this poll found instead of polling again.
    if (m_pending.lNetworkEvents != 0) return WaitResult::Signalled;
    for (;;) {
        bool failed = false;
        const std::uint64_t now = platform::NowNs();
        // The time is read before the poll, so a deadline already past still gets one poll without
        // waiting.
        const timespec left = now >= deadlineNs ? timespec{} : TimeLeft(deadlineNs);
        if (pollOnce(&left, wsaError, &failed)) {
            m_justPolled = true;
            return WaitResult::Signalled;
        }
        if (failed) return WaitResult::Failed;
        if (now >= deadlineNs) return WaitResult::TimedOut;
    }
}

WaitResult SocketEvents::Wait(std::int32_t timeoutMs, int* wsaError) {
    const std::uint64_t ms = timeoutMs > 0 ? static_cast<std::uint64_t>(timeoutMs) : 0;
    return WaitUntil(platform::NowNs() + ms * 1'000'000ull, wsaError);
}

platform::NetworkEvents SocketEvents::Enumerate() {
    bool failed = false;
    // After a wait that found events its result is used once; otherwise a poll without waiting
    // picks up what has arisen. A failure here is not reported, and the events already pending are
    // still returned.
    if (!std::exchange(m_justPolled, false)) pollOnce(nullptr, nullptr, &failed);
    const platform::NetworkEvents out = m_pending;
    m_pending = platform::NetworkEvents{};
    return out;
}

#include "engine/pacing/SocketWait.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "engine/base/DeadlineWait.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint32_t kStopSliceMs = 100;  // a stop is seen within this time

bool stillRunning(const RelaxedAtomic<std::uint8_t>& running) { return running.load() != 0; }

int pollFor(int fd, short pollEvents, std::uint64_t waitNs) {
    const timespec ts{static_cast<time_t>(waitNs / 1'000'000'000ull), static_cast<long>(waitNs % 1'000'000'000ull)};
    pollfd p{fd, pollEvents, 0};
    const int r = ::ppoll(&p, fd >= 0 ? 1 : 0, &ts, nullptr);
    if (r < 0) return errno == EINTR ? 0 : -1;
    return r == 0 ? 0 : p.revents;
}

}  // namespace

int PollUntil(int fd, short pollEvents, std::uint32_t deadlineMs, std::uint32_t sliceMs) {
    const std::uint64_t nowNs = platform::NowNs();
    const std::uint64_t nowMsWide = nowNs / 1'000'000ull;
    const std::int32_t left = platform::msDiff(static_cast<std::uint32_t>(nowMsWide), deadlineMs);
    if (left <= 0) return 0;
    std::uint64_t waitNs;
    if (static_cast<std::uint32_t>(left) > sliceMs) {
        waitNs = std::uint64_t{sliceMs} * 1'000'000ull;
    } else {
        // The instant the millisecond clock reads the deadline.
        waitNs = (nowMsWide + static_cast<std::uint64_t>(left)) * 1'000'000ull - nowNs;
    }
    return pollFor(fd, pollEvents, waitNs);
}

int PollUntilUs(int fd, short pollEvents, std::uint64_t deadlineUs, std::uint32_t sliceMs) {
    const std::uint64_t nowNs = platform::NowNs();
    const std::uint64_t deadlineNs = deadlineUs * 1000u;
    if (nowNs >= deadlineNs) return 0;
    const std::uint64_t sliceNs = std::uint64_t{sliceMs} * 1'000'000ull;
    return pollFor(fd, pollEvents, deadlineNs - nowNs < sliceNs ? deadlineNs - nowNs : sliceNs);
}

SocketWaitPort::SocketWaitPort(int fd, bool tcp, const RelaxedAtomic<std::uint8_t>& running, std::uint8_t& sendAllowed,
                               EchoDrain* drain)
    : m_fd(fd), m_tcp(tcp), m_running(running), m_sendAllowed(sendAllowed), m_drain(drain) {}

std::uint64_t SocketWaitPort::nowUs() { return platform::NowUs(); }

bool SocketWaitPort::running() { return stillRunning(m_running); }

std::uint32_t SocketWaitPort::waitEvents(std::uint64_t deadlineUs, int& error) {
    short want = 0;
    if (m_drain != nullptr) want |= POLLIN;
    if (m_tcp) want |= POLLRDHUP;
    if (!m_sendAllowed) want |= POLLOUT;
    const int r = PollUntilUs(m_fd, want, deadlineUs, kStopSliceMs);
    if (r < 0) {
        error = WinsockError(errno);
        return 0;
    }
    std::uint32_t events = 0;
    if (r & POLLOUT) {
        m_sendAllowed = 1;
        events |= platform::FD_WRITE;
    }
    if ((r & (POLLIN | POLLERR)) && m_drain != nullptr) {
        int err = 0;
        events |= m_drain->drain(err);
        if (err != 0) events |= platform::FD_CLOSE;
    }
    if (m_tcp && (r & (POLLRDHUP | POLLHUP))) {
        // Echoes still queued before the close are taken in first.
        if (m_drain != nullptr) {
            int err = 0;
            m_drain->drain(err);
        }
        events |= platform::FD_CLOSE;
    }
    return events;
}

int WaitWritable(int fd, std::int32_t timeoutMs, const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain,
                 std::uint32_t& events, int& error) {
    const std::uint32_t deadline = platform::NowMs() + static_cast<std::uint32_t>(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (!stillRunning(running)) return 0;
        const short want = static_cast<short>(POLLOUT | (drain != nullptr ? POLLIN : 0));
        const int r = PollUntil(fd, want, deadline, kStopSliceMs);
        if (r < 0) {
            error = WinsockError(errno);
            return -1;
        }
        if (r & (POLLIN | POLLERR)) {
            if (drain != nullptr) {
                int err = 0;
                events |= drain->drain(err);
            }
        }
        if (r & POLLHUP) events |= platform::FD_CLOSE;
        if (r & POLLOUT) return 1;
        if (platform::msReached(platform::NowMs(), deadline)) return 0;
    }
}

SendOutcome SendWholeDraining(int fd, const std::uint8_t* data, std::size_t length, const sockaddr* dest, socklen_t destLen,
                      std::int32_t timeoutMs, const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain, int& error,
                      std::size_t* stoppedAfter) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = dest != nullptr ? ::sendto(fd, data + done, length - done, MSG_NOSIGNAL, dest, destLen)
                                          : ::send(fd, data + done, length - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            error = WinsockError(errno);
            return SendOutcome::Error;
        }
        std::uint32_t events = 0;
        const int w = WaitWritable(fd, timeoutMs, running, drain, events, error);
        if (w < 0) return SendOutcome::WaitFailed;
        if (w == 0 && stillRunning(running)) return SendOutcome::Timeout;
        if (w == 0) {
            if (stoppedAfter != nullptr) *stoppedAfter = done;
            return SendOutcome::Stopped;
        }
    }
    return SendOutcome::Done;
}

SendOutcome SendBatchDraining(int fd, mmsghdr* msgs, unsigned count, std::int32_t timeoutMs,
                              const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain, unsigned& sent, int& error) {
    sent = 0;
    while (sent < count) {
        const int n = ::sendmmsg(fd, msgs + sent, count - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<unsigned>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            error = WinsockError(errno);
            return SendOutcome::Error;
        }
        std::uint32_t events = 0;
        const int w = WaitWritable(fd, timeoutMs, running, drain, events, error);
        if (w < 0) return SendOutcome::WaitFailed;
        if (w == 0) return stillRunning(running) ? SendOutcome::Timeout : SendOutcome::Stopped;
    }
    return SendOutcome::Done;
}

/*
 * Creates non-blocking sockets and gives sending and connecting a time limit on top of them. Each
 * operation tries the system call first and waits in ppoll only when the socket is not ready.
 * Limits become absolute deadlines once, so partial sends, signals and repeated waits do not
 * extend them. Apart from SetIntOption, the functions that take wsaError write through it
 * untested, so it must not be null where they can do so.
 */
#include "engine/net/SocketIo.h"

#include "engine/base/DeadlineWait.h"
#include "engine/net/SocketEvents.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>

namespace {

std::uint64_t deadlineAfter(std::int32_t ms) {
    // A negative time-out counts as 0.
    return platform::NowNs() + static_cast<std::uint64_t>(std::max(ms, 0)) * 1'000'000ull;
}

// Waits until `fd` shows one of `events`, until `deadlineNs`. False on time-out.
bool waitFor(int fd, short events, std::uint64_t deadlineNs, short* revents) {
    for (;;) {
        pollfd p{fd, events, 0};
        // Worked out anew on each pass, so a signal does not restart the time-out.
        const timespec left = TimeLeft(deadlineNs);
        const int rc = ::ppoll(&p, 1, &left, nullptr);
        if (rc > 0) {
            *revents = p.revents;
            return true;
        }
        // A failure of ppoll itself is passed on as POLLERR, which sends the callers to the
        // socket's own error.
        if (rc < 0 && errno != EINTR) {
            *revents = POLLERR;
            return true;
        }
        if (platform::NowNs() >= deadlineNs) return false;
    }
}

int pendingSocketError(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno;
    return err;
}

}  // namespace

platform::UniqueFd CreateEngineSocket(int family, int type, int protocol, int* wsaError) {
    platform::UniqueFd fd(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (!fd) {
        *wsaError = LastWinsockError();
        return fd;
    }
    if (family == AF_INET6 && type != SOCK_RAW) {  // a raw socket has no IPv4-mapped side
        const int on = 1;
        // Keeps the socket off IPv4 traffic, so an IPv4 socket can be bound to the same port
        // beside it.
        if (::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on) != 0) {
            *wsaError = LastWinsockError();
            return platform::UniqueFd();
        }
    }
    *wsaError = 0;
    return fd;
}

bool SetReuseAddress(int fd, int* wsaError) {
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0) return true;
    *wsaError = LastWinsockError();
    return false;
}

bool SetIntOption(int fd, int level, int name, int value) {
    return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

// The mask keeps the top two bits of the second byte: FE 9A gives 0x80 and is link-local, FE D0
// gives 0xC0 and is site-local.
bool IsLinkLocalIPv6(const std::uint8_t (&a)[16]) { return a[0] == 0xFE && (a[1] & 0xC0) == 0x80; }
bool IsSiteLocalIPv6(const std::uint8_t (&a)[16]) { return a[0] == 0xFE && (a[1] & 0xC0) == 0xC0; }

IoResult SendWhole(int fd, const void* data, std::size_t len, const sockaddr* to, socklen_t toLen,
                   std::int32_t timeoutMs, std::size_t* sent, int* wsaError, SocketEvents* events) {
    const auto* bytes = static_cast<const std::byte*>(data);
    const std::uint64_t deadline = deadlineAfter(timeoutMs);
    std::size_t done = 0;
    *wsaError = 0;
    for (;;) {
        // Continues behind what was taken: with 600 of 1000 bytes sent, the next call offers 400
        // from offset 600. MSG_NOSIGNAL turns a broken connection into an error instead of
        // SIGPIPE.
        const ssize_t n = ::sendto(fd, bytes + done, len - done, MSG_NOSIGNAL | MSG_DONTWAIT,
                                   to, to != nullptr ? toLen : 0);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
            // Tested after the call, so a length of 0 still sends one empty datagram.
            if (done >= len) break;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            *sent = done;
            *wsaError = LastWinsockError();
            return IoResult::Failed;
        }
        // The block is waited out here, but the event object must still learn of it, or WRITE
        // would not be reported again.
        if (events != nullptr) events->SendBlocked();
        short revents = 0;
        if (!waitFor(fd, POLLOUT, deadline, &revents)) {
            *sent = done;
            *wsaError = Wsa::kTimedOut;
            return IoResult::TimedOut;
        }
        // With POLLOUT also set the loop goes on, and the next sendto brings up the error itself.
        if ((revents & POLLOUT) == 0 && (revents & (POLLERR | POLLHUP))) {
            const int err = pendingSocketError(fd);
            *sent = done;
            *wsaError = err != 0 ? WinsockError(err) : Wsa::kConnectionReset;
            return IoResult::Failed;
        }
    }
    *sent = done;
    return IoResult::Done;
}

ConnectResult ConnectSocket(int fd, const sockaddr* address, socklen_t length, std::int32_t timeoutMs,
                            const std::function<bool()>& stop, int* wsaError) {
    *wsaError = 0;
    int rc;
    do {
        rc = ::connect(fd, address, length);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) return ConnectResult::Connected;
    if (errno != EINPROGRESS) {
        *wsaError = LastWinsockError();
        return ConnectResult::Failed;
    }
    const std::uint64_t deadline = deadlineAfter(timeoutMs);
    for (;;) {
        // Waits in slices of at most 100 ms so that `stop` is asked in between: a limit of 250 ms
        // is waited as 100, 100 and 50.
        const std::uint64_t step = std::min<std::uint64_t>(deadline, platform::NowNs() + 100'000'000ull);
        short revents = 0;
        if (waitFor(fd, POLLOUT, step, &revents)) {
            const int err = pendingSocketError(fd);
            // A failed connect can make the socket writable too, so POLLOUT counts only without a
            // pending error.
            if (err == 0 && (revents & POLLOUT)) return ConnectResult::Connected;
            *wsaError = WinsockError(err != 0 ? err : ECONNREFUSED);
            return ConnectResult::Failed;
        }
        if (platform::NowNs() >= deadline) {
            *wsaError = Wsa::kTimedOut;
            return ConnectResult::TimedOut;
        }
        // Comes after the deadline test, so a time-out wins over a stop. The socket stays open
        // with its connect under way, and *wsaError stays 0.
        if (stop && stop()) return ConnectResult::Stopped;
    }
}

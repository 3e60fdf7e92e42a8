/*
 * Moves whole buffers over non-blocking sockets while looking blocking to the caller. Each
 * transfer tries recv or send first and goes to waitFor() only when the socket has nothing to give
 * or no room, so data already there costs no poll. waitFor() combines readiness, the deadline and
 * the optional stop descriptor into one IoResult, which the transfers pass on. connectTcp() uses
 * the same wait for a connection in progress.
 */
#include "automation/RpcSocket.h"

#include "platform/Clock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace rpcsocket {

namespace {

// Milliseconds to wait in poll: -1 without a deadline, 0 once it has passed.
int pollTimeout(const Deadline& deadline) {
    if (!deadline) return -1;
    const std::int32_t left = platform::msDiff(platform::NowMs(), *deadline);
    return left > 0 ? left : 0;
}

// Waits until `fd` is ready for `events`; Done, TimedOut, Stopped or Failed.
IoResult waitFor(int fd, short events, const Deadline& deadline, int stopFd) {
    // A signal restarts the wait with the timeout worked out anew from the deadline, so
    // interruptions do not lengthen it.
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
        const int n = ::poll(fds, stopFd >= 0 ? 2 : 1, pollTimeout(deadline));
        if (n < 0) {
            if (errno == EINTR) continue;
            return IoResult::Failed;
        }
        // Looked at first, so a stop wins even when the socket is ready as well.
        if (stopFd >= 0 && (fds[1].revents & POLLIN)) return IoResult::Stopped;
        if (n == 0) return IoResult::TimedOut;
        // An error or hang-up counts as ready too; the caller's next recv or send then tells which
        // it was.
        if (fds[0].revents) return IoResult::Done;
    }
}

}  // namespace

Deadline deadlineIn(std::uint32_t ms) { return platform::NowMs() + ms; }

IoResult readFull(int fd, std::uint8_t* data, std::size_t size, Deadline deadline, int stopFd) {
    std::size_t got = 0;
    // The deadline matters only when a wait is needed: bytes that have already arrived are still
    // read after it. On any result but Done, `data` may be partly filled.
    while (got < size) {
        const ssize_t n = ::recv(fd, data + got, size - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return IoResult::Closed;
        if (errno == EINTR) continue;
        if (errno == ECONNRESET) return IoResult::Closed;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Failed;
        const IoResult w = waitFor(fd, POLLIN, deadline, stopFd);
        if (w != IoResult::Done) return w;
    }
    return IoResult::Done;
}

IoResult writeFull(int fd, const std::uint8_t* data, std::size_t size, Deadline deadline, int stopFd) {
    std::size_t sent = 0;
    while (sent < size) {
        const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The peer has gone, which is reported apart from other errors.
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) return IoResult::Closed;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return IoResult::Failed;
        const IoResult w = waitFor(fd, POLLOUT, deadline, stopFd);
        if (w != IoResult::Done) return w;
    }
    return IoResult::Done;
}

void shutdownAndDrain(int fd, Deadline deadline, std::size_t maxBytes) {
    ::shutdown(fd, SHUT_WR);
    std::uint8_t sink[4096];
    std::size_t dropped = 0;
    // The limit is checked between reads, so the last one may pass it by up to one sink buffer.
    while (dropped < maxBytes) {
        const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
        if (n > 0) {
            dropped += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) return;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return;
        if (waitFor(fd, POLLIN, deadline, -1) != IoResult::Done) return;
    }
}

platform::UniqueFd connectTcp(const std::string& address, std::uint16_t port, std::uint32_t timeoutMs, int& error) {
    error = 0;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // Takes only a dotted IPv4 address; host names are not resolved and give EINVAL.
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) {
        error = EINVAL;
        return {};
    }
    platform::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) {
        error = errno;
        return {};
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return fd;
    if (errno != EINPROGRESS) {
        error = errno;
        return {};
    }
    if (waitFor(fd.get(), POLLOUT, deadlineIn(timeoutMs), -1) != IoResult::Done) {
        error = ETIMEDOUT;
        return {};
    }
    // Writable means the attempt has ended, not that it succeeded; SO_ERROR holds the outcome,
    // such as ECONNREFUSED.
    int soError = 0;
    socklen_t len = sizeof soError;
    ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &soError, &len);
    if (soError != 0) {
        error = soError;
        return {};
    }
    return fd;
}

}  // namespace rpcsocket

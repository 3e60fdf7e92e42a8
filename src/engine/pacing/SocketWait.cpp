/*
 * Waits on a connection's socket with ppoll() and sends whole buffers or batches of datagrams
 * through it. Waits are cut into slices so that the loops around them can re-read the run flag and
 * end early on a stop. A send tries the socket first; when the kernel answers that it is full, the
 * send waits until it is writable, takes in queued echoes through the EchoDrain meanwhile, and
 * carries on from where it got to. Batches try segmentation offload first when the caller passes a
 * UdpSegmentation, which also remembers what was refused.
 */
#include "engine/pacing/SocketWait.h"

#include <netinet/udp.h>
#include <poll.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/base/DeadlineWait.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint32_t kStopSliceMs = 100;  // a stop is seen within this time

bool stillRunning(const RelaxedAtomic<std::uint8_t>& running) { return running.load() != 0; }

// A negative `fd` passes no entry, which makes ppoll a plain sleep. An interrupting signal gives 0
// just like an expired wait, so callers must look at the clock again.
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
    // Counting from the current nanosecond keeps the wait from overshooting: at 5000.3 ms with a
    // deadline of 5010, `left` is 10 but the wait is 9.7 ms.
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
    // Must come before the unsigned subtraction below, where a passed deadline would wrap to a
    // huge number and cost a full slice.
    if (nowNs >= deadlineNs) return 0;
    const std::uint64_t sliceNs = std::uint64_t{sliceMs} * 1'000'000ull;
    return pollFor(fd, pollEvents, deadlineNs - nowNs < sliceNs ? deadlineNs - nowNs : sliceNs);
}

// `running` and `sendAllowed` are kept as references, so both must outlive the port.
SocketWaitPort::SocketWaitPort(int fd, bool tcp, const RelaxedAtomic<std::uint8_t>& running, std::uint8_t& sendAllowed,
                               EchoDrain* drain)
    : m_fd(fd), m_tcp(tcp), m_running(running), m_sendAllowed(sendAllowed), m_drain(drain) {}

std::uint64_t SocketWaitPort::nowUs() { return platform::NowUs(); }

bool SocketWaitPort::running() { return stillRunning(m_running); }

// Polls once for at most one slice, so 0 may come back before the deadline and the caller has to
// call again. A poll failure returns 0 too; `error` tells the difference.
std::uint32_t SocketWaitPort::waitEvents(std::uint64_t deadlineUs, int& error) {
    short want = 0;
    if (m_drain != nullptr) want |= POLLIN;
    if (m_tcp) want |= POLLRDHUP;
    // Asked for only while sending is not yet allowed: a socket with room is writable at once and
    // would cut the pacing wait short.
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
    // poll reports POLLERR without being asked. A failed read becomes FD_CLOSE, while `error` is
    // set for poll failures only.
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

// 0 stands for a stop as well as a time-out; the senders below re-read `running` to tell them
// apart. `events` is only added to, so the caller must initialise it. With a `timeoutMs` of 0 or
// less the deadline has already come and PollUntil returns without polling.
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
        // Looked at after the drain, so echoes are taken in even when the socket can already send.
        if (r & POLLOUT) return 1;
        if (platform::msReached(platform::NowMs(), deadline)) return 0;
    }
}

// Relies on a non-blocking socket, since the time-out starts only at EAGAIN. It starts afresh at
// each full socket, so the whole send may take longer than `timeoutMs`. If a stream takes 4000 of
// 10000 bytes, the next call offers the remaining 6000.
SendOutcome SendWholeDraining(int fd, const std::uint8_t* data, std::size_t length, const sockaddr* dest, socklen_t destLen,
                      std::int32_t timeoutMs, const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain, int& error,
                      std::size_t* stoppedAfter) {
    std::size_t done = 0;
    while (done < length) {
        // Without MSG_NOSIGNAL a stream closed by the peer would raise SIGPIPE instead of
        // returning EPIPE.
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

namespace {

constexpr unsigned kMaxSegments = 64;          // the kernel's limit before 6.11 (128 after)
constexpr std::size_t kMaxSegmentedBytes = 65507;  // one IPv4 datagram's largest payload

// How many of `msgs` lead a run that one segmented send can carry: datagrams of the first one's
// size, then at most one shorter; 0 when fewer than two.
unsigned segmentRun(const mmsghdr* msgs, unsigned count, std::uint32_t maxDatagram) {
    // Sizes 1000, 1000, 400, 1000 give 3: the kernel cuts at a fixed size, so only the last piece
    // may be shorter. With 1472 bytes each the byte limit ends the run at 44 datagrams (64768
    // bytes), before the segment limit does.
    const std::size_t size = msgs[0].msg_hdr.msg_iov[0].iov_len;
    if (count < 2 || size == 0 || size > maxDatagram) return 0;
    unsigned n = 0;
    std::size_t bytes = 0;
    while (n < count && n < kMaxSegments) {
        const std::size_t len = msgs[n].msg_hdr.msg_iov[0].iov_len;
        if (msgs[n].msg_hdr.msg_iovlen != 1 || len > size || len == 0 || bytes + len > kMaxSegmentedBytes) break;
        bytes += len;
        ++n;
        if (len < size) break;
    }
    return n >= 2 ? n : 0;
}

// One sendmsg of `n` datagrams with UDP_SEGMENT; the datagram count, or -1 with errno set.
int sendSegmented(int fd, const mmsghdr* msgs, unsigned n) {
    iovec iov[kMaxSegments];
    for (unsigned i = 0; i < n; ++i) iov[i] = msgs[i].msg_hdr.msg_iov[0];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(std::uint16_t))] = {};
    msghdr h{};
    // One address serves the whole run, hence the rule that a batch has a single destination.
    h.msg_name = msgs[0].msg_hdr.msg_name;
    h.msg_namelen = msgs[0].msg_hdr.msg_namelen;
    h.msg_iov = iov;
    h.msg_iovlen = n;
    h.msg_control = control;
    h.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&h);
    c->cmsg_level = SOL_UDP;
    c->cmsg_type = UDP_SEGMENT;
    c->cmsg_len = CMSG_LEN(sizeof(std::uint16_t));
    // Fits 16 bits because segmentRun accepts no datagram above kMaxSegmentedBytes.
    const auto size = static_cast<std::uint16_t>(msgs[0].msg_hdr.msg_iov[0].iov_len);
    std::memcpy(CMSG_DATA(c), &size, sizeof size);
    return ::sendmsg(fd, &h, MSG_NOSIGNAL) < 0 ? -1 : static_cast<int>(n);
}

}  // namespace

SendOutcome SendBatchDraining(int fd, mmsghdr* msgs, unsigned count, std::int32_t timeoutMs,
                              const RelaxedAtomic<std::uint8_t>& running, EchoDrain* drain, unsigned& sent, int& error,
                              UdpSegmentation* segmentation) {
    sent = 0;
    while (sent < count) {
        const unsigned run =
            segmentation != nullptr ? segmentRun(msgs + sent, count - sent, segmentation->maxDatagram) : 0;
        int n;
        if (run != 0) {
            n = sendSegmented(fd, msgs + sent, run);
            // Lowering the limit below this datagram's size makes segmentRun return 0 for it on
            // the next pass, so the retry cannot loop: 1472 refused sets 1471. The limit lives in
            // the caller's object and holds for later batches too.
            if (n < 0 && (errno == EINVAL || errno == EMSGSIZE)) {
                // The route's MTU is below this size (or the kernel knows no UDP_SEGMENT): those
                // datagrams go one by one from now on.
                segmentation->maxDatagram = static_cast<std::uint32_t>(msgs[sent].msg_hdr.msg_iov[0].iov_len) - 1;
                continue;
            }
            if (n < 0 && (errno == EIO || errno == ENOPROTOOPT || errno == EOPNOTSUPP)) {
                segmentation->maxDatagram = 0;  // no checksum offload on the way out, or IPsec
                continue;
            }
        } else {
            n = ::sendmmsg(fd, msgs + sent, count - sent, MSG_NOSIGNAL);
        }
        // sendmmsg may stop early; the datagram that failed is then first in the next call, which
        // returns its error. That keeps msgs[sent] the one the outcome belongs to.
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

/*
 * Takes data from a receiver row's socket without blocking, counts it and hands it on according to
 * the row's working mode. ReceiveOnce() picks the TCP stream path or the UDP batch path; both feed
 * the interval, RTT and volume statistics, and in the Echoer modes copy the data into a ring of
 * echo slots. EchoSend() empties that ring back to the peers. All state is in the row's global
 * context and runtime record, so callers pass just the row index. An echoing caller has to call
 * EchoSend() between receives, or the ring fills up and new data is counted as not echoed.
 */
#include "engine/receiver/ReceivePath.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/DestinationFile.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/net/RttHeader.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/net/SocketEvents.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

namespace {

// Time limit for one whole EchoSend() call, shared by all the messages it sends.
constexpr std::int32_t kEchoWaitMs = 500;
constexpr int kNoBufferRetries = 50;  // 10 ms apart: half a second of a full send buffer

// Looks at the row's current record on each call, not at a copy made when the run started.
bool isTcpRow(int n) { return IsTcp(g_Context.receiver[n]); }

bool traced(std::int32_t level) { return FlowmillTrace().enabled(level); }
bool running(const ReceiverContext& ctx) { return g_bReceiverRunning.load() != 0 && ctx.inUse.load() != 0; }

// Built byte by byte, so the data needs no alignment and the host's byte order does not matter: 78
// 56 34 12 gives 0x12345678.
std::uint32_t readLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Receive intervals for the echo-timing trace (mask bit 0x20 only).
void noteReceiveInterval(ReceiverRuntimeRecord& rec) {
    if (!traced(TraceLevel::EchoTiming)) return;
    const std::uint32_t now = platform::TickCount();
    // Zero stands for no earlier receive, so the first one just sets the starting point. Receives
    // at ticks 1000, 1010 and 1030 add 10 and 20, giving a sum of 30 and a count of 2.
    if (rec.lastReceiveTick == 0) {
        rec.lastReceiveTick = now;
        return;
    }
    rec.receiveIntervalSum.fetch_add(now - rec.lastReceiveTick);
    rec.receiveIntervalCount.fetch_add(1);
    rec.lastReceiveTick = now;
}

void queueEcho(ReceiverContext& ctx, ReceiverRuntimeRecord& rec, int n, const std::uint8_t* data, std::uint32_t bytes,
               bool udp, const sockaddr_in6* peer, socklen_t peerLength) {
    const std::uint32_t w = ctx.echoWriteIndex;
    // A busy slot at the write index means that the ring is full. The new data is dropped and the
    // waiting data kept.
    if (ctx.echoSlotBusy[w]) {
        WriteTrace(TraceLevel::Automation, "Fmill :Echoer modes - Overrun in waiting queue for cnx %d", n + 1);
        // The unit differs: UDP counts one lost datagram, TCP counts the lost bytes.
        rec.notEchoed.add(udp ? 1 : static_cast<std::int32_t>(bytes));
        return;
    }
    // Copied because the next receive reuses the receive buffers. The length is not tested here,
    // so the caller must not pass more than one slot holds.
    std::memcpy(ctx.echoBuffers[w], data, bytes);
    ctx.echoDescriptors[w].iov_len = bytes;
    ctx.echoSlotBusy[w] = 1;
    // TCP passes no peer, since the connection itself gives the destination; for UDP the sender's
    // address becomes the echo's destination.
    if (peer != nullptr) {
        ctx.echoPeers[w] = *peer;
        ctx.echoPeerLengths[w] = peerLength;
    }
    ctx.echoQueuedBytes += bytes;
    ctx.echoWriteIndex = (w + 1) % kEchoSlots;
}

// Sequence check of one header: a match marks the first header seen, a gap is one error.
bool sequenceMatches(ReceiverContext& ctx, int n, const RttHeader& h) {
    const bool match = h.sequence == ctx.expectedSequence;
    if (match) g_ReceiverRecords[n].firstHeaderSeen = 1;
    else AddSequenceError(Side::Receiver, n);
    // Expectation follows the header just seen, so a gap is counted once. With 5 expected and 8
    // received there is one error and 9 is expected next; a following 9 matches again.
    ctx.expectedSequence = h.sequence + 1;
    return match;
}

void parseDatagram(ReceiverContext& ctx, int n, const std::uint8_t* data, std::uint32_t bytes, int generatorWait) {
    const std::uint8_t* payload = data;
    std::uint32_t length = bytes;
    // The length test comes first, so a short datagram is not read beyond its end. Data without
    // the full header or its magic number is taken as payload from the first byte.
    if (bytes >= kRttHeaderBytes && readLe32(data) == RTT_MAGIC_SENDER) {
        const RttHeader h = ReadRttHeader(data);
        // Saved for the trace, as sequenceMatches() moves the expectation on.
        const std::uint32_t expected = ctx.expectedSequence;
        if (!sequenceMatches(ctx, n, h))
            WriteTrace(TraceLevel::General, "Fmill:Seq expect %u rcv %u on cnx %d", expected, h.sequence, n + 1);
        AddTransitSample(n, h);
        payload += kRttHeaderBytes;
        length -= kRttHeaderBytes;
    }
    // The file gets the payload without the header. In the headers-only batch, data may hold fewer
    // bytes than the length says; that is harmless here because such a row is not in a file mode
    // and generatorWait is 0.
    if (generatorWait != 0 || IsFileMode(ctx.workingMode)) WriteDestFile(n, payload, length);
}

bool sameSource(const ReceiverContext& ctx, const sockaddr_in6& source) {
    // Only the address is compared, not the port, so a sender may use any source port. A family
    // other than AF_INET6 is compared as IPv4.
    if (ctx.resolvedFamily == AF_INET6) {
        const auto& want = reinterpret_cast<const sockaddr_in6&>(ctx.resolvedAddress);
        return source.sin6_family == AF_INET6 && std::memcmp(&want.sin6_addr, &source.sin6_addr, 16) == 0;
    }
    const auto& want = reinterpret_cast<const sockaddr_in&>(ctx.resolvedAddress);
    const auto& got = reinterpret_cast<const sockaddr_in&>(source);
    return got.sin_family == AF_INET && want.sin_addr.s_addr == got.sin_addr.s_addr;
}

// One datagram of a batch, `bytes` long, at `data` (whole, or its first bytes in the Absorber's
// batch); false when the Coming From filter drops it.
bool takeDatagram(ReceiverContext& ctx, int n, const std::uint8_t* data, const sockaddr_in6& source, std::uint32_t bytes,
                  socklen_t peerLength) {
    // The filter comes before all counting, so a dropped datagram changes no volume, sequence or
    // interval figure and is not echoed.
    if (!PassesComingFrom(ctx, source)) return false;
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[n];
    if (IsEchoMode(ctx.workingMode)) queueEcho(ctx, rec, n, data, bytes, true, &source, peerLength);
    // Remembers the latest accepted sender. An IPv4 address was stored in the larger IPv6
    // structure, so its bytes are copied out.
    if (ctx.isIPv6) ctx.peerV6 = source;
    else std::memcpy(&ctx.peerV4, &source, sizeof ctx.peerV4);
    ctx.receivedBytes = bytes;
    WriteTrace(TraceLevel::Detail, "Fmill:RTh WSARecvXX %u bytes on socket %d for cnx %d", bytes, ctx.socket.load(), n + 1);
    noteReceiveInterval(rec);
    parseDatagram(ctx, n, data, bytes, 0);
    // The volume includes the RTT header: it is the whole datagram's length, not that of the
    // payload.
    AddReceiverReceivedVolume(n, static_cast<std::int32_t>(bytes));
    return true;
}

// Only the data's length and RTT header count: no echo, no file, no Generator mode.
bool headersOnly(const ReceiverContext& ctx) {
    return !IsEchoMode(ctx.workingMode) && !IsFileMode(ctx.workingMode) && !IsGeneratorMode(ctx.workingMode);
}

// Receives many datagrams but copies just the start of each into small slots cut from the receive
// buffers, since nothing behind the header is used in these modes.
ReceiveOutcome receiveHeaders(ReceiverContext& ctx, int n, bool* more) {
    const int fd = ctx.socket.load();
    for (int i = 0; i < kHeaderBatch; ++i) {
        msghdr& h = ctx.headerMessages[i].msg_hdr;
        // Refilled for each call, because the kernel overwrites fields such as the name length and
        // flags.
        h = msghdr{};
        h.msg_name = &ctx.headerPeers[i];
        h.msg_namelen = sizeof ctx.headerPeers[i];
        // Slot i starts i * kHeaderSlotBytes into the buffers, so the slots do not overlap.
        ctx.headerDescriptors[i] = iovec{ctx.receiveBuffers[0] + static_cast<std::size_t>(i) * kHeaderSlotBytes, kHeaderSlotBytes};
        h.msg_iov = &ctx.headerDescriptors[i];
        h.msg_iovlen = 1;
    }
    WriteTrace(TraceLevel::Detail, "Fmill:RTh WSARecvFrom called on socket %d for cnx %d", fd, n + 1);
    int got = -1;
    do {
        // With MSG_TRUNC msg_len is the datagram's real length even when it is longer than the
        // slot, so the volume stays right although the rest is discarded.
        got = ::recvmmsg(fd, ctx.headerMessages, kHeaderBatch, MSG_DONTWAIT | MSG_TRUNC, nullptr);
    } while (got < 0 && errno == EINTR);
    // For UDP an error counts as nothing received, just like an empty queue; it does not end the
    // row.
    if (got <= 0) return ReceiveOutcome::Nothing;
    int taken = 0;
    for (int i = 0; i < got; ++i) {
        const mmsghdr& m = ctx.headerMessages[i];
        const auto* data = static_cast<const std::uint8_t*>(ctx.headerDescriptors[i].iov_base);
        if (takeDatagram(ctx, n, data, ctx.headerPeers[i], m.msg_len, m.msg_hdr.msg_namelen)) ++taken;
    }
    ctx.receivedBytes = 0;
    // A full batch suggests that more is queued; a smaller one means that the queue ran empty.
    if (more != nullptr) *more = got == kHeaderBatch;
    return taken > 0 ? ReceiveOutcome::Taken : ReceiveOutcome::Filtered;
}

ReceiveOutcome receiveBatch(ReceiverContext& ctx, int n, bool* more) {
    if (headersOnly(ctx)) return receiveHeaders(ctx, n, more);
    const int fd = ctx.socket.load();
    std::uint32_t count = ctx.receiveDescriptorCount;
    // A count outside 1 to kReceiveDescriptors falls back to all descriptors, which also keeps the
    // loops within the arrays.
    if (count < 1 || count > kReceiveDescriptors) count = kReceiveDescriptors;
    for (std::uint32_t i = 0; i < count; ++i) {
        msghdr& h = ctx.receiveMessages[i].msg_hdr;
        h = msghdr{};
        h.msg_name = &ctx.receivePeers[i];
        h.msg_namelen = sizeof ctx.receivePeers[i];
        // Only the length is set here. The descriptor's base must already point to
        // receiveBuffers[i], because the data is read from there after the call.
        ctx.receiveDescriptors[i].iov_len = kReceiveBufferBytes;
        h.msg_iov = &ctx.receiveDescriptors[i];
        h.msg_iovlen = 1;
    }
    WriteTrace(TraceLevel::Detail, "Fmill:RTh WSARecvFrom called on socket %d for cnx %d", fd, n + 1);
    int got = -1;
    do {
        got = ::recvmmsg(fd, ctx.receiveMessages, count, MSG_DONTWAIT, nullptr);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return ReceiveOutcome::Nothing;
    int taken = 0;
    for (int i = 0; i < got; ++i) {
        const mmsghdr& m = ctx.receiveMessages[i];
        if (takeDatagram(ctx, n, ctx.receiveBuffers[i], ctx.receivePeers[i], m.msg_len, m.msg_hdr.msg_namelen)) ++taken;
    }
    ctx.receivedBytes = 0;
    if (more != nullptr) *more = static_cast<std::uint32_t>(got) == count;
    return taken > 0 ? ReceiveOutcome::Taken : ReceiveOutcome::Filtered;
}

// Pieces of the read size one receive takes at most: the Echoer modes queue each piece in an
// echo slot and take one; the other modes take as many as fit in 256 KiB of the receive buffers
// (contiguous), which saves system calls without changing what is counted.
std::size_t piecesPerReceive(const ReceiverContext& ctx, std::size_t pieceBytes) {
    if (IsEchoMode(ctx.workingMode)) return 1;
    constexpr std::size_t kBytesPerReceive = 256 * 1024;
    const std::size_t pieces = kBytesPerReceive / pieceBytes;
    // The piece size must not be 0. Pieces of 8192 bytes give 262144 / 8192 = 32 and pieces of
    // 1460 bytes give 179, unless kReceiveDescriptors is lower; a piece larger than 256 KiB still
    // gives 1.
    return pieces < 1 ? 1 : (pieces > kReceiveDescriptors ? kReceiveDescriptors : pieces);
}

ReceiveOutcome receiveStream(ReceiverContext& ctx, int n, bool* more) {
    std::size_t piece = ctx.receiveDescriptors[0].iov_len;
    if (piece == 0 || piece > kReceiveBufferBytes) piece = kReceiveBufferBytes;  // a slot never set up
    std::uint8_t* data = ctx.receiveBuffers[0];
    // The read may run across several receive buffers, which works because they are contiguous.
    const std::size_t want = piece * piecesPerReceive(ctx, piece);
    ssize_t got = -1;
    do {
        got = ::recv(ctx.socket.load(), data, want, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    // An empty socket is a normal result; any other error is reported as a closed connection.
    if (got < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? ReceiveOutcome::Nothing : ReceiveOutcome::Closed;
    // Zero bytes from recv on a stream means that the peer has ended its sending side.
    if (got == 0) return ReceiveOutcome::Closed;
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[n];
    // Each piece of the read size counts as one read of the stream, as a read of that size would.
    for (std::size_t at = 0; at < static_cast<std::size_t>(got); at += piece) {
        // The last piece may be shorter: 10000 bytes with a piece size of 4096 are handled as
        // 4096, 4096 and 1808.
        const auto bytes = static_cast<std::uint32_t>(std::min(piece, static_cast<std::size_t>(got) - at));
        ctx.receivedBytes = bytes;
        if (IsEchoMode(ctx.workingMode)) queueEcho(ctx, rec, n, data + at, bytes, false, nullptr, 0);
        WriteTrace(TraceLevel::Detail, "Fmill:RTh WSARecvXX %u bytes on socket %d for cnx %d", bytes, ctx.socket.load(),
                   n + 1);
        noteReceiveInterval(rec);
        ParseTcpRttStreamAt(n, data + at, bytes, 0);
    }
    ctx.receivedBytes = 0;
    // Getting all that was asked for suggests that more is waiting in the socket.
    if (more != nullptr) *more = static_cast<std::size_t>(got) == want;
    return ReceiveOutcome::Taken;
}

// Waits until `fd` can take data or `deadlineNs` passes; false on the time-out.
bool waitSendRoom(int fd, std::uint64_t deadlineNs) {
    for (;;) {
        // The time left is worked out anew on each pass, so an interrupting signal does not
        // lengthen the wait. After a poll that timed out, this test ends the loop.
        const std::uint64_t now = platform::NowNs();
        if (now >= deadlineNs) return false;
        pollfd p{fd, POLLOUT, 0};
        const timespec left = TimeLeft(deadlineNs);
        const int rc = ::ppoll(&p, 1, &left, nullptr);
        // Also true when poll reports an error or hang-up; the repeated send then returns the
        // actual error.
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return true;  // the send reports the failure
    }
}

// How one step of an echo send ended; Retry sends the rest again.
enum class EchoStep { Sent, Retry, TimedOut, Failed };

// Handles a failed echo send.
EchoStep echoSendError(ReceiverContext& ctx, int fd, std::uint64_t deadlineNs, int& noBufferRetries) {
    // Saved first, because the wait and trace calls below can change errno.
    const int err = errno;
    if (err == EINTR) return EchoStep::Retry;
    if (err == EAGAIN || err == EWOULDBLOCK) {
        if (waitSendRoom(fd, deadlineNs)) return EchoStep::Retry;
        // The event object learns that the send blocked, and EchoSend() marks the row as not
        // writable. In the UDP thread the next FD_WRITE sets it writable again.
        if (ctx.events != nullptr) ctx.events->SendBlocked();
        return EchoStep::TimedOut;
    }
    // Poll can report room while the system is still short of buffers, so this case sleeps
    // instead. The caller holds the counter, so the limit covers the whole echo send, and
    // running() ends the retries when the receiver stops.
    if (err == ENOBUFS && ++noBufferRetries <= kNoBufferRetries && running(ctx)) {
        SleepMs(10);
        return EchoStep::Retry;
    }
    const int wsa = WinsockError(err);
    // Clearing inUse makes the running() tests fail, so the row's thread leaves its loop and
    // cleans up.
    if (IsBrokenConnection(wsa)) ctx.inUse.store(0);
    // Put back so that the caller finds the send's own error.
    errno = err;
    return EchoStep::Failed;
}

EchoStep sendUdpEcho(ReceiverContext& ctx, int n, int count, std::uint64_t deadlineNs) {
    const int fd = ctx.socket.load();
    int done = 0;
    int noBufferRetries = 0;
    WriteTrace(TraceLevel::Automation, "Fmill:echoing %zu bytes in UDP for Cnx %d", ctx.echoSendDescriptors[0].iov_len,
               n + 1);
    while (done < count) {
        // The kernel may accept fewer messages than offered. With 8 to send and 5 accepted, those
        // 5 are counted and the next call starts at index 5.
        const int sent = ::sendmmsg(fd, ctx.echoMessages + done, static_cast<unsigned>(count - done),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            for (int j = done; j < done + sent; ++j)
                AddReceiverSentVolume(n, static_cast<std::int32_t>(ctx.echoMessages[j].msg_len));
            done += sent;
            continue;
        }
        const EchoStep step = echoSendError(ctx, fd, deadlineNs, noBufferRetries);
        // Messages not yet sent are given up here, because EchoSend() has already freed their
        // slots.
        if (step != EchoStep::Retry) return step;
    }
    return EchoStep::Sent;
}

// Sends the pieces as one gathered stream and goes on after partial sends. It moves the entries of
// echoSendDescriptors, which are copies, so the slots' own descriptors keep their start addresses.
EchoStep sendTcpEcho(ReceiverContext& ctx, int n, int count, std::uint64_t total, std::uint64_t deadlineNs) {
    const int fd = ctx.socket.load();
    iovec* iov = ctx.echoSendDescriptors;
    int left = count;
    int noBufferRetries = 0;
    while (left > 0) {
        msghdr m{};
        m.msg_iov = iov;
        m.msg_iovlen = static_cast<std::size_t>(left);
        const ssize_t sent = ::sendmsg(fd, &m, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            const EchoStep step = echoSendError(ctx, fd, deadlineNs, noBufferRetries);
            if (step != EchoStep::Retry) return step;
            continue;
        }
        auto rest = static_cast<std::size_t>(sent);
        // Skips the pieces sent in full, then shortens the one cut in the middle. With pieces of
        // 1000, 1000 and 500 bytes and 1300 sent, the first is skipped and the second goes on at
        // byte 300 with 700 left.
        while (left > 0 && rest >= iov->iov_len) {
            rest -= iov->iov_len;
            ++iov;
            --left;
        }
        if (left > 0) {
            iov->iov_base = static_cast<std::uint8_t*>(iov->iov_base) + rest;
            iov->iov_len -= rest;
        }
    }
    // Counted once, after the socket has accepted the last byte.
    AddReceiverSentVolume(n, static_cast<std::int32_t>(total));
    return EchoStep::Sent;
}

}  // namespace

// Without a resolved address there is no filter. In a joined group the resolved address is the
// group's and not a sender's, so comparing it with the source would reject valid data.
bool PassesComingFrom(const ReceiverContext& ctx, const sockaddr_in6& source) {
    return ctx.resolvedFamily == 0 || ctx.groupJoined != 0 || sameSource(ctx, source);
}

ReceiveOutcome ReceiveOnce(int n, bool* more) {
    // Cleared before anything can return, so the caller finds a defined value on all paths.
    if (more != nullptr) *more = false;
    if (!IsConnectionIndex(n)) return ReceiveOutcome::Closed;
    ReceiverContext& ctx = g_ReceiverContext[n];
    ctx.receivedBytes = 0;
    return isTcpRow(n) ? receiveStream(ctx, n, more) : receiveBatch(ctx, n, more);
}

// Reduces the outcome to 1 or 0. An empty socket counts as success; a fully filtered batch, a
// closed connection and an invalid row give 0.
int RecvCb(int n) {
    if (!IsConnectionIndex(n)) {
        WriteTrace(TraceLevel::General, "Fmill:RecvCb with invalid cnx %d", n);
        return 0;
    }
    const ReceiveOutcome r = ReceiveOnce(n);
    return r == ReceiveOutcome::Taken || r == ReceiveOutcome::Nothing ? 1 : 0;
}

// Sends all that waits in the ring, oldest first. Returns 1 when it was sent, when there was
// nothing to send and when the time ran out; 0 is for a failed send or an invalid row.
int EchoSend(int n) {
    if (!IsConnectionIndex(n)) return 0;
    ReceiverContext& ctx = g_ReceiverContext[n];
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[n];
    const bool timing = traced(TraceLevel::EchoTiming);
    const std::uint32_t start = timing ? platform::NowMs() : 0;
    const bool udp = !isTcpRow(n);

    int count = 0;
    std::uint64_t total = 0;
    while (count < kEchoSlots && ctx.echoSlotBusy[ctx.echoReadIndex]) {
        const std::uint32_t r = ctx.echoReadIndex;
        // A copy, because the TCP send changes the start and length of its descriptors.
        ctx.echoSendDescriptors[count] = ctx.echoDescriptors[r];
        if (udp) {
            msghdr& h = ctx.echoMessages[count].msg_hdr;
            h = msghdr{};
            h.msg_name = &ctx.echoPeers[r];
            h.msg_namelen = ctx.echoPeerLengths[r];
            h.msg_iov = &ctx.echoSendDescriptors[count];
            h.msg_iovlen = 1;
        }
        total += ctx.echoDescriptors[r].iov_len;
        // The slot is freed before its data is sent, so the send must end before queueEcho() runs
        // again for this row. What a timed-out or failed send leaves over is not tried again.
        ctx.echoSlotBusy[r] = 0;
        ctx.echoReadIndex = (r + 1) % kEchoSlots;
        ++count;
    }
    ctx.echoQueuedBytes = 0;
    if (count == 0) return 1;

    // One deadline for the whole call: 500 ms become 500,000,000 ns.
    const std::uint64_t deadlineNs = platform::NowNs() + kEchoWaitMs * 1'000'000ull;
    const EchoStep step = udp ? sendUdpEcho(ctx, n, count, deadlineNs) : sendTcpEcho(ctx, n, count, total, deadlineNs);
    // A peer that reads too slowly is no failure; the row goes on and is just marked as not
    // writable.
    if (step == EchoStep::TimedOut) {
        ctx.writable = 0;
        return 1;
    }
    if (step == EchoStep::Failed) {
        ctx.receivedBytes = 0;
        return 0;
    }
    if (timing) {
        // Reached after a complete send only, so time-outs and failures do not enter the echo
        // times.
        const std::uint32_t elapsed = platform::NowMs() - start;
        rec.echoTimeSum.fetch_add(elapsed);
        rec.echoCount.fetch_add(1);
        if (elapsed != 0)
            WriteTrace(TraceLevel::EchoTiming, "Fmill:RTh send %u bytes in echo for cnx %d : %u ms", ctx.receivedBytes,
                       n + 1, elapsed);
    }
    ctx.receivedBytes = 0;
    ctx.writable = 1;
    return 1;
}

void ParseUdpRttHeader(int n, std::uint32_t bytes, int generatorWait) {
    if (!IsConnectionIndex(n)) return;
    ReceiverContext& ctx = g_ReceiverContext[n];
    // Limited to one buffer, so a wrong length cannot take the parser past the datagram in
    // receiveBuffers[0]. A non-zero generatorWait sends the payload to the destination file
    // whatever the mode.
    if (bytes > kReceiveBufferBytes) bytes = kReceiveBufferBytes;
    parseDatagram(ctx, n, ctx.receiveBuffers[0], bytes, generatorWait);
}

// Jitter is the difference between the arrival gap and the send gap of two headers. Arrivals at
// 1000 and 1025 ms with stamps 500 and 520 give |25 - 20| = 5 ms. The two clocks need not agree,
// since only gaps are compared.
void AddTransitSample(int n, const RttHeader& header) {
    if (!IsConnectionIndex(n)) return;
    ReceiverContext& ctx = g_ReceiverContext[n];
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[n];
    const std::uint32_t now = platform::NowMs();
    // The first header has no predecessor, so it gives no sample and just fills in the values
    // below.
    if (rec.firstHeaderSeen == 1 && ctx.lastHeaderArrival != 0) {
        // The cast to 32 signed bits keeps the gap right when the millisecond counter wraps: from
        // 0xFFFFFFF0 to 0x10 is 32 ms. The subtraction is then done in 64 bits, where it cannot
        // overflow.
        const auto arrival = static_cast<std::int64_t>(static_cast<std::int32_t>(now - ctx.lastHeaderArrival));
        const auto sent = static_cast<std::int64_t>(static_cast<std::int32_t>(header.sendTime - ctx.lastHeaderStamp));
        AddJitterSample(Side::Receiver, n, static_cast<std::uint32_t>(std::llabs(arrival - sent)));
    }
    // Stored after the sample has used the old values, and also when no sample was taken.
    ctx.lastHeaderArrival = now;
    ctx.lastHeaderStamp = header.sendTime;
    rec.firstHeaderSeen = 1;
}

// Writes to the file held in the row's context; for UDP rows RcvUDPThread opens it before the
// first receive and closes it after the socket.
void WriteDestFile(int n, const void* buffer, std::size_t length) {
    if (!IsConnectionIndex(n)) return;
    WriteDestinationFile(g_ReceiverContext[n].destinationFile, buffer, length, "Fmill:Recv Write in Dest file failed cause %d");
}

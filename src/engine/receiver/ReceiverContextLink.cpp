/*
 * Gives the generator access to one receiver slot, mostly by returning references into the slot,
 * so what the generator changes is seen directly by the receive thread that owns it. The one
 * method with real work is receivePending, which does a non-blocking receive, filters UDP sources,
 * and passes the bytes to the same header parsers as the normal receive path. Releasing the slot
 * clears its `inUse` flag and leaves the socket and files to the owning thread.
 */
#include "engine/receiver/ReceiverContextLink.h"

#include <cerrno>
#include <cstring>

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "engine/receiver/ReceivePath.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/ReceiverSetup.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/base/WinsockErrors.h"

// The index is used without a check, so the caller must pass a valid slot number. Because isTcp
// also looks up the receiver row by it, that means 0..15.
ReceiverContextLink::ReceiverContextLink(int n) : m_n(n), m_ctx(g_ReceiverContext[n]) {}

int ReceiverContextLink::socket() const { return m_ctx.socket.load(); }
bool ReceiverContextLink::isTcp() const {
    return IsTcp(g_Context.receiver[m_n]);
}
bool ReceiverContextLink::isIPv6() const { return m_ctx.isIPv6 != 0; }
// Returns a pointer into the slot, not a copy, so a later UDP receive changes the address behind
// it. `length` is set to match the family.
const sockaddr* ReceiverContextLink::peer(socklen_t& length) const {
    if (m_ctx.isIPv6) {
        length = sizeof m_ctx.peerV6;
        return reinterpret_cast<const sockaddr*>(&m_ctx.peerV6);
    }
    length = sizeof m_ctx.peerV4;
    return reinterpret_cast<const sockaddr*>(&m_ctx.peerV4);
}
std::uint8_t* ReceiverContextLink::generatorBuffer() { return m_ctx.generatorBuffer; }
std::uint32_t& ReceiverContextLink::sequenceNumber() { return m_ctx.sequenceNumber; }
ValueGeneratorState& ReceiverContextLink::sizeGenerator() { return m_ctx.sizeGenerator; }
ValueGeneratorState& ReceiverContextLink::delayGenerator() { return m_ctx.delayGenerator; }
ContentGeneratorState& ReceiverContextLink::contentGenerator() { return m_ctx.contentGenerator; }
platform::UniqueFd& ReceiverContextLink::sourceFile() { return m_ctx.sourceFile; }
std::int32_t& ReceiverContextLink::delayCarryMs() { return m_ctx.delayCarryMs; }
std::uint8_t& ReceiverContextLink::sendAllowed() { return m_ctx.sendAllowed; }
std::uint32_t& ReceiverContextLink::firstDataTime() { return m_ctx.firstDataTime; }
void ReceiverContextLink::releaseSlot() { m_ctx.inUse.store(0); }
void ReceiverContextLink::releaseClosed() { m_ctx.inUse.store(0); }
void ReceiverContextLink::report(const char* line) { ReportReceiverError(m_n, line); }
void ReceiverContextLink::setGeneratorFailed(bool failed) { m_ctx.generatorFailed = failed ? 1 : 0; }

// `error` is written for Failed alone; with the other results it keeps the caller's value.
PeerReceive ReceiverContextLink::receivePending(int& error) {
    const int fd = m_ctx.socket.load();
    const bool tcp = isTcp();
    // The IPv6 structure is the larger of the two, so it has room for a source address of either
    // family.
    sockaddr_in6 source{};
    socklen_t sourceLength = sizeof source;
    WriteTrace(TraceLevel::Detail, tcp ? "Fmill:RTh (in Recv) WSARecv called on socket %d for cnx %d"
                                       : "Fmill:RTh (in Recv) WSARecvFrom called on socket %d for cnx %d",
               fd, m_n + 1);
    // A UDP payload is at most 65,535 bytes, so the 65,536 byte buffer takes any datagram whole.
    // TCP keeps to the length set in the first descriptor.
    const std::size_t room = tcp ? m_ctx.receiveDescriptors[0].iov_len : kReceiveBufferBytes;
    ssize_t got = -1;
    // A signal can interrupt the call before data arrives; that is neither an error nor an empty
    // socket, so the call is repeated.
    do {
        got = ::recvfrom(fd, m_ctx.receiveBuffers[0], room, MSG_DONTWAIT, tcp ? nullptr : reinterpret_cast<sockaddr*>(&source),
                         tcp ? nullptr : &sourceLength);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            WriteTrace(TraceLevel::PerPacket, "Fmill:RTh (in Recv) nothing received on cnx %d ", m_n + 1);
            return PeerReceive::Nothing;
        }
        // Read before any other call can overwrite errno.
        error = LastWinsockError();
        return PeerReceive::Failed;
    }
    // Zero bytes mean the end of the stream for TCP. For UDP they are an empty datagram, which
    // goes on and is counted with a volume of 0.
    if (got == 0 && tcp) return PeerReceive::Closed;
    const auto bytes = static_cast<std::uint32_t>(got);
    if (!tcp) {
        if (m_ctx.isIPv6) m_ctx.peerV6 = source;
        else std::memcpy(&m_ctx.peerV4, &source, sizeof m_ctx.peerV4);
        if (!PassesComingFrom(m_ctx, source)) return PeerReceive::ForeignSource;
    }
    WriteTrace(TraceLevel::PerPacket, "Fmill:RTh (in Recv) Cnx %d Err %d received %u bytes", m_n + 1, 0, bytes);
    // Holds the byte count while the parsers run and goes back to 0 below, so the next receive
    // does not find a stale count.
    m_ctx.receivedBytes = bytes;
    if (tcp) {
        ParseTcpRttStream(m_n, bytes, 1);
    } else {
        ParseUdpRttHeader(m_n, bytes, 1);
        AddReceiverReceivedVolume(m_n, static_cast<std::int32_t>(bytes));
    }
    m_ctx.receivedBytes = 0;
    return PeerReceive::Counted;
}

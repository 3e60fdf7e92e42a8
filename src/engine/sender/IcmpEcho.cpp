/*
 * Sends ICMP and ICMPv6 echo requests on a raw socket and times their replies, with one request
 * outstanding per connection. SendWithICMP runs the loop: it builds and sends a request, waits for
 * a matching reply or the time-out, then lets the rate regulator pause it. Building a request
 * stores its identifier and sequence in the SenderContext, and the receive functions match against
 * those, so a receive only makes sense after a send. The round-trip time comes from a tick stamp
 * that travels inside the message.
 */
#include "engine/sender/IcmpEcho.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Trace.h"
#include "core/AddressRowState.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"
#include "engine/pacing/CRateRegulator.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/sender/SenderContext.h"
#include "engine/sender/SenderReport.h"
#include "engine/pacing/ValueGenerators.h"
#include "platform/Clock.h"

namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::uint8_t kEcho6Request = 128;
constexpr std::uint8_t kEcho6Reply = 129;

// Identifier and sequence counters of each family, shared by all connections.
std::atomic<std::uint32_t> g_IcmpIdentifier{0};
// Atomic because connections may draw numbers at the same time.
std::atomic<std::uint32_t> g_IcmpSequence{0};
std::atomic<std::uint32_t> g_Icmp6Identifier{0};
std::atomic<std::uint32_t> g_Icmp6Sequence{0};

// Adds the data as 16-bit words in memory order, starting from `sum` so that separate blocks can
// be chained. The carries collect in the upper half, which has room for 65537 words of 0xFFFF.
std::uint32_t sumWords(const std::uint8_t* data, std::size_t length, std::uint32_t sum) {
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        std::uint16_t word;
        std::memcpy(&word, data + i, 2);
        sum += word;
    }
    if (i < length) sum += data[i];  // an odd last byte adds as a single byte
    return sum;
}

// Folds the carries into the low 16 bits and inverts. The first fold can carry again, hence the
// second: 0x1FFFF becomes 0x10000, then 0x10001, whose low half 0x0001 inverts to 0xFFFE.
std::uint16_t finish(std::uint32_t sum) {
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<std::uint16_t>(~sum);
}

// Fills the request of sender n in its send buffer; the message length, or 0 when the size is
// not valid for the family.
std::size_t buildRequest(int n, bool v6, SendLoopSettings& settings) {
    SenderContext& ctx = g_SenderContext[n];
    const std::int32_t size = GetPacketSize(settings, ctx.sizeGenerator);
    // Refused before any counter moves, so an invalid size uses up no sequence number.
    if (size <= 0 || size > (v6 ? kMaxIcmp6DataSize : kMaxIcmpDataSize)) {
        WriteTrace(TraceLevel::General, "Fmill:Packet size %d invalid for cnx %d", size, n);
        return 0;
    }
    auto& sequenceCounter = v6 ? g_Icmp6Sequence : g_IcmpSequence;
    auto& identifierCounter = v6 ? g_Icmp6Identifier : g_IcmpIdentifier;
    // Once this connection has used sequence 65535, the family's counter restarts at 0, for the
    // other connections as well.
    if (ctx.icmpState == 0xFFFF) sequenceCounter.store(0);
    // Just the low 16 bits go into the message, so a counter at 65536 gives 0 again.
    const auto identifier = static_cast<std::uint16_t>(identifierCounter.fetch_add(1));
    const auto sequence = static_cast<std::uint16_t>(sequenceCounter.fetch_add(1));
    // The reply is compared with these two values, so a reply to an earlier request no longer
    // matches from here on.
    ctx.icmpState = sequence;
    ctx.icmpIdentifier = identifier;

    std::uint8_t* m = ctx.sendBuffer;
    const std::size_t length = IcmpMessageBytes(size);
    // Also clears the checksum bytes 2 and 3, which must be zero while the sum is taken. The
    // content starts at byte 16, so the message length must be at least that.
    std::memset(m, 0, 16);
    m[0] = v6 ? kEcho6Request : kEchoRequest;
    std::memcpy(m + 4, &identifier, 2);
    std::memcpy(m + 6, &sequence, 2);
    // The peer echoes these bytes unchanged, so no table of send times is needed. The reply has to
    // be timed with TickCount as well, or the difference means nothing.
    const std::uint32_t stamp = platform::TickCount();
    std::memcpy(m + 12, &stamp, 4);
    std::memset(m + 16, GetPacketContent(settings, ctx.contentGenerator),
                length - 16);
    return length;
}

// Returns the bytes sent, or -1 when the size is invalid or the send fails. After a failed send
// the sequence number is used up all the same.
int sendRequest(int socket, int n, bool v6, SendLoopSettings& settings) {
    SenderContext& ctx = g_SenderContext[n];
    const std::size_t length = buildRequest(n, v6, settings);
    if (length == 0) return -1;
    std::uint8_t* m = ctx.sendBuffer;
    std::uint16_t checksum;
    // The ICMPv6 sum also covers the source and destination addresses; the IPv4 sum covers the
    // message alone.
    if (v6) {
        const AddressParts parts = g_SenderAddressRows[n].parts();
        checksum = Icmp6PseudoHeaderChecksum(parts.m_InterfaceIPv6.data(), ctx.destinationV6.sin6_addr.s6_addr, m, length);
    } else {
        checksum = IcmpChecksum(m, length);
    }
    // Written after the sum, which was taken with these two bytes at zero.
    std::memcpy(m + 2, &checksum, 2);
    // A raw socket takes no port: IPv6 reads a non-zero one as a protocol number and refuses it.
    sockaddr_in to4 = ctx.destinationV4;
    sockaddr_in6 to6 = ctx.destinationV6;
    // Cleared in the copies, so the context keeps its ports.
    to4.sin_port = 0;
    to6.sin6_port = 0;
    const sockaddr* to = v6 ? reinterpret_cast<const sockaddr*>(&to6) : reinterpret_cast<const sockaddr*>(&to4);
    const socklen_t toLen = v6 ? sizeof to6 : sizeof to4;
    const ssize_t sent = ::sendto(socket, m, length, MSG_NOSIGNAL, to, toLen);
    if (sent < 0) {
        WriteTrace(TraceLevel::General, "Fmill:sendto() ICMP failed (%d) for cnx %d", errno, n + 1);
        return -1;
    }
    return static_cast<int>(sent);
}

// Reads one datagram. False means either a failed read or a datagram that is not the awaited
// reply, and the caller can't tell which. The read may block, so SendWithICMP calls it only once
// WaitIcmpReply has found the socket readable.
bool receiveReply(int socket, sockaddr_storage* from, int* ttl, int n, std::uint32_t* stamp, bool v6) {
    SenderContext& ctx = g_SenderContext[n];
    socklen_t fromLen = sizeof(sockaddr_storage);
    sockaddr_storage ignored{};
    const ssize_t got = ::recvfrom(socket, ctx.receiveBuffer, sizeof ctx.receiveBuffer, 0,
                                   reinterpret_cast<sockaddr*>(from != nullptr ? from : &ignored), &fromLen);
    if (got < 0) {
        WriteTrace(TraceLevel::General, "recvfrom()");
        return false;
    }
    return ParseIcmpEchoReply(ctx.receiveBuffer, static_cast<std::size_t>(got), !v6,
                              static_cast<std::uint16_t>(ctx.icmpIdentifier), static_cast<std::uint16_t>(ctx.icmpState),
                              stamp, ttl);
}

constexpr std::int32_t kFailedSendPauseMs = 10;
// Datagrams a reply wait still reads after its time-out; foreign ICMP traffic may never stop.
constexpr int kLateReadsPerRequest = 64;

// A pause (the packet-rate limit's, or after a failed send), ended early by a stop.
void regulatorPause(std::int32_t ms, const SenderRuntimeRecord& rec) {
    const std::uint32_t until = platform::NowMs() + static_cast<std::uint32_t>(std::max(ms, 0));
    // Sleeps in slices of at most 100 ms and looks at `running` between them, so 250 ms is waited
    // as about 100, 100 and 50.
    while (rec.running != 0 && !platform::msReached(platform::NowMs(), until)) {
        const std::int32_t left = platform::msDiff(platform::NowMs(), until);
        ::poll(nullptr, 0, std::min(left, 100));
    }
}

}  // namespace

std::uint16_t IcmpChecksum(const std::uint8_t* data, std::size_t length) { return finish(sumWords(data, length, 0)); }

// Leaves out the pseudo-header; Icmp6PseudoHeaderChecksum includes it.
std::uint16_t Icmp6Checksum(const std::uint8_t* data, std::size_t length) { return finish(sumWords(data, length, 0)); }

// Both addresses are 16 bytes in network order. They are followed by the message length, three
// zero bytes and the protocol number, and the sum over these 40 bytes is the starting value for
// the message's own.
std::uint16_t Icmp6PseudoHeaderChecksum(const std::uint8_t* source, const std::uint8_t* destination,
                                        const std::uint8_t* message, std::size_t length) {
    std::uint8_t pseudo[40] = {};
    std::memcpy(pseudo, source, 16);
    std::memcpy(pseudo + 16, destination, 16);
    const std::uint32_t upper = htonl(static_cast<std::uint32_t>(length));
    std::memcpy(pseudo + 32, &upper, 4);
    pseudo[39] = IPPROTO_ICMPV6;
    // The pseudo-header is an even number of bytes, so the message's words stay aligned.
    return finish(sumWords(message, length, sumWords(pseudo, sizeof pseudo, 0)));
}

// Each length is checked before the bytes it covers are read. `ttl` may be written even when the
// result is false, `stamp` only on a match.
bool ParseIcmpEchoReply(const std::uint8_t* data, std::size_t length, bool ipv4, std::uint16_t identifier,
                        std::uint16_t sequence, std::uint32_t* stamp, int* ttl) {
    std::size_t at = 0;
    // A raw IPv4 socket delivers the IP header in front of the message; an IPv6 one delivers the
    // message alone.
    if (ipv4) {
        if (length < 20) return false;
        // The low four bits count 32-bit words: 0x45 gives 20 bytes, and 0x46, with one word of
        // options, gives 24.
        at = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        if (at < 20) return false;
        if (ttl != nullptr) *ttl = data[8];
    }
    // Sixteen bytes reach just past the stamp, which lies at offsets 12 to 15.
    if (length < at + 16) return false;
    const std::uint8_t* m = data + at;
    // The type check also drops the loopback's copy of the request, which carries the very
    // identifier and sequence being looked for.
    if (m[0] != (ipv4 ? kEchoReply : kEcho6Reply) || m[1] != 0) return false;
    std::uint16_t id, seq;
    std::memcpy(&id, m + 4, 2);
    std::memcpy(&seq, m + 6, 2);
    if (id != identifier || seq != sequence) return false;
    if (stamp != nullptr) std::memcpy(stamp, m + 12, 4);
    return true;
}

// Builds its settings afresh on each call, and `n` must already be a valid connection index.
int SendIcmpEchoRequest(int socket, int n) {
    SendLoopSettings settings = MakeSendLoopSettings(g_Context, g_Context.sender[n]);
    return sendRequest(socket, n, false, settings);
}

int SendIcmp6EchoRequest(int socket, int n) {
    SendLoopSettings settings = MakeSendLoopSettings(g_Context, g_Context.sender[n]);
    return sendRequest(socket, n, true, settings);
}

bool RecvIcmpEchoReply(int socket, sockaddr_storage* from, int* ttl, int n, std::uint32_t* stamp) {
    return receiveReply(socket, from, ttl, n, stamp, false);
}

// Takes no TTL, since the IPv6 header that would hold it is not in the received data.
bool RecvIcmp6EchoReply(int socket, sockaddr_storage* from, int n, std::uint32_t* stamp) {
    return receiveReply(socket, from, nullptr, n, stamp, true);
}

// Returns 1 when the socket is readable, 0 on time-out and -1 on failure. A negative `ms` counts
// as 0, because poll would take it as a wait without end. An interrupted poll begins again with
// the full `ms`.
int WaitIcmpReply(int socket, std::int32_t ms, std::uint32_t* start) {
    if (start != nullptr) *start = platform::NowMs();
    pollfd p{socket, POLLIN, 0};
    for (;;) {
        const int r = ::poll(&p, 1, std::max(ms, 0));
        if (r < 0 && errno == EINTR) continue;
        // An error flag that comes together with POLLIN is not a failure here: there is something
        // to read, and the receive will report what is wrong.
        if (r < 0 || (r > 0 && (p.revents & (POLLERR | POLLNVAL)) != 0 && (p.revents & POLLIN) == 0)) return -1;
        return r > 0 ? 1 : 0;
    }
}

int SendWithICMP(int socket, int n) {
    if (n < 0 || n >= kConnectionCount) return 1;
    SendLoopSettings settings = MakeSendLoopSettings(g_Context, g_Context.sender[n]);
    return SendWithICMP(socket, n, settings);
}

// Returns 1 on every path, an invalid index and a failed wait included, so the result says nothing
// about success.
int SendWithICMP(int socket, int n, SendLoopSettings& settings) {
    if (n < 0 || n >= kConnectionCount) return 1;
    SenderContext& ctx = g_SenderContext[n];
    SenderRuntimeRecord& rec = g_SenderRecords[n];
    // A kbit/s limit does not apply to ICMP.
    RaiseAndStoreRunValues(settings, Side::Sender, n, false, settings.unitary);
    const GeneratorParameters& g = settings.row.generator;
    const bool v6 = ctx.resolvedFamily == AF_INET6;
    // A packet count of 0 means run until stopped, in practice 4294967295 requests.
    const std::uint32_t count = g.packetsNumber == 0 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(g.packetsNumber);
    WriteTrace(TraceLevel::PerPacket, "Fmill:SendWithICMP %d packets for cnx %d", static_cast<int>(count), n);
    rec.remainingVolume = rec.volumeToSend = -1.0;
    rec.txPacketRate = rec.txBitRate = rec.rxPacketRate = rec.rxBitRate = -1.0;
    rec.jitterMean = rec.rttMean = rec.sequenceErrors = -1.0;

    CRateRegulator regulator;
    // A non-zero limit below 1 is raised to 1. In the other cases the regulator is never
    // initialised.
    if (settings.unitary && g.limitPpsOn != 0 && g.limitPps != 0)
        regulator.Init(g.limitPps < 1 ? 1 : g.limitPps, settings.regulatorWindowSeconds, 1, 1, false);

    std::uint32_t sent = 0;
    // `sent` grows only when a request has left, so failed sends do not use up the packet count.
    while (rec.running != 0 && sent < count) {
        const std::uint32_t start = platform::NowMs();
        const int bytes = sendRequest(socket, n, v6, settings);
        if (bytes <= 0) {
            // A request that cannot leave (no valid size, no route) must not turn into a busy loop.
            regulatorPause(std::max(GetInterPacketDelay(settings, ctx.delayGenerator), kFailedSendPauseMs), rec);
        } else {
            ++sent;
            AddSentVolume(n, 0);
            // The inter-packet delay serves as the reply time-out, not as a fixed spacing. With a
            // delay of 1000 ms and a reply after 20 ms, the next request follows at once unless
            // the regulator holds it back.
            const std::int32_t timeout = GetInterPacketDelay(settings, ctx.delayGenerator);
            std::uint32_t waitStart = 0;
            const std::uint32_t waitBegan = platform::NowMs();
            std::int32_t left = timeout;
            int lateReads = 0;
            for (;;) {
                const int w = WaitIcmpReply(socket, left, &waitStart);
                if (w < 0) {
                    WriteTrace(TraceLevel::General, "select()");
                    return 1;
                }
                // The second test ends a wait that foreign datagrams would otherwise keep alive,
                // as each of them makes the socket readable again.
                if (w == 0 || lateReads > kLateReadsPerRequest) {
                    // An unanswered request is counted as a sequence error.
                    AddSequenceError(Side::Sender, n);
                    rec.rttValid = 1;
                    WriteTrace(TraceLevel::General, "Reply[%d] not received: request timeout", static_cast<int>(sent));
                    break;
                }
                sockaddr_storage from{};
                int ttl = 0;
                std::uint32_t stamp = 0;
                const bool match = v6 ? RecvIcmp6EchoReply(socket, &from, n, &stamp)
                                      : RecvIcmpEchoReply(socket, &from, &ttl, n, &stamp);
                if (match) {
                    const std::uint32_t rtt = platform::msElapsed(stamp, platform::TickCount());
                    if (!v6) {
                        const auto* f = reinterpret_cast<const sockaddr_in*>(&from);
                        WriteTrace(TraceLevel::PerPacket, "Reply[%d] from: %s: bytes=%d time=%ldms TTL=%d",
                                   static_cast<int>(sent), IPv4ToString(f->sin_addr.s_addr), 65535,
                                   static_cast<long>(rtt), ttl);
                    }
                    AddRttValue(n, rtt);
                    rec.rttValid = 1;
                    AddReceivedVolume(n, 0);
                    break;
                }
                // What is queued ahead of the reply (the loopback's copy of the request, late
                // replies, other connections' replies) is still read once the time-out has passed:
                // giving up there would leave the reply queued, and with requests back to back
                // every later wait would read an older datagram than its own reply.
                const std::int32_t spent = platform::msDiff(waitBegan, platform::NowMs());
                if (spent >= timeout) ++lateReads;
                // With a time-out of 1000 ms, a foreign datagram after 300 ms leaves 700 to wait.
                // Past the time-out this is 0, and the next wait merely checks what is already
                // queued.
                left = std::max(timeout - spent, 0);
            }
        }
        // Also reached after a time-out or a failed send, so those turns are held to the packet
        // rate too.
        if (regulator.IsActive(1)) {
            regulator.AddVolume(start, 0);
            regulatorPause(regulator.GetDelay(), rec);
        }
    }
    return 1;
}

// The text counts connections from 1, while ReportSenderError is given the index from 0.
void ReportIcmpSocketRefused(int n) {
    char line[TraceWriter::kLineBytes];
    std::snprintf(line, sizeof line,
                  "Fmill:Ping cnx %d needs a raw socket: run as root or grant CAP_NET_RAW", n + 1);
    ReportSenderError(n, line);
}

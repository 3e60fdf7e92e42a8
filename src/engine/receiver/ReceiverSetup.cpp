/*
 * Prepares a receiver's socket from its configuration row: resolving the address also settles the
 * family, and buffers, address reuse, type of service and hop limit are then applied to the
 * descriptor. Error lines pass through one reporting function that feeds both the trace and the
 * receiver export. A failed buffer or reuse option returns false for the caller to act on, while
 * type of service and hop limit failures are reported and nothing more. The other helpers serve
 * the end of a call or run: closing a file, resetting a TCP peer, refreshing the export state.
 */
#include "engine/receiver/ReceiverSetup.h"

#include <netinet/ip.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ConnectionKind.h"
#include "engine/base/EngineHost.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/base/WinsockErrors.h"
#include "engine/net/SocketIo.h"

// The compare is bounded by the field's size, so a field filled to its last byte is not read past.
bool IsAnyAddress(const ConnectionConfig& cfg) { return std::strncmp(cfg.address, "ANY_ADDRESS", sizeof cfg.address) == 0; }

// The result settles the socket's family even when resolving fails: `out.family` then stays 0 and
// the record's `isIPv6` byte decides alone.
bool ResolveReceiverAddress(const ConnectionConfig& cfg, RowAddress& out, bool stream) {
    out = RowAddress{};
    // "ANY_ADDRESS" is IPv6 only when the row asks for IPv6 only; the row check on the page
    // keeps the record's `isIPv6` byte so.
    if (IsAnyAddress(cfg)) return cfg.ipVersionMode == static_cast<std::int32_t>(IpVersionMode::IPv6Only);
    // Zeroed and one byte longer than the field, so the copy is terminated even when the field is
    // full.
    char host[sizeof cfg.address + 1] = {};
    std::memcpy(host, cfg.address, sizeof cfg.address);
    ResolvedAddress resolved;
    if (ResolveHostAddress(host, 2009, stream, &resolved, nullptr, cfg.ipVersionMode)) {
        std::memcpy(&out.address, &resolved.addr, sizeof resolved.addr);
        out.length = resolved.addrLen;
        out.family = resolved.family;
    }
    return out.family == AF_INET6 || cfg.isIPv6 != 0;
}

void ReportReceiverError(int n, const char* line) {
    WriteTraceText(TraceLevel::General, line);
    Host().exportErrorLine(Side::Receiver, n, line, ReceiverRunGeneration(n));
}

void ReportReceiverErrorF(int n, const char* format, ...) {
    char line[TraceWriter::kLineBytes];
    va_list args;
    va_start(args, format);
    // Longer text is cut to kLineBytes - 1 characters and stays terminated.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ReportReceiverError(n, line);
}

void FormatBindFailure(char* out, std::size_t size, const char* head, int wsa) {
    if (const char* reason = BindFailureReason(wsa)) std::snprintf(out, size, "%s cause : %s", head, reason);
    else std::snprintf(out, size, "%s cause %d ", head, wsa);
}

// Stops at the first option that fails. Options already set remain, and the socket is left open
// for the caller to close.
bool ApplyReceiverBuffers(int n, int fd, bool v6, ReceiverKind kind) {
    const bool udp = kind == ReceiverKind::Udp;
    const char* sndHead = udp ? (v6 ? "Fmill:RcvUDP IPv6 " : "Fmill:RcvUDP ") : (v6 ? "Fmill:RcvTCP IPv6 " : "Fmill:RcvTCP IPv4 ");
    const char* rcvHead = udp ? (v6 ? "FmRx:RcvUDP IPv6 " : "FmRx:RcvUDP ") : sndHead;
    const int snd = g_Context.socketSendBuffer;
    const int rcv = g_Context.socketReceiveBuffer;  // the user's choice, applied as it is
    if (!SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, snd)) {
        ReportReceiverErrorF(n, "%ssetsockopt SO_SNDBUF for value %d failed (%d)", sndHead, snd, LastWinsockError());
        return false;
    }
    if (!SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, rcv)) {
        ReportReceiverErrorF(n, "%ssetsockopt SO_RCVBUF for value %d failed (%d)", rcvHead, rcv, LastWinsockError());
        return false;
    }
    // Address reuse is judged when the socket is bound, so this step has to come before the bind.
    if (!SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1)) {
        ReportReceiverErrorF(n, "Fmill:setsockopt SO_REUSEADDR failed (%d)", LastWinsockError());
        return false;
    }
    WriteTrace(TraceLevel::Automation, "Fmill:setsockopt SO_REUSEADDR done for %d", n + 1);
    // These are the sizes asked for. Linux may cap them and doubles what it stores, so reading the
    // options back gives other numbers.
    WriteTrace(TraceLevel::Detail, "%sSO options rcv %d snd %d applied on socket %d", sndHead, rcv, snd, fd);
    return true;
}

void ApplyReceiverTypeOfService(int n, int fd, bool v6, const ConnectionConfig& cfg) {
    if (v6) {
        WriteTrace(TraceLevel::General, "FMV2:setsockopt IP_TOS (flow label) not available for IPv6");
        return;
    }
    int tos = 0;
    socklen_t len = sizeof tos;
    if (::getsockopt(fd, IPPROTO_IP, IP_TOS, &tos, &len) != 0) {
        ReportReceiverErrorF(n, "FMV2:Getsockopt IPPROTO_IP failed (%d)", LastWinsockError());
        return;
    }
    if (!IsGeneratorMode(cfg.receiverMode)) return;
    const int dscp = cfg.generator.dscp;
    // DSCP fills the upper six bits of the TOS byte, hence the factor 4: a dscp of 46 is written
    // as 184, with the two low bits 0.
    if (!SetIntOption(fd, IPPROTO_IP, IP_TOS, dscp * 4))
        ReportReceiverErrorF(n, "FMV2:setsockopt IP_TOS for value %d failed (%d)", dscp * 4, LastWinsockError());
}

void ApplyReceiverHopLimit(int n, int fd, bool v6, bool multicast, std::int32_t ttl) {
    // 0 leaves the system's default hop limit in place.
    if (ttl == 0) return;
    struct Hop {
        int level, name;
        const char* text;
    };
    // Unicast and multicast limits are separate options in both families, so setting one leaves
    // the other unchanged.
    const Hop hop = v6 ? (multicast ? Hop{IPPROTO_IPV6, IPV6_MULTICAST_HOPS, "IPV6_MULTICAST_HOPS"}
                                    : Hop{IPPROTO_IPV6, IPV6_UNICAST_HOPS, "IPV6_UNICAST_HOPS"})
                       : (multicast ? Hop{IPPROTO_IP, IP_MULTICAST_TTL, "IP_MULTICAST_TTL"} : Hop{IPPROTO_IP, IP_TTL, "IP_TTL"});
    if (SetIntOption(fd, hop.level, hop.name, ttl))
        WriteTrace(TraceLevel::Socket, "FMV2:setsockopt %s value %d", hop.text, ttl);
    else
        ReportReceiverErrorF(n, "FMV2:setsockopt %s for value %d failed (%d)", hop.text, ttl, LastWinsockError());
}

void CloseReceiverFile(platform::UniqueFd& fd, int level, const char* closedTrace, int n) {
    if (!fd) return;
    WriteTrace(level, closedTrace, n);
    fd.reset();
}

// Row n is part of the scan as well: if it is exported, its callAccepted must already be 0, or the
// function returns without telling the page anything.
void UpdateReceiverExportState(int n, std::uint32_t generation) {
    for (int i = 0; i < kConnectionCount; ++i) {
        if (LoadSharedByte(g_Context.receiverExport.connection[i]) && g_ReceiverRecords[i].callAccepted != 0) return;
    }
    if (LoadSharedByte(g_Context.receiverExport.enabled)) Host().setReceiverExportState(1, n, generation);
}

void ResetAndClose(platform::UniqueFd fd) {
    if (!fd) return;
    // Linger on with a time of 0 makes close drop unsent data and send a reset, so the option must
    // be set while the descriptor is still open.
    const linger hard{1, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    fd.reset();
}

// Any family other than AF_INET6 is read as sockaddr_in, so the caller must pass an address of one
// of these two.
void DescribeAddress(const sockaddr* address, char* out, std::size_t size, int* port) {
    if (address->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(address);
        std::snprintf(out, size, "%s", IPv6ToString(a->sin6_addr.s6_addr).c_str());
        *port = ntohs(a->sin6_port);
    } else {
        const auto* a = reinterpret_cast<const sockaddr_in*>(address);
        std::snprintf(out, size, "%s", IPv4ToString(a->sin_addr.s_addr));
        *port = ntohs(a->sin_port);
    }
}

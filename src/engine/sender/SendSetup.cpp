/*
 * Turns a connection's settings into a sender socket ready to transmit, working on the row's
 * SenderContext. The resolved address family in the context picks the IPv4 or IPv6 branch of each
 * step. The order is creation, options with bind, send options, then group and hop limit; the last
 * step and the connect read the destination that ApplySendOptions fills in. A failure up to the
 * buffer sizes ends the set-up, while later ones are only traced and the run goes on. DropGroup
 * undoes the membership with the same request structure that made it.
 */
#include "engine/sender/SendSetup.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/ip.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ConnectionKind.h"
#include "core/Settings.h"
#include "engine/net/DscpMarking.h"
#include "engine/interfaces/RowInterface.h"
#include "engine/sender/SenderContext.h"
#include "engine/sender/SenderReport.h"
#include "engine/net/SocketIo.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"

namespace {

// The format attribute has the compiler check each call's arguments against its format string
// (argument 2, values from 3). GCC takes it on a declaration but not on a definition, hence the
// separate prototype.
void reportLine(int n, const char* fmt, ...) __attribute__((format(printf, 2, 3)));


// Formats into a buffer of one trace line; vsnprintf cuts a longer text and still terminates it.
void reportLine(int n, const char* fmt, ...) {
    char line[TraceWriter::kLineBytes];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    ReportSenderError(n, line);
}

// What is neither TCP nor UDP takes the last label; only ICMP can get there, since
// CreateSenderSocket opens no socket for another protocol.
const char* bindProtocolText(const ConnectionConfig& cfg, bool v6) {
    if (IsTcp(cfg)) return v6 ? "TCP IPv6" : "TCP IPv4";
    if (IsUdp(cfg)) return v6 ? "UDP IPv6" : "UDP IPV4";
    return v6 ? "ICMP IPv6" : "IMCP";
}

// Uses the wording BindFailureReason has for the code and falls back to the bare number when it
// returns null. `wsa` is a Winsock number, so callers translate errno first. The row is shown
// one-based: n = 0 reads as cnx 1.
void reportBindFailure(int n, int fd, const ConnectionConfig& cfg, bool v6, const char* addr, int port, int wsa) {
    const char* p = bindProtocolText(cfg, v6);
    const char* reason = BindFailureReason(wsa);
    if (reason != nullptr)
        reportLine(n, "Fmill: Snd %s Can't bind socket %d for cnx %d to %s port %d cause : %s", p, fd, n + 1, addr, port,
                   reason);
    else
        reportLine(n, "Fmill: Snd %s Can't bind socket %d for cnx %d to %s port %d cause %d ", p, fd, n + 1, addr, port,
                   wsa);
}


}  // namespace

// Maps the traffic protocol to a socket type and protocol number, then leaves creation and the
// error code to CreateEngineSocket. The unnamed multicast argument has no effect. Nothing is
// reported here: the caller does that from `error`.
platform::UniqueFd CreateSenderSocket(int family, int protocol, bool, int& error) {
    int type = SOCK_DGRAM;
    // Zero lets the system take the protocol that belongs to the type: TCP for a stream, UDP for a
    // datagram socket.
    int proto = 0;
    if (protocol == static_cast<int>(TrafficProtocol::Tcp)) {
        type = SOCK_STREAM;
    } else if (protocol == static_cast<int>(TrafficProtocol::Icmp)) {
        type = SOCK_RAW;
        // ICMP and ICMPv6 are separate protocol numbers, and a raw socket receives only packets of
        // its own, so the family must decide.
        proto = family == AF_INET6 ? static_cast<int>(IPPROTO_ICMPV6) : static_cast<int>(IPPROTO_ICMP);
    } else if (protocol != static_cast<int>(TrafficProtocol::Udp)) {
        error = 10043;  // no SCTP socket is ever opened
        return {};
    }
    return CreateEngineSocket(family, type, proto, &error);
}

// The first refused option or bind ends the step with Failed after a report. The socket then stays
// open in the context, which still owns it; the run's clean-up closes it.
SetupStep ApplySocketOptionsAndBind(int n, SenderContext& ctx, const ConnectionConfig& cfg, const RowInterface& itf,
                                    bool multicast) {
    const int fd = ctx.socket.get();
    // Turns off Nagle's algorithm, so small packets leave without waiting for earlier ones to be
    // acknowledged. The setting is global, so it holds for each TCP sender.
    if (IsTcp(cfg) && g_TcpNoDelay != 0) {
        if (!SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1)) {
            reportLine(n, "Fmill:setsockopt TCP_NODELAY failed (%d)", WinsockError(errno));
            return SetupStep::Failed;
        }
        WriteTrace(TraceLevel::Automation, "Fmill:setsockopt TCP_NODELAY done for %d", fd);
    }
    // Linux honours SO_REUSEADDR only when it is set before the bind.
    if (cfg.staticSourcePort) {
        if (!SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1)) {
            reportLine(n, "Fmill:setsockopt SO_REUSEADDR failed (%d)", WinsockError(errno));
            return SetupStep::Failed;
        }
        WriteTrace(TraceLevel::Automation, "Fmill:setsockopt SO_REUSEADDR done for %d", fd);
    }
    // Port 0 asks the kernel for a free port. The traces and failure lines below then show 0, not
    // the port it chose.
    const int port = cfg.staticSourcePort ? cfg.sourcePort : 0;
    if (ctx.resolvedFamily == AF_INET6) {
        const auto& dest = reinterpret_cast<const sockaddr_in6&>(ctx.resolvedAddress);
        // Zero-filled, so the local address is :: unless a named interface supplies its own.
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_port = htons(static_cast<std::uint16_t>(port));
        bool bindIt = true;
        if (!itf.named) {
            // A link-local address says nothing about which link it is on. Without a named
            // interface the bind is skipped and the kernel chooses the local address at the
            // connect or first send; other destinations are still bound to ::.
            if (IsLinkLocalIPv6(dest.sin6_addr.s6_addr)) {
                bindIt = false;
                if (IsTcp(cfg)) WriteTrace(TraceLevel::General, "Send Thread : no adapter specified, no bind IPv6 TCP");
                else if (IsUdp(cfg)) WriteTrace(TraceLevel::General, "Send Thread UDP IPv6: No adapter specified, no bind");
                else WriteTrace(TraceLevel::General, "Send Thread ICMPV6: No adapter specified, no bind");
            }
        } else {
            local.sin6_addr = itf.v6;
            // Link-local addresses repeat on every link, so the interface index must go with them;
            // Linux refuses to bind a link-local address without a scope. For a destination
            // fe80::1 and interface index 3 the scope becomes 3, for a global unicast destination
            // it stays 0.
            if (IsLinkLocalIPv6(dest.sin6_addr.s6_addr) || IsSiteLocalIPv6(dest.sin6_addr.s6_addr) || (multicast && !IsTcp(cfg)))
                local.sin6_scope_id = itf.index;
        }
        if (bindIt && ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            reportBindFailure(n, fd, cfg, true, IPv6ToString(local.sin6_addr.s6_addr).c_str(), port, WinsockError(errno));
            return SetupStep::Failed;
        }
    } else {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(port));
        if (itf.named && itf.hasV4) local.sin_addr = itf.v4;
        const char* text = IPv4ToString(local.sin_addr.s_addr);
        if (IsTcp(cfg)) WriteTrace(TraceLevel::Automation, "Bind Adresse IPv4 : %s", text);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            reportBindFailure(n, fd, cfg, false, text, port, WinsockError(errno));
            return SetupStep::Failed;
        }
        if (!IsTcp(cfg)) {
            const std::uint32_t a = ntohl(local.sin_addr.s_addr);
            WriteTrace(TraceLevel::Automation, "Fmill:Send bind socket %d for cnx %d to %d.%d.%d.%d port %d", fd, n + 1,
                       a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, port);
        }
    }
    // Linux caps a size above its system limit without an error, so success here does not prove
    // that the full size was granted.
    if (!SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, g_Context.socketSendBuffer)) {
        reportLine(n, "Fmill:setsockopt SO_SNDBUF for value %d failed (%d)", g_Context.socketSendBuffer, WinsockError(errno));
        return SetupStep::Failed;
    }
    // For TCP this has to precede the connect, because the window scale is settled in the
    // handshake and follows from the receive buffer.
    if (!SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, g_Context.socketReceiveBuffer)) {
        reportLine(n, "Fmill:setsockopt SO_RCVBUF for value %d failed (%d)", g_Context.socketReceiveBuffer,
                   WinsockError(errno));
        return SetupStep::Failed;
    }
    WriteTrace(TraceLevel::Detail, "Fmill:SO options rcv %d snd %d applied on socket %d", g_Context.socketReceiveBuffer,
               g_Context.socketSendBuffer, fd);
    return SetupStep::Ok;
}

// Nothing here stops the run: a refused option is traced and the next one is tried. The lasting
// result is destinationV4 or destinationV6, which the connect, the group join and DestinationOf
// read afterwards.
void ApplySendOptions(int n, SenderContext& ctx, const ConnectionConfig& cfg, const RowInterface& itf, bool multicast) {
    const int fd = ctx.socket.get();
    const bool v6 = ctx.resolvedFamily == AF_INET6;
    int wsa = 0;
    if (v6) {
        if (!SetDscpMarking(fd, AF_INET6, cfg.generator.dscp, &wsa))
            WriteTrace(TraceLevel::General, "Fmill:setsockopt IPV6_TCLASS for value %d failed (%d)",
                       DscpTrafficClass(cfg.generator.dscp), wsa);
    } else {
        // The read serves as a probe: if it fails, the marking is not attempted and only the read
        // error is traced. The old value itself is not used.
        int old = 0;
        socklen_t len = sizeof old;
        if (::getsockopt(fd, IPPROTO_IP, IP_TOS, &old, &len) != 0)
            WriteTrace(TraceLevel::General, "Fmill:Getsockopt IPPROTO_IP failed (%d)", WinsockError(errno));
        else if (!SetDscpMarking(fd, AF_INET, cfg.generator.dscp, &wsa))
            WriteTrace(TraceLevel::General, "Fmill:setsockopt IP_TOS for value %d failed (%d)", cfg.generator.dscp, wsa);
    }
    // Linux refuses to send to a broadcast address unless SO_BROADCAST is set. IPv6 has no
    // broadcast, so that branch only leaves a trace.
    if (IsUdp(cfg)) {
        if (v6) WriteTrace(TraceLevel::General, "Fmill:setsockopt SO_BROADCAST not available anymore for IPv6");
        else if (!SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1))
            WriteTrace(TraceLevel::General, "Fmill:setsockopt SO_BROADCAST failed (%d)", WinsockError(errno));
    }
    // Names the interface that multicast leaves by; without a named one the kernel's routing
    // chooses. IPv6 takes the interface index, IPv4 the interface's address.
    if (multicast && itf.named) {
        if (v6) {
            if (SetIntOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, static_cast<int>(itf.index)))
                WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IPV6_MULTICAST_IF for value %d", itf.index);
            else
                WriteTrace(TraceLevel::General, "Fmill:setsockopt IPV6_MULTICAST_IF for value %d failed (%d)", itf.index,
                           WinsockError(errno));
        } else {
            if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &itf.v4, sizeof itf.v4) == 0)
                WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IP_MULTICAST_IF for value %s", IPv4ToString(itf.v4.s_addr));
            else
                WriteTrace(TraceLevel::General, "Fmill:setsockopt IP_MULTICAST_IF for value %s failed (%d)",
                           IPv4ToString(itf.v4.s_addr), WinsockError(errno));
        }
    }
    // The row's port replaces whatever port the resolved address carries. It is stored in network
    // order, so port 80 becomes the bytes 00 50.
    const auto port = htons(static_cast<std::uint16_t>(cfg.port));
    if (v6) {
        ctx.destinationV6 = reinterpret_cast<const sockaddr_in6&>(ctx.resolvedAddress);
        ctx.destinationV6.sin6_port = port;
        // A link-local destination needs its zone: the row's interface when the text gave none.
        if (IsLinkLocalIPv6(ctx.destinationV6.sin6_addr.s6_addr) && ctx.destinationV6.sin6_scope_id == 0 && itf.index != 0)
            ctx.destinationV6.sin6_scope_id = itf.index;
    } else {
        ctx.destinationV4 = reinterpret_cast<const sockaddr_in&>(ctx.resolvedAddress);
        ctx.destinationV4.sin_port = port;
        WriteTrace(TraceLevel::Automation, "Adresse IPv4 : %s", IPv4ToString(ctx.destinationV4.sin_addr.s_addr));
    }
    (void)n;
}

// Needs the destination from ApplySendOptions, since the group joined is the destination itself. A
// failed join only leaves groupJoined unset: sending to a group does not require membership, so
// the run continues.
void JoinGroupAndSetHops(SenderContext& ctx, const ConnectionConfig& cfg, const RowInterface& itf, bool multicast) {
    const int fd = ctx.socket.get();
    const bool v6 = ctx.resolvedFamily == AF_INET6;
    if (multicast && IsUdp(cfg)) {
        if (v6) {
            ctx.groupV6.ipv6mr_multiaddr = ctx.destinationV6.sin6_addr;
            // Index 0 leaves the choice of interface to the kernel, as INADDR_ANY does in the IPv4
            // branch. The request stays in the context because DropGroup must name the same group
            // and interface.
            ctx.groupV6.ipv6mr_interface = itf.named ? itf.index : 0;
            if (::setsockopt(fd, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &ctx.groupV6, sizeof ctx.groupV6) == 0) {
                WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IPV6_ADD_MEMBERSHIP");
                ctx.groupJoined = 1;
            } else {
                WriteTrace(TraceLevel::General, "Fmill:setsockopt IPV6_ADD_MEMBERSHIP to %s failed (%d)",
                           IPv6ToString(ctx.groupV6.ipv6mr_multiaddr.s6_addr).c_str(), WinsockError(errno));
            }
        } else {
            ctx.groupV4.imr_multiaddr = ctx.destinationV4.sin_addr;
            ctx.groupV4.imr_interface.s_addr = itf.named && itf.hasV4 ? itf.v4.s_addr : INADDR_ANY;
            if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &ctx.groupV4, sizeof ctx.groupV4) == 0) {
                WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IP_ADD_MEMBERSHIP");
                ctx.groupJoined = 1;
            } else {
                WriteTrace(TraceLevel::General, "Fmill:setsockopt IP_ADD_MEMBERSHIP to x%x failed (%d)",
                           ctx.groupV4.imr_multiaddr.s_addr, WinsockError(errno));
            }
        }
    }
    const int ttl = cfg.generator.ttl;
    // A TTL of 0 in the settings leaves the system's default hop limit in force.
    if (ttl == 0) return;
    struct Hop { int level, name; const char* text; };
    const Hop hop = v6 ? (multicast ? Hop{IPPROTO_IPV6, IPV6_MULTICAST_HOPS, "IPV6_MULTICAST_HOPS"}
                                    : Hop{IPPROTO_IPV6, IPV6_UNICAST_HOPS, "IPV6_UNICAST_HOPS"})
                       : (multicast ? Hop{IPPROTO_IP, IP_MULTICAST_TTL, "IP_MULTICAST_TTL"} : Hop{IPPROTO_IP, IP_TTL, "IP_TTL"});
    if (SetIntOption(fd, hop.level, hop.name, ttl))
        WriteTrace(TraceLevel::Socket, "Fmill:setsockopt %s value %d", hop.text, ttl);
    else
        WriteTrace(TraceLevel::General, "Fmill:setsockopt %s for value %d failed (%d)", hop.text, ttl, WinsockError(errno));
}

// Does nothing unless a join succeeded, so runs that never joined may call it too. It needs the
// open descriptor and so must come before the close. The flag is cleared even if the drop fails,
// as closing the socket ends the membership anyway.
void DropGroup(SenderContext& ctx) {
    if (!ctx.groupJoined) return;
    const bool v6 = ctx.resolvedFamily == AF_INET6;
    const int r = v6 ? ::setsockopt(ctx.socket.get(), IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, &ctx.groupV6, sizeof ctx.groupV6)
                     : ::setsockopt(ctx.socket.get(), IPPROTO_IP, IP_DROP_MEMBERSHIP, &ctx.groupV4, sizeof ctx.groupV4);
    if (r == 0) WriteTrace(TraceLevel::Socket, v6 ? "Fmill:setsockopt IPV6_DROP_MEMBERSHIP" : "Fmill:setsockopt IP_DROP_MEMBERSHIP");
    else WriteTrace(TraceLevel::General, "Fmill:setsockopt %s failed (%d)", v6 ? "IPV6_DROP_MEMBERSHIP" : "IP_DROP_MEMBERSHIP",
                    WinsockError(errno));
    ctx.groupJoined = 0;
}

// The pointer leads into the context, so it lives as long as `ctx` and shows later changes. Pass
// `len` on with it, because the two address structures differ in size.
const sockaddr* DestinationOf(const SenderContext& ctx, socklen_t& len) {
    if (ctx.resolvedFamily == AF_INET6) {
        len = sizeof ctx.destinationV6;
        return reinterpret_cast<const sockaddr*>(&ctx.destinationV6);
    }
    len = sizeof ctx.destinationV4;
    return reinterpret_cast<const sockaddr*>(&ctx.destinationV4);
}

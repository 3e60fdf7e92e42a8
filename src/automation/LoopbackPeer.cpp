/*
 * Decides whether a TCP caller is local and which user owns its socket. isLoopbackPeer() judges
 * only the address it is given. tcpPeerUid() reads both ends of the connection into an Ends, asks
 * the kernel through sock_diag, and reads the /proc table when that gives no uid.
 * isAdmittedLocalCaller() puts the uid that was found to platform::peerUidAllowed(). Nothing is
 * kept between calls, so each one works on its own descriptor and buffers.
 */
#include "automation/LoopbackPeer.h"

#include "platform/PeerUid.h"
#include "platform/UniqueFd.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <unistd.h>

bool isLoopbackPeer(const sockaddr* addr, socklen_t length) {
    // The length must cover the family field before sa_family may be read; each branch then asks
    // for its full structure size.
    if (!addr || length < static_cast<socklen_t>(sizeof(sa_family_t))) return false;
    if (addr->sa_family == AF_INET) {
        if (length < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
        sockaddr_in in{};
        // Copying into a local of the right type avoids reading through a pointer whose alignment
        // is not known.
        std::memcpy(&in, addr, sizeof in);
        return (ntohl(in.sin_addr.s_addr) >> 24) == 127;
    }
    if (addr->sa_family == AF_INET6) {
        if (length < static_cast<socklen_t>(sizeof(sockaddr_in6))) return false;
        sockaddr_in6 in6{};
        std::memcpy(&in6, addr, sizeof in6);
        if (IN6_IS_ADDR_LOOPBACK(&in6.sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6.sin6_addr) && in6.sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

namespace {

// Both ends of a connection as the kernel's table keys them: the caller's socket has the
// caller's address as its source and ours as its destination.
struct Ends {
    int family = 0;
    std::array<std::uint32_t, 4> callerAddr{};  // network order words
    std::array<std::uint32_t, 4> ourAddr{};
    std::uint16_t callerPort = 0;                // host order
    std::uint16_t ourPort = 0;
};

// Fills `ends` from the connected socket; false when either address cannot be read, the families
// differ, or the family is not IPv4 or IPv6.
bool readEnds(int fd, Ends& ends) {
    sockaddr_storage ours{}, caller{};
    socklen_t oursLen = sizeof ours, callerLen = sizeof caller;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ours), &oursLen) != 0 ||
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&caller), &callerLen) != 0 || ours.ss_family != caller.ss_family)
        return false;
    ends.family = ours.ss_family;
    if (ends.family == AF_INET) {
        const auto& o = reinterpret_cast<const sockaddr_in&>(ours);
        const auto& c = reinterpret_cast<const sockaddr_in&>(caller);
        // IPv4 uses word 0 only. The other three words stay zero, so the lookup can copy all 16
        // bytes for either family.
        ends.ourAddr[0] = o.sin_addr.s_addr;
        ends.callerAddr[0] = c.sin_addr.s_addr;
        ends.ourPort = ntohs(o.sin_port);
        ends.callerPort = ntohs(c.sin_port);
        return true;
    }
    if (ends.family == AF_INET6) {
        const auto& o = reinterpret_cast<const sockaddr_in6&>(ours);
        const auto& c = reinterpret_cast<const sockaddr_in6&>(caller);
        std::memcpy(ends.ourAddr.data(), &o.sin6_addr, 16);
        std::memcpy(ends.callerAddr.data(), &c.sin6_addr, 16);
        ends.ourPort = ntohs(o.sin6_port);
        ends.callerPort = ntohs(c.sin6_port);
        return true;
    }
    return false;
}

// One exact lookup in the kernel's TCP table through sock_diag.
std::optional<uid_t> uidBySockDiag(const Ends& ends) {
    platform::UniqueFd nl(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!nl) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = static_cast<std::uint8_t>(ends.family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    // Every state bit is set, so the lookup does not depend on the state of the caller's socket.
    message.request.idiag_states = ~0u;
    // The entry wanted is the caller's socket, so its port and address are the source and ours the
    // destination.
    message.request.id.idiag_sport = htons(ends.callerPort);
    message.request.id.idiag_dport = htons(ends.ourPort);
    std::memcpy(message.request.id.idiag_src, ends.callerAddr.data(), 16);
    std::memcpy(message.request.id.idiag_dst, ends.ourAddr.data(), 16);
    // No cookie is known for the caller's socket, so the lookup must go by addresses and ports
    // alone.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(nl.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return std::nullopt;
    pollfd p{nl.get(), POLLIN, 0};
    // Waits at most one second; a timeout or an error gives no uid here, and tcpPeerUid() goes on
    // to the /proc table.
    if (::poll(&p, 1, 1000) != 1) return std::nullopt;
    alignas(nlmsghdr) std::array<char, 8192> buffer{};
    const ssize_t n = ::recv(nl.get(), buffer.data(), buffer.size(), 0);
    if (n <= 0) return std::nullopt;
    auto* h = reinterpret_cast<nlmsghdr*>(buffer.data());
    for (int left = static_cast<int>(n); NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;  // error or done
        // The message must be long enough for an inet_diag_msg before its fields are read.
        if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
        const auto* d = static_cast<const inet_diag_msg*>(NLMSG_DATA(h));
        // Both ports and the caller's address are compared again, so the uid of some other socket
        // is not taken for the caller's.
        if (ntohs(d->id.idiag_sport) == ends.callerPort && ntohs(d->id.idiag_dport) == ends.ourPort &&
            std::memcmp(d->id.idiag_src, ends.callerAddr.data(), ends.family == AF_INET ? 4 : 16) == 0)
            return static_cast<uid_t>(d->idiag_uid);
    }
    return std::nullopt;
}

// The same from /proc/net/tcp or tcp6, where addresses are the network-order words in hex.
std::optional<uid_t> uidByProcTable(const Ends& ends) {
    const int words = ends.family == AF_INET ? 1 : 4;
    auto key = [words](const std::array<std::uint32_t, 4>& addr, std::uint16_t port) {
        std::string text;
        char part[16];
        for (int i = 0; i < words; ++i) {
            std::snprintf(part, sizeof part, "%08X", addr[static_cast<std::size_t>(i)]);
            text += part;
        }
        std::snprintf(part, sizeof part, ":%04X", port);
        return text + part;
    };
    // The caller's end is the local column, because the row looked for is the caller's own socket.
    const std::string local = key(ends.callerAddr, ends.callerPort);
    const std::string remote = key(ends.ourAddr, ends.ourPort);
    std::FILE* f = std::fopen(ends.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6", "re");
    if (!f) return std::nullopt;
    std::optional<uid_t> uid;
    char line[512];
    char a[64], b[64];
    unsigned long owner = 0;
    for (int lines = 0; lines < 1000000 && std::fgets(line, sizeof line, f); ++lines) {
        // The heading row has no number in the uid column, so it yields fewer than three values
        // and is skipped.
        if (std::sscanf(line, " %*s %63s %63s %*s %*s %*s %*s %lu", a, b, &owner) != 3) continue;
        if (local == a && remote == b) {
            uid = static_cast<uid_t>(owner);
            break;
        }
    }
    std::fclose(f);
    return uid;
}

}  // namespace

// The test is whether a uid was found, not its value, so uid 0 from sock_diag counts as an answer
// and ends the search.
std::optional<uid_t> tcpPeerUid(int fd) {
    Ends ends;
    if (!readEnds(fd, ends)) return std::nullopt;
    if (const auto uid = uidBySockDiag(ends)) return uid;
    return uidByProcTable(ends);
}

bool isAdmittedLocalCaller(int fd) {
    const std::optional<uid_t> uid = tcpPeerUid(fd);
    return uid && platform::peerUidAllowed(*uid);
}

#include "automation/LoopbackPeer.h"

#include <cstring>
#include <netinet/in.h>

bool isLoopbackPeer(const sockaddr* addr, socklen_t length) {
    if (!addr || length < static_cast<socklen_t>(sizeof(sa_family_t))) return false;
    if (addr->sa_family == AF_INET) {
        if (length < static_cast<socklen_t>(sizeof(sockaddr_in))) return false;
        sockaddr_in in{};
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

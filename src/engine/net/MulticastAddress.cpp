#include "engine/net/MulticastAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

bool IsMulticastAddress(const sockaddr* addr) {
    if (addr->sa_family == AF_INET) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(addr);
        return (ntohl(a->sin_addr.s_addr) & 0xF0000000u) == 0xE0000000u;
    }
    if (addr->sa_family == AF_INET6) return reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr.s6_addr[0] == 0xFF;
    return false;
}

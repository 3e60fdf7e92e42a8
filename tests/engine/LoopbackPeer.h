// Loopback sockets for the engine tests: a listener, a connected pair, a UDP socket, with
// bounded waits. Test code only.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "platform/UniqueFd.h"

namespace fmtest {

inline std::uint16_t localPort(int fd) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return a.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6&>(a).sin6_port)
                                   : ntohs(reinterpret_cast<sockaddr_in&>(a).sin_port);
}

inline sockaddr_in loopbackV4(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// A socket bound to 127.0.0.1 (or ::1) on a free port; TCP ones listen.
inline platform::UniqueFd boundSocket(int type, bool v6 = false) {
    platform::UniqueFd fd(::socket(v6 ? AF_INET6 : AF_INET, type | SOCK_CLOEXEC, 0));
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        ::bind(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    } else {
        const sockaddr_in a = loopbackV4(0);
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    if (type == SOCK_STREAM) ::listen(fd.get(), 16);
    return fd;
}

// Accepts one call within `ms`; invalid when none came.
inline platform::UniqueFd acceptWithin(int listener, int ms) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return platform::UniqueFd();
    return platform::UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
}

// Reads what arrives within `ms` of quiet; returns the bytes (stream) or datagrams appended.
inline std::vector<std::uint8_t> readUntilQuiet(int fd, int quietMs, std::size_t maxBytes = 1 << 24) {
    std::vector<std::uint8_t> out;
    std::uint8_t buf[65536];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, quietMs) != 1) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
        if (out.size() >= maxBytes) break;
    }
    return out;
}

}  // namespace fmtest

#include "TestPorts.h"

#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

namespace fmtest {

namespace {

bool bindable(int family, int type, std::uint16_t port) {
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return family == AF_INET6;  // no IPv6 on this machine: nothing to collide with
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    bool ok;
    if (family == AF_INET) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    } else {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ::close(fd);
    return ok;
}

// The first port of the kernel's ephemeral range (32768 when it cannot be read).
int ephemeralStart() {
    std::ifstream in("/proc/sys/net/ipv4/ip_local_port_range");
    int low = 32768;
    in >> low;
    return low;
}

}  // namespace

std::uint16_t freePort() {
    static thread_local std::mt19937 gen(std::random_device{}());
    const int high = std::max(11000, ephemeralStart() - 1);
    std::uniform_int_distribution<int> pick(10000, high);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(gen));
        if (bindable(AF_INET, SOCK_STREAM, port) && bindable(AF_INET, SOCK_DGRAM, port) &&
            bindable(AF_INET6, SOCK_STREAM, port) && bindable(AF_INET6, SOCK_DGRAM, port))
            return port;
    }
    return 0;
}

}  // namespace fmtest

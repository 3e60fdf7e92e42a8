#include "TestPorts.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>

namespace fmtest {

namespace {

bool bindable(int family, int type, std::uint16_t port) {
    const int fd = ::socket(family, type | SOCK_CLOEXEC, 0);
    if (fd < 0) return family == AF_INET6;  // no IPv6 on this machine: nothing to collide with
    // No SO_REUSEADDR: a port that an earlier test's connections still hold in TIME_WAIT would
    // pass, and a test that binds it plainly would fail.
    int on = 1;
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

// Test processes run side by side and a port is free until its test binds it: each port handed
// out is claimed with a one-byte record lock (offset = port) on a file every test process shares,
// held until the process ends, and remembered so this process never hands it out twice.
class PortClaims {
public:
    bool claim(std::uint16_t port) {
        std::lock_guard lock(m_mutex);
        if (m_given.count(port) != 0) return false;
        if (m_fd < 0) {
            const char* dir = std::getenv("TMPDIR");
            const std::string path = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/flowmill-test-ports.lock";
            m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        }
        if (m_fd >= 0) {
            struct flock range {};
            range.l_type = F_WRLCK;
            range.l_whence = SEEK_SET;
            range.l_start = port;
            range.l_len = 1;
            if (::fcntl(m_fd, F_SETLK, &range) != 0) return false;  // another test process has it
        }
        m_given.insert(port);
        return true;
    }

private:
    std::mutex m_mutex;
    int m_fd = -1;  // kept open: closing it would drop every claim
    std::set<std::uint16_t> m_given;
};

}  // namespace

std::uint16_t freePort() {
    static PortClaims claims;
    static thread_local std::mt19937 gen(std::random_device{}());
    const int high = std::max(11000, ephemeralStart() - 1);
    std::uniform_int_distribution<int> pick(10000, high);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = static_cast<std::uint16_t>(pick(gen));
        if (bindable(AF_INET, SOCK_STREAM, port) && bindable(AF_INET, SOCK_DGRAM, port) &&
            bindable(AF_INET6, SOCK_STREAM, port) && bindable(AF_INET6, SOCK_DGRAM, port) && claims.claim(port))
            return port;
    }
    return 0;
}

}  // namespace fmtest

// libFuzzer target for the FTP client's replies: every line as a PASV reply, then the whole
// input as the control stream of a loopback server the client logs in to, asks PASV and RETR
// (the data connection goes wherever the replies say, so the session runs only inside a network
// namespace of its own, where nothing else listens).
#include "services/FtpClient.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A private network namespace with its loopback up; false when it cannot be made (not root).
bool privateLoopback() {
    if (::unshare(CLONE_NEWNET) != 0) return false;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags |= IFF_UP, ::ioctl(s, SIOCSIFFLAGS, &ifr) == 0);
    ::close(s);
    return up;
}

// The listener of the fake server; -1 without a private namespace.
int listener(std::uint16_t& port) {
    static std::uint16_t boundPort = 0;
    static const int fd = [] {
        if (!privateLoopback()) return -1;
        const int l = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (l < 0 || ::bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(l, 4) != 0 ||
            ::getsockname(l, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return -1;
        boundPort = ntohs(a.sin_port);
        return l;
    }();
    port = boundPort;
    return fd;
}

// Serves one connection: sends `script`, ends its side and reads until the client leaves.
void serveOnce(int listenFd, const std::string& script) {
    pollfd p{listenFd, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return;
    const int conn = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) return;
    [[maybe_unused]] const ssize_t sent = ::send(conn, script.data(), script.size(), MSG_NOSIGNAL);
    ::shutdown(conn, SHUT_WR);
    char sink[512];
    pollfd c{conn, POLLIN, 0};
    for (int i = 0; i < 100 && ::poll(&c, 1, 500) == 1 && ::recv(conn, sink, sizeof sink, 0) > 0; ++i) {
    }
    ::close(conn);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        try {
            const PasvEndpoint e = parsePasvReply(text.substr(start, end - start));
            // Four numbers of 0-255 and a port of 0-65535.
            in_addr a{};
            if (::inet_pton(AF_INET, e.host.c_str(), &a) != 1 || e.port.empty() || e.port.size() > 5 ||
                std::stoul(e.port) > 65535)
                __builtin_trap();
        } catch (const FTPException&) {
        }
        start = end + 1;
    }

    std::uint16_t port = 0;
    const int listenFd = listener(port);
    if (listenFd < 0) return 0;
    std::thread server(serveOnce, listenFd, text);
    FtpDeadlines deadlines;
    deadlines.reply = std::chrono::milliseconds(300);
    deadlines.data = std::chrono::milliseconds(300);
    try {
        const std::string file = FetchVersionsFile("127.0.0.1", std::to_string(port), {"guest", "pw"}, deadlines);
        if (file.size() > 8192) __builtin_trap();
    } catch (const FTPException&) {
    }
    server.join();
    return 0;
}

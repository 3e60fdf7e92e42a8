/*
 * Forks a child that becomes uid nobody, listens on the given abstract addresses and writes "R" to
 * a pipe when all of them are ready. It then either keeps the backlogs full without accepting, or
 * accepts one connection at a time and copies what the peer sends into the pipe. Call listening()
 * before heard(): it takes the "R" off the pipe, which would otherwise be the first byte heard. A
 * setup step that fails ends the child with its own exit code from 100 up, and the destructor
 * kills a child still running.
 */
#include "OtherUserSockets.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fmtest {

namespace {
constexpr uid_t kNobody = 65534;

// The child: only system calls from here on (it is the fork of a process with threads).
[[noreturn]] void serve(const std::vector<QByteArray>& addresses, bool fullBacklogs, bool answersGarbage, int report) {
    // Comes before listen(), which records the credentials that a connecting peer can query. The
    // user id is changed last, because dropping the groups needs root.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(100);
    // Any signal sent to it must end it, whatever the test's thread held.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    std::vector<pollfd> fds;
    for (const QByteArray& address : addresses) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (static_cast<std::size_t>(address.size()) >= sizeof a.sun_path) ::_exit(101);
        std::memcpy(a.sun_path + 1, address.constData(), static_cast<std::size_t>(address.size()));
        // Counts the leading zero byte and the name only; a 5-byte name adds 6 to the offset of
        // sun_path.
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
            ::listen(fd, fullBacklogs ? 0 : 8) != 0)
            ::_exit(102);
        fds.push_back({fd, POLLIN, 0});
        if (!fullBacklogs) continue;
        // A backlog of 0 holds one connection: ours, never accepted.
        const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // The filler is left open on purpose, as it has to keep occupying the one place.
        if (filler < 0 || ::connect(filler, reinterpret_cast<sockaddr*>(&a), length) != 0) ::_exit(105);
        // Proves that the backlog is full before readiness is reported: a further nonblocking
        // connect has to fail with EAGAIN.
        const int second = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (second < 0 || ::connect(second, reinterpret_cast<sockaddr*>(&a), length) == 0 || errno != EAGAIN)
            ::_exit(106);
        ::close(second);
    }
    // Sent after the loop, so one byte vouches for all addresses.
    if (::write(report, "R", 1) != 1) ::_exit(103);
    // The listening sockets stay open here, so later connects find the backlog full instead of
    // being refused.
    if (fullBacklogs)
        for (;;) ::pause();
    for (;;) {
        if (::poll(fds.data(), fds.size(), -1) <= 0) continue;
        for (const pollfd& p : fds) {
            if ((p.revents & POLLIN) == 0) continue;
            const int c = ::accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            if (answersGarbage) {
                static const char kGarbage[] = "\x01\xff\x00RAISE CLOSE\r\n\x7f";
                // Sends the terminating zero byte too. MSG_NOSIGNAL keeps a peer that already
                // closed from ending the child with SIGPIPE, and MSG_DONTWAIT keeps a slow one
                // from blocking it.
                [[maybe_unused]] const ssize_t n = ::send(c, kGarbage, sizeof kGarbage, MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            pollfd in{c, POLLIN, 0};
            char buffer[256];
            ssize_t n = 0;
            // Stops when the peer closes or stays silent for 500 ms; meanwhile, other peers wait
            // in the backlog.
            while (::poll(&in, 1, 500) == 1 && (n = ::read(c, buffer, sizeof buffer)) > 0)
                if (::write(report, buffer, static_cast<std::size_t>(n)) != n) ::_exit(104);
            ::close(c);
        }
    }
}
}  // namespace

OtherUserSockets::OtherUserSockets(const std::vector<QByteArray>& addresses, bool fullBacklogs, bool answersGarbage) {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    // If the fork fails, m_pid is -1, and both listening() and alive() answer false.
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(report[0]);
        // serve() does not return, so the child never runs on into the test's code.
        serve(addresses, fullBacklogs, answersGarbage, report[1]);
    }
    ::close(report[1]);
    m_report = report[0];
}

OtherUserSockets::~OtherUserSockets() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_report >= 0) ::close(m_report);
}

bool OtherUserSockets::listening() {
    char ready = 0;
    pollfd p{m_report, POLLIN, 0};
    // Waits up to 10 s. A child that failed during setup closes the pipe, so the read returns 0
    // and the answer comes without the full wait.
    return m_pid > 0 && ::poll(&p, 1, 10000) == 1 && ::read(m_report, &ready, 1) == 1 && ready == 'R';
}

// Takes only what is in the pipe now, without waiting; each byte is returned once.
QByteArray OtherUserSockets::heard() {
    QByteArray bytes;
    char buffer[256];
    pollfd p{m_report, POLLIN, 0};
    while (::poll(&p, 1, 0) == 1) {
        const ssize_t n = ::read(m_report, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<qsizetype>(n));
    }
    return bytes;
}

// With WNOHANG, 0 means the child is still running; this call reaps it if it has ended.
bool OtherUserSockets::alive() { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

}  // namespace fmtest

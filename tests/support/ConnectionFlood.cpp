/*
 * Forks a leader that forks the remaining flooders into its own process group; each of them
 * connects to an abstract socket and closes again in a loop. Every child writes one byte to a
 * shared pipe once it is well under way, and flooding() counts those bytes. Reading takes them off
 * the pipe, so a second call does not count them again. The destructor kills and reaps the whole
 * group through the leader's id.
 */
#include "ConnectionFlood.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fmtest {

namespace {

// One flooding child: only system calls from here on (the fork of a process with threads).
[[noreturn]] void flood(const sockaddr_un& a, socklen_t length, int seconds, int report) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    bool told = false;
    for (long round = 0;; ++round) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const int r = fd < 0 ? -1 : ::connect(fd, reinterpret_cast<const sockaddr*>(&a), length);
        // Saved at once, because close() may overwrite errno.
        const int e = errno;
        if (fd >= 0) ::close(fd);
        if (r != 0 && e == ECONNREFUSED) ::_exit(111);  // nothing listens any more
        // The first report comes in round 101. A failed write leaves told false, so the next round
        // tries again.
        if (!told && round > 100) {
            told = ::write(report, "F", 1) == 1;
        }
        // Reads the clock in rounds 0, 1024, 2048 and so on, which keeps most rounds free for
        // connecting.
        if ((round & 1023) == 0) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec >= seconds) ::_exit(0);
        }
    }
}

}  // namespace

ConnectionFlood::ConnectionFlood(const QByteArray& address, int processes, std::optional<uid_t> uid, int seconds)
    : m_processes(processes) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // An abstract name starts after a zero byte, so it must be shorter than sun_path. On this
    // return m_group stays -1 and flooding() answers false.
    if (address.isEmpty() || static_cast<std::size_t>(address.size()) >= sizeof a.sun_path) return;
    std::memcpy(a.sun_path + 1, address.constData(), static_cast<std::size_t>(address.size()));
    // The length has to be exact, since trailing zero bytes would count as part of an abstract
    // name.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + address.size());
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return;
    const pid_t leader = ::fork();
    if (leader == 0) {
        ::close(report[0]);
        ::setpgid(0, 0);
        // The user id goes last: once it is given up, the process may no longer change its groups.
        if (uid && (::setgroups(0, nullptr) != 0 || ::setgid(*uid) != 0 || ::setuid(*uid) != 0)) ::_exit(100);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The leader floods too, so 4 processes means 3 forks here. flood() does not return, so a
        // child never continues this loop.
        for (int i = 1; i < processes; ++i)
            if (::fork() == 0) flood(a, length, seconds, report[1]);
        flood(a, length, seconds, report[1]);
    }
    ::close(report[1]);
    if (leader < 0) {
        ::close(report[0]);
        return;
    }
    ::setpgid(leader, leader);  // either side may come first
    m_group = leader;
    m_report = report[0];
}

ConnectionFlood::~ConnectionFlood() {
    if (m_group > 0) {
        ::kill(-m_group, SIGKILL);
        // The leader first; its children are ours once it ended (the test is their reaper).
        ::waitpid(m_group, nullptr, 0);
        // A negative id waits for any child in the group; the loop ends with ECHILD when none is
        // left.
        while (::waitpid(-m_group, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
    if (m_report >= 0) ::close(m_report);
}

bool ConnectionFlood::flooding() {
    int heard = 0;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (timespec now = start; heard < m_processes && now.tv_sec - start.tv_sec < 10;
         ::clock_gettime(CLOCK_MONOTONIC, &now)) {
        pollfd p{m_report, POLLIN, 0};
        if (::poll(&p, 1, 100) != 1) continue;
        char buffer[64];
        const ssize_t n = ::read(m_report, buffer, sizeof buffer);
        // The parent closed its write end, so 0 means that no child is left to report.
        if (n <= 0) return false;
        // One read may return the bytes of several children, so the bytes are counted, not the
        // reads.
        heard += static_cast<int>(n);
    }
    return m_group > 0 && heard >= m_processes;
}

}  // namespace fmtest

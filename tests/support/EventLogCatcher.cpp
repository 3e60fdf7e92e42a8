/*
 * Binds a datagram socket to an abstract name, passes that name to started programs through their
 * environment, and stores each datagram as one entry. The entries accumulate in the object, so
 * each call to entries() returns the full list, not just the new ones. When the bind fails the
 * descriptor is reset and the list stays empty.
 */
#include "EventLogCatcher.h"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fmtest {

EventLogCatcher::EventLogCatcher() {
    // Keeps catchers of one process apart: process 812 makes names ending in 812-0, then 812-1.
    static std::atomic<int> made{0};
    m_name = QStringLiteral("fmv2-test-events-%1-%2").arg(::getpid()).arg(made++);
    m_fd.reset(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const QByteArray name = m_name.toLatin1();
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(m_fd.get(), reinterpret_cast<const sockaddr*>(&a), length) != 0) m_fd.reset();
}

void EventLogCatcher::pointAtThis(QProcessEnvironment& env) const {
    env.insert(QStringLiteral("FLOWMILL_TEST_EVENT_LOG"), m_name);
}

QStringList EventLogCatcher::entries(int ms) {
    if (!m_fd) return m_entries;
    pollfd p{m_fd.get(), POLLIN, 0};
    while (::poll(&p, 1, ms) == 1) {
        char buffer[4096];
        const ssize_t n = ::recv(m_fd.get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) break;
        m_entries << QString::fromLocal8Bit(buffer, static_cast<qsizetype>(n));
        // Only the first wait lasts up to ms; after an entry, the loop just drains what is already
        // queued.
        ms = 0;
    }
    return m_entries;
}

}  // namespace fmtest

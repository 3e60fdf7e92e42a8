#include "platform/InstanceAddress.h"

#include "platform/Random.h"

#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kInstanceMark[] = "/instance/";
constexpr int kBacklog = 64;

// An abstract address: a zero byte, then the name, and nothing after it.
bool abstractAddress(const QByteArray& name, sockaddr_un& a, socklen_t& length) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

bool allDigits(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The names of the listening stream sockets in the abstract namespace of our network namespace
// that begin with `prefix` and go on with digits only. A line of /proc/net/unix:
// "Num: RefCount Protocol Flags Type St Inode Path", the path of an abstract socket after "@".
std::vector<QByteArray> listedNames(const QByteArray& prefix) {
    std::vector<QByteArray> names;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly)) return names;
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        QList<QByteArray> fields;
        qsizetype at = 0;
        while (fields.size() < 7 && at < line.size()) {
            while (at < line.size() && line[at] == ' ') ++at;
            const qsizetype end = line.indexOf(' ', at);
            if (end < 0) break;
            fields.push_back(line.mid(at, end - at));
            at = end + 1;
        }
        if (fields.size() < 7 || at >= line.size() || line[at] != '@') continue;
        constexpr unsigned kAcceptConnections = 0x10000;  // __SO_ACCEPTCON: the socket listens
        bool ok = false;
        const unsigned flags = fields[3].toUInt(&ok, 16);
        if (!ok || (flags & kAcceptConnections) == 0 || fields[4].toUInt(nullptr, 16) != SOCK_STREAM) continue;
        const QByteArray name = line.mid(at + 1);
        if (name.startsWith(prefix) && allDigits(name.mid(prefix.size()))) names.push_back(name);
    }
    return names;
}

// Connects to the abstract name within `deadline` (a full backlog is waited out) and reads the
// listener's credentials; false when nothing listens there or the time ran out.
bool peerOf(const QByteArray& name, std::chrono::steady_clock::time_point deadline, InstancePeer& peer) {
    sockaddr_un a;
    socklen_t length = 0;
    if (!abstractAddress(name, a, length)) return false;
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return false;
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), length) == 0) break;
        if (errno != EAGAIN && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    return true;
}

}  // namespace

QByteArray instanceAddressPrefix(const QString& presenceAddress) {
    return QFile::encodeName(presenceAddress) + kInstanceMark;
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() { close(); }

bool InstanceServer::listen(const QString& presenceAddress) {
    close();
    const QByteArray prefix = instanceAddressPrefix(presenceAddress);
    // Our pid names the address; should it be taken (a process of another pid namespace, or a
    // name bound first by somebody else), other digits do as well: callers trust no name.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QByteArray digits = QByteArray::number(::getpid()) +
                                  (attempt == 0 ? QByteArray() : QByteArray::number(ThreadRandom()() % 1000000000u));
        sockaddr_un a;
        socklen_t length = 0;
        if (!abstractAddress(prefix + digits, a, length)) return false;
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd) return false;
        if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), length) != 0) {
            if (errno == EADDRINUSE) continue;
            return false;
        }
        if (::listen(fd.get(), kBacklog) != 0) return false;
        m_fd = std::move(fd);
        m_address = prefix + digits;
        m_notifier = std::make_unique<QSocketNotifier>(m_fd.get(), QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &InstanceServer::acceptPending);
        return true;
    }
    return false;
}

void InstanceServer::close() {
    m_notifier.reset();
    m_fd.reset();
    m_address.clear();
}

void InstanceServer::acceptPending() {
    for (;;) {
        const int c = ::accept4(m_fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ::close(c);
    }
}

std::vector<InstancePeer> FindInstances(const QString& presenceAddress, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<InstancePeer> peers;
    for (const QByteArray& name : listedNames(instanceAddressPrefix(presenceAddress))) {
        InstancePeer peer;
        if (peerOf(name, deadline, peer)) peers.push_back(peer);
    }
    return peers;
}

}  // namespace platform

#include "platform/PresenceServer.h"

#include "platform/InstanceAddress.h"
#include "platform/PeerUid.h"
#include "platform/PublicFolders.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
// Abstract-namespace sockets have no file permissions: only the same user, root or the user
// who elevated us may raise or close this program.
bool peerAllowed(const QLocalSocket* socket) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return peerUidAllowed(cred.uid);
}

QString nameOr(const char* variable, const QString& designed) {
    const char* own = std::getenv(variable);
    return own != nullptr && *own != '\0' ? QString::fromLocal8Bit(own) : designed;
}
}  // namespace

QString flowmillPresenceName() { return nameOr("FLOWMILL_PRESENCE_NAME", kFlowmillPresenceName); }

QString reruzozizPresenceName() { return nameOr("RERUZOZIZ_PRESENCE_NAME", kReruzozizPresenceName); }

QString presenceAddress(const QString& name) { return presenceAddress(name, invokingUid().value_or(::getuid())); }

QString presenceAddress(const QString& name, uid_t uid) { return name + QLatin1Char('.') + QString::number(uid); }

PresenceServer::PresenceServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this)) {
    m_server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(m_server, &QLocalServer::newConnection, this, &PresenceServer::acceptPending);
}

PresenceServer::~PresenceServer() = default;

bool PresenceServer::listen(const QString& name) { return m_server->listen(presenceAddress(name)); }

PresenceServer::Claim PresenceServer::listenFallback(const QString& name) {
    const QString address = presenceAddress(name);
    const QByteArray prefix = fallbackPresencePrefix(address);
    QByteArray own;
    for (int attempt = 0; attempt < 8 && own.isEmpty(); ++attempt) {
        timespec now{};
        ::clock_gettime(CLOCK_BOOTTIME, &now);
        const QByteArray stamp =
            QByteArray::number(static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec).rightJustified(19, '0');
        if (m_server->listen(QFile::decodeName(prefix + stamp))) own = prefix + stamp;
    }
    if (own.isEmpty()) return Claim::Failed;
    // The fallbacks of ours but this one (names of one length: their order is the stamps').
    const auto ofOurs = [&] {
        std::vector<QByteArray> names;
        const std::optional<PresenceListeners> listed = ListPresenceListeners(address);
        if (!listed) return names;
        for (const PresenceListeners::Fallback& f : listed->fallbacks)
            if (f.name != own && peerUidAllowed(f.owner)) names.push_back(f.name);
        return names;
    };
    // Each claimant looks after it listens, so of two at once at least one sees the other: an
    // earlier claim wins; a later one seen gives way once it sees ours, and one that still
    // stands after a while may not have seen us: then both give way rather than both run.
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(kClaimSettleMs);
    for (;;) {
        const std::vector<QByteArray> names = ofOurs();
        if (std::any_of(names.begin(), names.end(), [&own](const QByteArray& n) { return n < own; })) break;
        if (names.empty()) return Claim::Held;
        if (Clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_server->close();
    return Claim::Lost;
}

void PresenceServer::close() { m_server->close(); }

bool PresenceServer::isListening() const { return m_server->isListening(); }

QString PresenceServer::fullServerName() const { return m_server->isListening() ? m_server->fullServerName() : QString(); }

void PresenceServer::acceptPending() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerAllowed(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLine(socket); });
        QTimer::singleShot(kIdleMs, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) readLine(socket);
    }
}

void PresenceServer::readLine(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxLine) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxLine + 1).trimmed();
    socket->disconnectFromServer();
    if (line == "RAISE") Q_EMIT raiseRequested();
    else if (line == "CLOSE") Q_EMIT closeRequested();
}

}  // namespace platform

#include "platform/PresenceServer.h"

#include "platform/PeerUid.h"
#include "platform/PublicFolders.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cstdlib>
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

void PresenceServer::close() { m_server->close(); }

bool PresenceServer::isListening() const { return m_server->isListening(); }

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

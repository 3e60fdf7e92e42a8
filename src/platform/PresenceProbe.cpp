#include "platform/PresenceProbe.h"

#include <QLocalSocket>

namespace platform {

namespace {
bool connectTo(QLocalSocket& socket, const QString& name, int timeoutMs) {
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    return socket.waitForConnected(timeoutMs);
}
}  // namespace

bool PresenceExists(const QString& name, int timeoutMs) {
    QLocalSocket socket;
    const bool found = connectTo(socket, name, timeoutMs);
    socket.abort();
    return found;
}

bool PresenceSend(const QString& name, const QByteArray& line, int timeoutMs) {
    QLocalSocket socket;
    if (!connectTo(socket, name, timeoutMs)) return false;
    socket.write(line + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return written;
}

}  // namespace platform

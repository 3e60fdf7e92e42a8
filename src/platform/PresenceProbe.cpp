#include "platform/PresenceProbe.h"

#include "platform/InstanceAddress.h"
#include "platform/PeerUid.h"
#include "platform/PresenceServer.h"

#include <QLocalSocket>
#include <algorithm>
#include <sys/socket.h>

namespace platform {

namespace {
// Connects to the name's address; the holder as the kernel recorded it when it began listening.
PresenceHolder connectTo(QLocalSocket& socket, const QString& name, int timeoutMs) {
    PresenceHolder holder;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(presenceAddress(name));
    if (!socket.waitForConnected(timeoutMs)) return holder;
    holder.found = true;
    holder.answered = true;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
        holder.ours = peerUidAllowed(cred.uid);
        holder.pid = cred.pid;
    }
    return holder;
}
}  // namespace

PresenceHolder FindPresence(const QString& name, int timeoutMs) {
    QLocalSocket socket;
    PresenceHolder holder = connectTo(socket, name, timeoutMs);
    socket.abort();
    if (holder.found) return holder;
    if (const std::optional<std::vector<uid_t>> owners = ListenerOwners(presenceAddress(name)); owners && !owners->empty()) {
        holder.found = true;
        holder.ours = std::any_of(owners->begin(), owners->end(), peerUidAllowed);
    }
    return holder;
}

bool PresenceExists(const QString& name, int timeoutMs) { return FindPresence(name, timeoutMs).ours; }

bool PresenceSend(const QString& name, const QByteArray& line, int timeoutMs) {
    QLocalSocket socket;
    if (!connectTo(socket, name, timeoutMs).ours) {
        socket.abort();
        return false;
    }
    socket.write(line + '\n');
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return written;
}

}  // namespace platform

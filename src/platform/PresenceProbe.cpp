#include "platform/PresenceProbe.h"

#include "platform/InstanceAddress.h"
#include "platform/PeerUid.h"
#include "platform/PresenceServer.h"

#include <QFile>
#include <QLocalSocket>
#include <algorithm>
#include <sys/socket.h>

namespace platform {

namespace {

// Connects to the abstract `address`; the holder as the kernel recorded it when it began
// listening.
PresenceHolder connectTo(QLocalSocket& socket, const QString& address, int timeoutMs) {
    PresenceHolder holder;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(address);
    if (!socket.waitForConnected(timeoutMs)) return holder;
    holder.found = true;
    holder.answered = true;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0) {
        holder.ours = peerUidAllowed(cred.uid);
        holder.otherUser = !holder.ours;
        holder.pid = cred.pid;
        if (holder.ours) holder.process = ProcessHandle::open(cred.pid);
    }
    return holder;
}

// Our program at `name` (a listener of an owner we trust): its process, read over one
// connection; not answered when its backlog stayed full.
void reachOurs(PresenceHolder& holder, const QByteArray& name, int timeoutMs) {
    holder.found = true;
    holder.ours = true;
    InstancePeer peer;
    if (!ReachListener(name, timeoutMs, peer) || !peerUidAllowed(peer.uid)) return;
    holder.answered = true;
    holder.pid = peer.pid;
    holder.process = peer.process;
}

// Where our program `name` holds its presence, as FindPresence tells it; empty when nowhere.
QString ourAddress(const PresenceHolder& holder, const QString& name) {
    if (!holder.ours) return QString();
    return holder.fallback.isEmpty() ? presenceAddress(name) : QFile::decodeName(holder.fallback);
}

}  // namespace

PresenceHolder FindPresence(const QString& name, int timeoutMs) {
    const QString address = presenceAddress(name);
    const std::optional<PresenceListeners> listed = ListPresenceListeners(address);
    if (!listed) {
        QLocalSocket socket;
        const PresenceHolder holder = connectTo(socket, address, timeoutMs);
        socket.abort();
        return holder;
    }
    PresenceHolder holder;
    if (!listed->holders.empty()) {
        holder.found = true;
        if (std::any_of(listed->holders.begin(), listed->holders.end(), peerUidAllowed)) {
            reachOurs(holder, QFile::encodeName(address), timeoutMs);
            return holder;
        }
        holder.otherUser = true;
    }
    // The earliest fallback of ours: the one that kept its claim (PresenceServer::listenFallback).
    for (const PresenceListeners::Fallback& f : listed->fallbacks) {
        if (!peerUidAllowed(f.owner)) continue;
        holder.fallback = f.name;
        reachOurs(holder, f.name, timeoutMs);
        break;
    }
    return holder;
}

bool PresenceExists(const QString& name, int timeoutMs) { return FindPresence(name, timeoutMs).ours; }

bool PresenceSend(const QString& name, const QByteArray& line, int timeoutMs) {
    const QString address = ourAddress(FindPresence(name, timeoutMs), name);
    if (address.isEmpty()) return false;
    QLocalSocket socket;
    if (!connectTo(socket, address, timeoutMs).ours) {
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

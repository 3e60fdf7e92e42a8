// The instance address of a running FlowmillV2 window: each one, the holder of the presence
// and every multiple-instance start alike, listens on an abstract address of its own once it
// takes stop requests, so "-STOP" and "-UNLOAD" find it by what any process of its user can
// see: the kernel's socket table and the peer's credentials, never its environment (closed to
// its own user when the program carries file capabilities).
#pragma once
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <sys/types.h>
#include <vector>

class QSocketNotifier;

namespace platform {

// The start of every instance address under a presence address ("FMV2namedpipe.1000"): the
// address, "/instance/", then digits only, so no presence address of another name matches it.
QByteArray instanceAddressPrefix(const QString& presenceAddress);

// Listens on the instance address of `presenceAddress` for this process (its pid, or other
// digits when that is taken) and drops every connection at once: connecting is all a caller
// needs. GUI thread.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // False when no address could be bound (traced by the caller).
    bool listen(const QString& presenceAddress);
    void close();
    bool isListening() const { return m_fd.valid(); }
    // The address bound, without the leading zero byte ("" when not listening).
    const QByteArray& address() const { return m_address; }

private:
    void acceptPending();

    UniqueFd m_fd;
    QByteArray m_address;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Who listens on an instance address, as the kernel recorded it when it began listening.
struct InstancePeer {
    pid_t pid = 0;  // as this process sees it (0: in a pid namespace out of our sight)
    uid_t uid = 0;  // effective uid of the listener
};

// Every listener on an instance address of `presenceAddress` in this network namespace (the
// kernel's table of Unix sockets), each connected once within `timeoutMs` in all. The name says
// nothing about who listens: each peer's pid and uid come from SO_PEERCRED, and a caller decides
// whom it trusts. Any thread; blocking.
std::vector<InstancePeer> FindInstances(const QString& presenceAddress, int timeoutMs = 1000);

}  // namespace platform

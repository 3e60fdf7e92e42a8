// The instance address of a running FlowmillV2: each one, the holder of the presence and every
// multiple-instance start alike, listens on an abstract address of its own from early in its
// start until it ends, so "-STOP" and "-UNLOAD" find it in every state (at a start-up box,
// still loading, with its window up) by what any process of its user can see: the kernel's
// socket table and the peer's credentials, never its environment (closed to its own user when
// the program carries file capabilities).
#pragma once
#include "platform/ProcessHandle.h"
#include "platform/UniqueFd.h"

#include <QByteArray>
#include <QString>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <optional>
#include <thread>
#include <vector>

namespace platform {

// How long a caller keeps trying the address of a listener of the user it looks for whose
// backlog is full (the user's own instance under another user's flood, or frozen): every such
// address is tried in each round until it answers or this much has passed, in all.
// Milliseconds.
constexpr int kInstanceSearchBudgetMs = 3000;
// The same for a listener whose owner the kernel could not tell (no socket diagnostics): it may
// be anybody's, so it holds the search back by this much at most and is never reported.
constexpr int kInstanceConnectBudgetMs = 250;

// The start of every instance address under a presence address ("FMV2namedpipe.1000"): the
// address, "/instance/", then digits only, so no presence address of another name matches it.
// A presence address too long for that within a socket address gives a fixed-length form
// derived from the whole address instead (hex digits, then "/instance/"), the same for every
// caller.
QByteArray instanceAddressPrefix(const QString& presenceAddress);

// The same for the fallback presence addresses: "/presence/" in place of "/instance/". A program
// kept from its presence address by another user's socket listens for its presence at one of
// these instead (PresenceServer::listenFallback), so that its user's later starts and its other
// program still find it there.
QByteArray fallbackPresencePrefix(const QString& presenceAddress);

// Who listens at a presence address and at its fallback addresses, with each owner, from one
// look at the kernel's socket diagnostics: no connection is made.
struct PresenceListeners {
    std::vector<uid_t> holders;  // at the presence address itself (one at most)
    struct Fallback {
        QByteArray name;  // without the leading zero byte
        uid_t owner;
    };
    std::vector<Fallback> fallbacks;  // sorted by name
};
// Nullopt when the diagnostics cannot be had. Any thread.
std::optional<PresenceListeners> ListPresenceListeners(const QString& presenceAddress);

// The owners of the listeners at the abstract `address` (a presence address) in this network
// namespace, from the kernel's socket diagnostics, without a connection: a listener whose
// backlog another user keeps full is there all the same. Nullopt when the diagnostics cannot be
// had. Any thread.
std::optional<std::vector<uid_t>> ListenerOwners(const QString& address);

// The socket address of the abstract `name` (a zero byte, then the name, nothing after it) and
// its length; false when the name is empty or too long.
bool abstractSocketAddress(const QByteArray& name, sockaddr_un& a, socklen_t& length);

// Listens on the instance address of `presenceAddress` for this process (its pid, or other
// digits when that is taken) and drops every connection at once: connecting is all a caller
// needs. The connections are taken on a thread of its own that takes no signal, so neither a
// busy or blocked GUI thread nor a flood of connections keeps one from the other. Create and
// destroy on one thread.
class InstanceServer {
public:
    InstanceServer() = default;
    ~InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;

    // False when no address could be bound (traced by the caller).
    bool listen(const QString& presenceAddress);
    void close();
    bool isListening() const { return m_fd.valid(); }
    // The address bound, without the leading zero byte ("" when not listening).
    const QByteArray& address() const { return m_address; }

private:
    UniqueFd m_fd;
    UniqueFd m_wakeRead;   // readable once close() asks the thread to end
    UniqueFd m_wakeWrite;
    std::thread m_thread;
    QByteArray m_address;
};

// Who listens on an instance address, as the kernel recorded it when it began listening.
struct InstancePeer {
    pid_t pid = 0;  // as this process sees it (0: in a pid namespace out of our sight)
    uid_t uid = 0;  // effective uid of the listener
    ProcessHandle process;  // taken as soon as the pid was read: the one a signal may reach
};

// Connects once to the listener at the abstract `name` and reads its credentials into `peer`,
// waiting up to `waitMs` for room in its backlog. False when nothing answered. Any thread.
bool ReachListener(const QByteArray& name, int waitMs, InstancePeer& peer);

// What a search found: the listeners reached, and the addresses of the wanted user's
// listeners that stayed busy for the whole budget (without the leading zero byte).
struct InstanceSearch {
    std::vector<InstancePeer> peers;
    std::vector<QByteArray> unreached;
};

// The listeners on an instance address of `presenceAddress` in this network namespace that
// belong to `owner`, each connected once to read its pid and uid (SO_PEERCRED): a caller
// decides whom it trusts from those. The kernel's socket diagnostics tell each listener's owner
// without a connection, so another user's listeners (a squatter, whatever its backlog) are
// passed over at no cost; an address of `owner`'s whose backlog is full is tried in every round
// for `budgetMs`, then reported unreached. Where the diagnostics are missing, every listener is
// tried, those still busy for kInstanceConnectBudgetMs at most and never reported. Any thread;
// blocking.
InstanceSearch FindInstances(const QString& presenceAddress, uid_t owner, int budgetMs = kInstanceSearchBudgetMs);

}  // namespace platform

#include "platform/InstanceAddress.h"

#include "platform/Random.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kInstanceMark[] = "/instance/";
constexpr char kFallbackMark[] = "/presence/";
constexpr int kBacklog = 64;
// The most digits an address takes: a pid and, when that is taken, 9 more.
constexpr qsizetype kMaxDigits = 20;
// The longest abstract name: the socket address's path less its leading zero byte.
constexpr qsizetype kMaxName = sizeof(sockaddr_un::sun_path) - 1;
// The hex digits of the fixed-length form of a long presence address (128 bits of its hash).
constexpr qsizetype kLongFormDigits = 32;
constexpr int kAcceptBatch = 64;
constexpr int kAcceptBackoffMs = 100;
// How long one connect to a busy address of the wanted user waits in the kernel for room in its
// backlog: a waiting connect is woken as the listener accepts, where one tried now and then
// loses its turn to a flood. Milliseconds.
constexpr int kBusyWaitMs = 20;
// The pause between two rounds when no connect waited in the kernel. Milliseconds.
constexpr int kRoundPauseMs = 5;
// The socket state of a listener in the kernel's socket diagnostics (TCP_LISTEN).
constexpr unsigned kListenState = 10;

bool allDigits(const QByteArray& text) {
    if (text.isEmpty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isInstanceName(const QByteArray& name, const QByteArray& prefix) {
    return name.startsWith(prefix) && allDigits(name.mid(prefix.size()));
}

// A listener under our prefix, with its owner when the kernel told it.
struct Listener {
    QByteArray name;
    std::optional<uid_t> owner;
};

// The names of the listening stream sockets in the abstract namespace of our network namespace
// that begin with `prefix` and go on with digits only. A line of /proc/net/unix:
// "Num: RefCount Protocol Flags Type St Inode Path", the path of an abstract socket after "@".
// It tells no owner.
std::vector<Listener> tabledListeners(const QByteArray& prefix) {
    std::vector<Listener> listeners;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (!table.open(QIODevice::ReadOnly)) return listeners;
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
        if (isInstanceName(name, prefix)) listeners.push_back({name, std::nullopt});
    }
    return listeners;
}

// The listening stream sockets in the abstract namespace of our network namespace whose names
// `wanted` accepts, from the kernel's socket diagnostics, each with the uid that owns it; no
// connection is made. Nullopt when the diagnostics cannot be had or tell no owner (an older
// kernel).
template <typename Wanted>
std::optional<std::vector<Listener>> diagnosedListeners(const Wanted& wanted) {
    const UniqueFd fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (!fd) return std::nullopt;
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    ask.request.udiag_states = 1u << kListenState;
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd.get(), &ask, sizeof ask, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof ask))
        return std::nullopt;
    std::vector<Listener> listeners;
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        ssize_t n;
        do {
            n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return std::nullopt;
        // Each message is checked against what was received before it is read.
        const auto received = static_cast<std::size_t>(n);
        std::size_t at = 0;
        while (at + sizeof(nlmsghdr) <= received) {
            auto* h = reinterpret_cast<nlmsghdr*>(buffer + at);
            if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > received - at) return std::nullopt;
            at += NLMSG_ALIGN(h->nlmsg_len);
            if (h->nlmsg_type == NLMSG_DONE) return listeners;
            if (h->nlmsg_type == NLMSG_ERROR) return std::nullopt;
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY || h->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) continue;
            const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(h));
            if (message->udiag_type != SOCK_STREAM) continue;
            auto attributesLeft = static_cast<int>(h->nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg)));
            QByteArray name;
            std::optional<uid_t> owner;
            for (auto* a = reinterpret_cast<rtattr*>(const_cast<unix_diag_msg*>(message) + 1);
                 RTA_OK(a, attributesLeft); a = RTA_NEXT(a, attributesLeft)) {
                if (a->rta_type == UNIX_DIAG_NAME) {
                    name = QByteArray(static_cast<const char*>(RTA_DATA(a)), static_cast<qsizetype>(RTA_PAYLOAD(a)));
                } else if (a->rta_type == UNIX_DIAG_UID && RTA_PAYLOAD(a) >= sizeof(uid_t)) {
                    uid_t uid = 0;
                    std::memcpy(&uid, RTA_DATA(a), sizeof uid);
                    owner = uid;
                }
            }
            if (!owner) return std::nullopt;
            // An abstract name starts with a zero byte.
            if (name.isEmpty() || name[0] != '\0') continue;
            name.remove(0, 1);
            if (wanted(name)) listeners.push_back({name, owner});
        }
    }
}

// What one try at an address found.
enum class Reach { Peer, Busy, Gone };

// Connects once to the abstract name and reads the listener's credentials: Busy when its
// backlog is full (after waiting up to `waitMs` for room), Gone when nothing listens there (or
// no socket could be made).
Reach reach(const QByteArray& name, InstancePeer& peer, int waitMs) {
    sockaddr_un a;
    socklen_t length = 0;
    if (!abstractSocketAddress(name, a, length)) return Reach::Gone;
    const UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | (waitMs > 0 ? 0 : SOCK_NONBLOCK), 0));
    if (!fd) return Reach::Gone;
    if (waitMs > 0) {
        const timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
        if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0) return Reach::Gone;
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), length) != 0)
        return errno == EAGAIN || errno == EINTR ? Reach::Busy : Reach::Gone;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return Reach::Gone;
    peer.pid = cred.pid;
    peer.uid = cred.uid;
    // Held at once: a caller that signals it later reaches this process or none.
    peer.process = ProcessHandle::open(cred.pid);
    return Reach::Peer;
}

// True when `wake` became readable within `ms` (the server is asked to end).
bool endAsked(int wake, int ms) {
    pollfd p{wake, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
}

// The server's thread: takes and drops the connections of `listener` until `wake` is readable,
// at most kAcceptBatch a wake-up. When accept fails for want of a descriptor or memory, the
// listener stays readable: it waits kAcceptBackoffMs instead of trying again at once.
void serveInstanceAddress(int listener, int wake) {
    for (;;) {
        pollfd fds[2] = {{wake, POLLIN, 0}, {listener, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno != EINTR && endAsked(wake, kAcceptBackoffMs)) return;
            continue;
        }
        if (fds[0].revents != 0) return;
        if (fds[1].revents == 0) continue;
        if ((fds[1].revents & POLLIN) == 0) {  // an error state, which no accept clears
            if (endAsked(wake, kAcceptBackoffMs)) return;
            continue;
        }
        for (int taken = 0; taken < kAcceptBatch; ++taken) {
            const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                ::close(c);
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            if (endAsked(wake, kAcceptBackoffMs)) return;  // EMFILE, ENFILE, ENOBUFS, ENOMEM
            break;
        }
    }
}

}  // namespace

bool abstractSocketAddress(const QByteArray& name, sockaddr_un& a, socklen_t& length) {
    a = sockaddr_un{};
    a.sun_family = AF_UNIX;
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof a.sun_path) return false;
    std::memcpy(a.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

std::optional<std::vector<uid_t>> ListenerOwners(const QString& address) {
    const QByteArray name = QFile::encodeName(address);
    const std::optional<std::vector<Listener>> listed = diagnosedListeners([&name](const QByteArray& n) { return n == name; });
    if (!listed) return std::nullopt;
    std::vector<uid_t> owners;
    for (const Listener& l : *listed) owners.push_back(*l.owner);
    return owners;
}

namespace {

QByteArray markedPrefix(const QString& presenceAddress, const char* mark) {
    const QByteArray address = QFile::encodeName(presenceAddress);
    if (address.size() + qsizetype(std::strlen(mark)) + kMaxDigits <= kMaxName) return address + mark;
    // Hex digits hold no dot, and a presence address ends in a dot and digits: no name's long
    // form can equal another's short one.
    return QCryptographicHash::hash(address, QCryptographicHash::Sha256).toHex().left(kLongFormDigits) + mark;
}

}  // namespace

QByteArray instanceAddressPrefix(const QString& presenceAddress) { return markedPrefix(presenceAddress, kInstanceMark); }

QByteArray fallbackPresencePrefix(const QString& presenceAddress) { return markedPrefix(presenceAddress, kFallbackMark); }

std::optional<PresenceListeners> ListPresenceListeners(const QString& presenceAddress) {
    const QByteArray address = QFile::encodeName(presenceAddress);
    const QByteArray prefix = fallbackPresencePrefix(presenceAddress);
    const std::optional<std::vector<Listener>> listed = diagnosedListeners(
        [&](const QByteArray& n) { return n == address || isInstanceName(n, prefix); });
    if (!listed) return std::nullopt;
    PresenceListeners found;
    for (const Listener& l : *listed) {
        if (l.name == address) found.holders.push_back(*l.owner);
        else found.fallbacks.push_back({l.name, *l.owner});
    }
    std::sort(found.fallbacks.begin(), found.fallbacks.end(),
              [](const PresenceListeners::Fallback& a, const PresenceListeners::Fallback& b) { return a.name < b.name; });
    return found;
}

bool ReachListener(const QByteArray& name, int waitMs, InstancePeer& peer) {
    return reach(name, peer, std::max(waitMs, 1)) == Reach::Peer;
}

InstanceServer::~InstanceServer() { close(); }

bool InstanceServer::listen(const QString& presenceAddress) {
    close();
    const QByteArray prefix = instanceAddressPrefix(presenceAddress);
    UniqueFd fd;
    QByteArray address;
    // Our pid names the address; should it be taken (a process of another pid namespace, or a
    // name bound first by somebody else), other digits do as well: callers trust no name.
    for (int attempt = 0; attempt < 8 && !fd; ++attempt) {
        const QByteArray digits = QByteArray::number(::getpid()) +
                                  (attempt == 0 ? QByteArray() : QByteArray::number(ThreadRandom()() % 1000000000u));
        sockaddr_un a;
        socklen_t length = 0;
        if (!abstractSocketAddress(prefix + digits, a, length)) return false;
        UniqueFd candidate(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!candidate) return false;
        if (::bind(candidate.get(), reinterpret_cast<const sockaddr*>(&a), length) != 0) {
            if (errno == EADDRINUSE) continue;
            return false;
        }
        if (::listen(candidate.get(), kBacklog) != 0) return false;
        fd = std::move(candidate);
        address = prefix + digits;
    }
    int wake[2];
    if (!fd || ::pipe2(wake, O_CLOEXEC) != 0) return false;
    m_wakeRead.reset(wake[0]);
    m_wakeWrite.reset(wake[1]);
    // Stop requests and the session's end go to the GUI thread, never to this one.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        m_thread = std::thread(serveInstanceAddress, fd.get(), m_wakeRead.get());
    } catch (const std::system_error&) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!m_thread.joinable()) {
        m_wakeRead.reset();
        m_wakeWrite.reset();
        return false;
    }
    m_fd = std::move(fd);
    m_address = address;
    return true;
}

void InstanceServer::close() {
    if (m_thread.joinable()) {
        const char end = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeWrite.get(), &end, 1);
        m_thread.join();
    }
    m_fd.reset();
    m_wakeRead.reset();
    m_wakeWrite.reset();
    m_address.clear();
}

InstanceSearch FindInstances(const QString& presenceAddress, uid_t owner, int budgetMs) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto spent = [&start] {
        return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    };
    const QByteArray prefix = instanceAddressPrefix(presenceAddress);
    std::vector<Listener> pending;
    const auto instanceName = [&prefix](const QByteArray& name) { return isInstanceName(name, prefix); };
    if (std::optional<std::vector<Listener>> listed = diagnosedListeners(instanceName)) {
        // Another user's listener is passed over unasked: nothing it does can hold us back.
        for (Listener& l : *listed)
            if (l.owner == owner) pending.push_back(std::move(l));
    } else {
        pending = tabledListeners(prefix);
    }
    InstanceSearch found;
    // Every address a round: a full backlog holds back none of the others.
    for (;;) {
        bool waited = false;
        std::erase_if(pending, [&](const Listener& l) {
            const int left = (l.owner ? budgetMs : kInstanceConnectBudgetMs) - spent();
            if (!l.owner && left <= 0) return true;  // maybe anybody's: given up without a word
            const int waitMs = l.owner ? std::clamp(left, 1, kBusyWaitMs) : 0;
            waited = waited || waitMs > 0;
            InstancePeer peer;
            const Reach r = reach(l.name, peer, waitMs);
            if (r == Reach::Peer) found.peers.push_back(peer);
            return r != Reach::Busy;
        });
        if (pending.empty() || spent() >= std::max(budgetMs, kInstanceConnectBudgetMs)) break;
        if (!waited) std::this_thread::sleep_for(std::chrono::milliseconds(kRoundPauseMs));
    }
    for (const Listener& l : pending)
        if (l.owner) found.unreached.push_back(l.name);
    return found;
}

}  // namespace platform

// RcvTCPListenThread: the listening socket of one TCP receiver row (and of the rows that share
// its port). Each call is matched to a row by TCPFilterProc and served by its own RcvTCPThread;
// the listener looks at the receiver's run flag every 500 ms.
#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Settings.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/EngineHost.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/ReceiverSetup.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/net/SocketEvents.h"
#include "engine/net/SocketIo.h"
#include "engine/receiver/TCPFilterProc.h"
#include "engine/base/WinsockErrors.h"

using namespace platform;

namespace {

constexpr std::int32_t kListenStopTestMs = 500;
constexpr int kBacklog = 17;
// After 32 accepts control goes back to loop(), which tests the run flag again, so a steady burst
// of calls can't hold off a stop.
constexpr int kAcceptsPerWake = 32;


// One run of a listener, built and used up on its own thread. run() calls start(), then loop()
// only if start() succeeded, and end() in both cases, so end() must cope with a socket that was
// never created or bound.
class Listener {
public:
    // `n` indexes the global record array here without a check, so the caller must have tested its
    // range. The generation is read once, so later calls to the host carry the number of the run
    // that started this listener.
    Listener(int n, const ConnectionConfig& row)
        : m_n(n), m_cfg(row), m_rec(g_ReceiverRecords[n]), m_gen(ReceiverRunGeneration(n)) {}
    void run();

private:
    bool start();
    bool bindSocket();
    void loop();
    void acceptCalls();
    bool serveCall(UniqueFd call, const sockaddr_in6& caller);
    void end();

    int m_n;
    const ConnectionConfig m_cfg;  // the row's record at the start of the run
    ReceiverRuntimeRecord& m_rec;
    std::uint32_t m_gen;
    RowAddress m_self;  // the listener's own resolution, kept apart from the row's call slot
    // Indexed by row number. start() fills it before its first possible failure, so end() can
    // compare rows even after a failed start.
    ListenerRows m_rows;
    UniqueFd m_socket;
    SocketEvents m_events;
    bool m_v6 = false;
    // Set when serveCall() returns false; it ends the accept loop and then loop().
    bool m_stop = false;
};

// Binds to the row's named interface, or to the wildcard address when none is named, because the
// zeroed address is then left as it is. A failure is reported and noted in the row's record, from
// which end() passes it on to the sharing rows.
bool Listener::bindSocket() {
    const int fd = m_socket.get();
    const RowInterface& itf = m_rows[m_n].itf;
    char head[TraceWriter::kLineBytes];
    char line[TraceWriter::kLineBytes];
    int rc = 0;
    if (m_v6) {
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_port = htons(static_cast<std::uint16_t>(m_cfg.port));
        if (itf.named) {
            local.sin6_addr = itf.v6;
            // The address whose scope is tested: the listener's resolved one if it is IPv6,
            // otherwise the interface's own.
            const in6_addr& by = m_self.family == AF_INET6
                                     ? reinterpret_cast<const sockaddr_in6&>(m_self.address).sin6_addr
                                     : itf.v6;
            // A link-local address is ambiguous without its interface, and bind() refuses it on
            // Linux when no scope id is given.
            if (IsLinkLocalIPv6(by.s6_addr) || IsSiteLocalIPv6(by.s6_addr)) local.sin6_scope_id = itf.index;
        }
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        if (rc != 0) {
            std::snprintf(head, sizeof head, "Fmill:Rcv TCP IPv6 Can't bind socket %d for cnx %d to %s port %d", fd, m_n + 1,
                          IPv6ToString(local.sin6_addr.s6_addr).c_str(), m_cfg.port);
        } else {
            WriteTrace(TraceLevel::Automation, "Fmill:Rcv bound TCP IPv6 to %s port %d done on socket %d",
                       IPv6ToString(local.sin6_addr.s6_addr).c_str(), m_cfg.port, fd);
        }
    } else {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<std::uint16_t>(m_cfg.port));
        if (itf.named && itf.hasV4) local.sin_addr = itf.v4;
        const std::uint32_t a = ntohl(local.sin_addr.s_addr);
        rc = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        if (rc != 0) {
            std::snprintf(head, sizeof head, "Fmill:Rcv TCP IPv4 Can't bind socket %d for cnx %d to %u.%u.%u.%u port %d", fd,
                          m_n + 1, a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, m_cfg.port);
        } else {
            WriteTrace(TraceLevel::Automation, "Fmill:Rcv bound IPv4 TCP to %u.%u.%u.%u port %d done on socket %d", a >> 24,
                       (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, m_cfg.port, fd);
        }
    }
    if (rc == 0) return true;
    FormatBindFailure(line, sizeof line, head, LastWinsockError());
    ReportReceiverError(m_n, line);
    m_rec.status = ReceiverStatus::kPortInUse;
    m_rec.startOk = 0;
    return false;
}

bool Listener::start() {
    WriteTrace(TraceLevel::Detail, "Starting Recv TCP thread for cnx %d", m_n + 1);
    if (g_ReceiverContext[m_n].inUse.load() != 0)
        WriteTrace(TraceLevel::General, "Fmill:RcvTCP Context %d is already used", m_n + 1);
    // Kept across clear(), which resets the rest of the record for the new run.
    const std::uint8_t startOk = m_rec.startOk;
    m_rec.clear();
    m_rec.startOk = startOk;
    m_rec.txBitRate = m_rec.rxBitRate = m_rec.txPacketRate = m_rec.rxPacketRate = -1.0;
    m_rec.jitterMean = m_rec.sequenceErrors = -1.0;

    m_v6 = ResolveReceiverAddress(m_cfg, m_self, true);
    PrepareListenerRows(m_rows, m_cfg.port);
    // The listener's own entry takes the family just resolved, so the table agrees with the socket
    // created below.
    m_rows[m_n].v6 = m_v6;
    int error = 0;
    m_socket = CreateEngineSocket(m_v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0, &error);
    if (!m_socket) {
        WriteTrace(TraceLevel::General, m_v6 ? "Fmill:RcvTCP IPv6 Can't create socket cause %d"
                                             : "Fmill:RcvTCP IPv4 Can't create socket cause %d",
                   error);
        return false;
    }
    WriteTrace(TraceLevel::Detail, m_v6 ? "Fmill:RcvTCP IPv6 Socket %d created" : "Fmill:RcvTCP IPv4 Socket %d created",
               m_socket.get());
    // Buffers come before listen() because on Linux TCP buffer sizes must be set by then to take
    // full effect on accepted calls. If this step fails, bind is not tried.
    if (!ApplyReceiverBuffers(m_n, m_socket.get(), m_v6, ReceiverKind::Tcp) || !bindSocket()) return false;
    m_rec.status = ReceiverStatus::kRunning;
    if (::listen(m_socket.get(), kBacklog) != 0) {
        WriteTrace(TraceLevel::General, "Fmill: *** Recv TCP Thread WaitForSingleObject error %d", LastWinsockError());
        return false;
    }
    m_events.Select(m_socket.get(), FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE);
    m_rec.started = 1;  // the acknowledgement: calls are taken from now on
    return true;
}

// The chosen slot's thread start; false ends the listener.
bool Listener::serveCall(UniqueFd call, const sockaddr_in6& caller) {
    const int fd = call.get();  // the chosen slot owns it once chosen
    sockaddr_in6 callee{};
    socklen_t length = sizeof callee;
    // A listener on the wildcard address can be reached through several local addresses; this
    // gives the one the caller used, which the row choice needs.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&callee), &length) != 0) {
        WriteTrace(TraceLevel::General, "Fmill:RTh getsockname unexpected error %d cnx %d", LastWinsockError(), m_n + 1);
        ResetAndClose(std::move(call));
        // True although the call is lost: only this caller is dropped and the listener goes on.
        return true;
    }
    const auto* from = reinterpret_cast<const sockaddr*>(&caller);
    // Gives the chosen slot's index, or a negative number when no row takes the call; in that case
    // `call` still owns the socket and is reset below.
    const int chosen = TCPFilterProc(m_n, m_v6, m_rows, from, reinterpret_cast<const sockaddr*>(&callee), call);
    if (chosen < 0) {
        ResetAndClose(std::move(call));  // the caller sees its call reset
        return true;
    }
    WriteTrace(TraceLevel::Socket, "Fmill:RTh Cnx %d allocated socket %d", m_n + 1, fd);
    if (g_TcpNoDelay != 0) {
        const int one = 1;
        if (::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0) {
            ReportReceiverErrorF(m_n, "Fmill:setsockopt TCP_NODELAY failed (%d)", LastWinsockError());
            // From here on a failure must give the slot back, or it would stay taken with no
            // thread to free it.
            ReleaseCallSlot(chosen);
            return false;
        }
        WriteTrace(TraceLevel::Automation, "Fmill:setsockopt TCP_NODELAY done RX");
    }
    WriteTrace(TraceLevel::Detail, "Fmill:RTh starting TCP thread for cnx %d", chosen + 1);
    if (!StartRcvTCPThread(chosen)) {
        Host().showErrorMessage(m_n, "The system can't provide resource to handle incoming TCP connection",
                                g_ProductCaption, m_gen);
        ReleaseCallSlot(chosen);
        // Unlike the socket option failure above, a thread that can't start costs only this call.
        return true;
    }
    char text[64];
    int port = 0;
    DescribeAddress(from, text, sizeof text, &port);
    WriteTrace(TraceLevel::Automation,
               m_v6 ? "Fmill:RTh Cnx TCP/IPv6 %d connected with %s port %d" : "Fmill:RTh Cnx TCP/IPv4 %d connected with %s port %d",
               chosen + 1, text, port);
    return true;
}

// Every call that waits is taken at this wake-up.
void Listener::acceptCalls() {
    for (int i = 0; i < kAcceptsPerWake && !m_stop; ++i) {
        // Large enough for an IPv4 address too, so one buffer serves both families.
        sockaddr_in6 caller{};
        socklen_t length = sizeof caller;
        // On Linux an accepted socket doesn't inherit the listener's nonblocking flag, so it is
        // asked for here.
        UniqueFd call(::accept4(m_socket.get(), reinterpret_cast<sockaddr*>(&caller), &length, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!call) {
            // These two errors concern one attempt only, so the next call is tried; each retry
            // uses up one of the 32 turns. Other errors, such as EAGAIN on an empty queue, lead
            // back to the wait.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return;
        }
        if (!serveCall(std::move(call), caller)) m_stop = true;
    }
}

void Listener::loop() {
    while (!m_stop) {
        int error = 0;
        const WaitResult w = m_events.Wait(kListenStopTestMs, &error);
        // Tested before the wait's result, so calls that arrive together with a stop are not
        // accepted.
        if (g_bReceiverRunning.load() == 0) break;
        if (w == WaitResult::TimedOut) continue;
        if (w == WaitResult::Failed) {
            WriteTrace(TraceLevel::General, "Fmill: *** Recv TCP Thread WaitForSingleObject error %d", error);
            break;
        }
        const NetworkEvents ev = m_events.Enumerate();
        if (ev.lNetworkEvents != 0) TraceNetworkEventErrors(ev);
        WriteTrace(TraceLevel::Detail, "Fmill:RTh TCP Th Event x%lx for cnx %d", static_cast<unsigned long>(ev.lNetworkEvents),
                   m_n + 1);
        if (!(ev.lNetworkEvents & FD_ACCEPT)) {
            WriteTrace(TraceLevel::Detail, "Fmill:RTh TCP unexpected event x%lx for cnx %d",
                       static_cast<unsigned long>(ev.lNetworkEvents), m_n + 1);
            continue;
        }
        acceptCalls();
    }
}

// Both families end alike: the row (and the rows sharing the listener) stop counting as started,
// and a failed start's status is copied to them.
void Listener::end() {
    m_events.Deselect();
    if (m_socket) {
        WriteTrace(TraceLevel::Detail, "Fmill:RcvTCP socket %d has been closed", m_socket.get());
        m_socket.reset();
    }
    // While a call is still served in this row's slot both fields stay as they are; the call's own
    // thread clears callAccepted when it ends.
    if (g_ReceiverContext[m_n].inUse.load() == 0) {
        m_rec.started = 0;
        m_rec.callAccepted = 0;
    }
    m_rec.startOk = 0;
    const std::int32_t status = m_rec.status;
    const RowInterface& own = m_rows[m_n].itf;
    const std::unique_ptr<ReceiverRowCopies> rows = CopyReceiverRows();
    // Only rows after this one are looked at. With the listener on index 2 and port 5001, index 5
    // with the same port, protocol, family and interface address gets the status, while index 6 on
    // port 5002 is skipped.
    for (int j = m_n + 1; j < kConnectionCount; ++j) {
        const ConnectionConfig& c = (*rows)[j];
        const RowInterface& itf = m_rows[j].itf;
        const bool sameItf = m_v6 ? (itf.hasV6 == own.hasV6 && std::memcmp(&itf.v6, &own.v6, 16) == 0)
                                  : (itf.hasV4 == own.hasV4 && itf.v4.s_addr == own.v4.s_addr);
        if (m_rows[j].v6 != m_v6 || c.protocol != m_cfg.protocol || c.port != m_cfg.port || !sameItf) continue;
        g_ReceiverRecords[j].startOk = 0;
        g_ReceiverRecords[j].status = status;
    }
    Host().refreshReceiverConnection(m_n, m_gen);
}

void Listener::run() {
    if (start()) loop();
    end();
}

}  // namespace

void RcvTCPListenThread(int n) {
    if (n < 0 || n >= kConnectionCount) return;
    // Passes the live row; Listener copies it when built, so later edits don't reach the run.
    RcvTCPListenThread(n, g_Context.receiver[n]);
}

void RcvTCPListenThread(int n, const ConnectionConfig& row) {
    if (n < 0 || n >= kConnectionCount) return;
    SetWorkerTimerSlack();
    // The temporary lives until run() returns, which is the thread's whole working time.
    Listener(n, row).run();
}

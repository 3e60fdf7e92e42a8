// RcvUDPThread: the worker of one UDP receiver row. Owns the row's ReceiverContext from its
// start to its end: destination file, datagram socket, multicast membership, then the receive
// loop in 100 ms steps until the receiver stops.
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ConnectionKind.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/EngineHost.h"
#include "engine/receiver/ReceivePath.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/ReceiverContextLink.h"
#include "engine/receiver/ReceiverGenerator.h"
#include "engine/receiver/ReceiverSetup.h"
#include "engine/interfaces/RowInterface.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/net/MulticastAddress.h"
#include "engine/net/SocketEvents.h"
#include "engine/net/SocketIo.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"

using namespace platform;

namespace {

constexpr std::int32_t kStopTestMs = 100;
constexpr int kBatchesPerWake = 64;  // then the stop flags and events are looked at again


// One run of one row. RcvUDPThread claims the row, builds this object on its stack and calls
// run(), which goes through start(), receiveLoop() and end(). The socket and files live in the
// row's context, so the receive path reaches them by row index; this object keeps the settings and
// the event watch.
class UdpRun {
public:
    // The row's record is copied, so a change to it during the run does not alter the steps here.
    // The generation number is also fixed now, and goes with the calls to the host and the export
    // state.
    UdpRun(int n, const ConnectionConfig& row)
        : m_n(n), m_ctx(g_ReceiverContext[n]), m_cfg(row), m_rec(g_ReceiverRecords[n]),
          m_gen(ReceiverRunGeneration(n)) {}
    void run();

private:
    // Two ways to stop: the global flag ends all receivers, inUse ends this row alone. The echo
    // path clears inUse itself when a send finds the connection broken, and this test then ends
    // the loop.
    bool running() const { return g_bReceiverRunning.load() != 0 && m_ctx.inUse.load() != 0; }
    bool start();
    bool openDestinationFile();
    bool createSocket();
    bool bindSocket();
    void joinGroup();
    void configure();
    void receiveLoop();
    void takeEvents();
    void end();

    int m_n;
    ReceiverContext& m_ctx;
    const ConnectionConfig m_cfg;  // the row's record at the start of the run
    ReceiverRuntimeRecord& m_rec;
    std::uint32_t m_gen;
    RowInterface m_itf;
    bool m_v6 = false;
    // Set in start() before the bind, because it decides both the bind address and whether a group
    // is joined.
    bool m_multicast = false;
    // Lent to the receive path through m_ctx.events, so that pointer has to be cleared before this
    // object goes away.
    SocketEvents m_events;
};

// True also means that there was nothing to open: the row is not in a file mode or names no file.
// False comes from a failed open alone and ends the run before a socket is created.
bool UdpRun::openDestinationFile() {
    const bool fileMode = IsFileMode(m_cfg.receiverMode);
    if (!fileMode || m_cfg.fileName[0] == '\0') return true;
    // One byte longer than the field and zero-filled, so the name is terminated even when it fills
    // the whole field.
    char name[sizeof m_cfg.fileName + 1] = {};
    std::memcpy(name, m_cfg.fileName, sizeof m_cfg.fileName);
    // O_TRUNC empties an existing file, so a new run does not append to the result of an earlier
    // one.
    m_ctx.destinationFile = platform::openRegularFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!m_ctx.destinationFile) {
        // Kept at once, since the formatting and tracing calls below may change errno.
        const int err = errno;
        char text[400];
        std::snprintf(text, sizeof text, "Can't create destination file '%s' - connection aborted", name);
        WriteTrace(TraceLevel::General, "Fmill:RcvUDP %s (err %d)", text, err);
        char caption[64];
        // Rows count from 0 in the code and from 1 in texts: row 0 is shown as "#01".
        std::snprintf(caption, sizeof caption, "Flowmill V2 - Connection #%2.2d", m_n + 1);
        Host().showErrorMessage(m_n, text, caption, m_gen);
        return false;
    }
    WriteTrace(TraceLevel::Detail, "Fmill:Destination file '%s' has been opened", name);
    return true;
}

bool UdpRun::createSocket() {
    int error = 0;
    UniqueFd fd = CreateEngineSocket(m_v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0, &error);
    if (!fd) {
        WriteTrace(TraceLevel::General,
                   m_v6 ? "Fmill:RcvUDP IPv6 Can't create socket cause %d" : "Fmill:RcvUDP Can't create socket cause %d", error);
        return false;
    }
    // The context owns the descriptor from here on; the other steps read it back with load(), and
    // end() closes it through reset().
    m_ctx.socket.reset(std::move(fd));
    WriteTrace(TraceLevel::Detail,
               m_v6 ? "Fmill:RcvUDP IPv6 Socket %d created for Cnx %d" : "Fmill:RcvUDP Socket %d created for Cnx %d",
               m_ctx.socket.load(), m_n + 1);
    // The receive path reads both fields: isIPv6 selects the peer field that gets the sender's
    // address, and workingMode selects echo, file, generator or plain counting. They have to be
    // set before the first receive.
    m_ctx.isIPv6 = m_v6 ? 1 : 0;
    m_ctx.workingMode = m_cfg.receiverMode;
    return true;
}

// Multicast and broadcast rows bind the wildcard address: Linux delivers group and broadcast
// datagrams only to sockets bound to it (or to the group), never to a unicast interface address.
bool UdpRun::bindSocket() {
    const int fd = m_ctx.socket.load();
    const bool wildcard = m_multicast || m_cfg.isBroadcast != 0;
    char line[TraceWriter::kLineBytes];
    char head[TraceWriter::kLineBytes];
    if (m_v6) {
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_port = htons(static_cast<std::uint16_t>(m_cfg.port));
        // A specific IPv6 address is bound when the row has a real address, names an interface and
        // needs no wildcard. Otherwise the zero-initialised address stays, which is the IPv6
        // wildcard.
        if (!IsAnyAddress(m_cfg) && m_itf.named && !wildcard) {
            local.sin6_addr = m_itf.v6;
            const auto& resolved = reinterpret_cast<const sockaddr_in6&>(m_ctx.resolvedAddress).sin6_addr;
            // Linux refuses to bind a link-local address without a scope id, as the same address
            // may exist on several interfaces. The index of the named interface supplies it.
            if (m_ctx.resolvedFamily == AF_INET6 && (IsLinkLocalIPv6(resolved.s6_addr) || IsSiteLocalIPv6(resolved.s6_addr)))
                local.sin6_scope_id = m_itf.index;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            // Read directly after the failed bind, before the address conversion and formatting
            // can disturb errno.
            const int wsa = LastWinsockError();
            std::snprintf(head, sizeof head, "Fmill:Rcv UDP IPv6 Can't bind socket %d for cnx %d to %s port %d", fd, m_n + 1,
                          IPv6ToString(local.sin6_addr.s6_addr).c_str(), m_cfg.port);
            FormatBindFailure(line, sizeof line, head, wsa);
            ReportReceiverError(m_n, line);
            return false;
        }
        WriteTrace(TraceLevel::General, "Fmill:Rcv UDP bind on port %d done on socket %d for cnx %d", m_cfg.port, fd, m_n + 1);
        return true;
    }
    // The local address is built in the context's peerV4 field. That is a temporary use: the
    // receive path later overwrites it with the sender of each accepted IPv4 datagram.
    sockaddr_in& local = m_ctx.peerV4;
    local = sockaddr_in{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(m_cfg.port));
    // Without a named interface that has an IPv4 address, or for a wildcard row, the address stays
    // 0.0.0.0.
    if (m_itf.named && m_itf.hasV4 && !wildcard) local.sin_addr = m_itf.v4;
    const std::uint32_t a = ntohl(local.sin_addr.s_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int wsa = LastWinsockError();
        std::snprintf(head, sizeof head, "Fmill:Rcv UDP IPv4 Can't bind socket %d for cnx %d to %u.%u.%u.%u port %d", fd,
                      m_n + 1, a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, m_cfg.port);
        FormatBindFailure(line, sizeof line, head, wsa);
        ReportReceiverError(m_n, line);
        return false;
    }
    WriteTrace(TraceLevel::Detail, "Fmill:Rcv UDP bind socket %d for cnx %d to %u.%u.%u.%u port %d", fd, m_n + 1, a >> 24,
               (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF, m_cfg.port);
    return true;
}

// Failures are traced and the run goes on. Success is recorded in groupJoined, which has two
// readers: end() leaves the group when it is set, and PassesComingFrom() then accepts every
// sender.
void UdpRun::joinGroup() {
    if (!m_multicast) return;
    const int fd = m_ctx.socket.load();
    if (m_v6) {
        // Index 0 leaves the choice of the interface to the kernel.
        const unsigned index = m_itf.named ? m_itf.index : 0;
        if (m_itf.named) {
            // IPV6_MULTICAST_IF takes an int and concerns outgoing multicast; the interface for
            // receiving comes from the membership request below.
            const int value = static_cast<int>(index);
            if (::setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &value, sizeof value) == 0)
                WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IPV6_MULTICAST_IF for value %d", value);
            else
                WriteTrace(TraceLevel::General, "Fmill:setsockopt IPV6_MULTICAST_IF for value %d failed (%d)", value,
                           LastWinsockError());
        }
        // The request is kept in the context because end() must name the same group and interface
        // to leave.
        m_ctx.groupV6.ipv6mr_multiaddr = reinterpret_cast<const sockaddr_in6&>(m_ctx.resolvedAddress).sin6_addr;
        m_ctx.groupV6.ipv6mr_interface = index;
        if (::setsockopt(fd, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &m_ctx.groupV6, sizeof m_ctx.groupV6) == 0) {
            WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IPV6_ADD_MEMBERSHIP");
            m_ctx.groupJoined = 1;
        } else {
            WriteTrace(TraceLevel::General, "Fmill:setsockopt IPV6_ADD_MEMBERSHIP to %s on interface %d failed (%d)",
                       IPv6ToString(m_ctx.groupV6.ipv6mr_multiaddr.s6_addr).c_str(), static_cast<int>(index),
                       LastWinsockError());
        }
        return;
    }
    // INADDR_ANY lets the kernel pick the interface, as index 0 does for IPv6.
    const in_addr itf = m_itf.named && m_itf.hasV4 ? m_itf.v4 : in_addr{INADDR_ANY};
    if (m_itf.named) {
        if (::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &itf, sizeof itf) == 0)
            WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IP_MULTICAST_IF for value %s", IPv4ToString(itf.s_addr));
        else
            WriteTrace(TraceLevel::General, "Fmill:setsockopt IP_MULTICAST_IF for value %s failed (%d)",
                       IPv4ToString(itf.s_addr), LastWinsockError());
    }
    m_ctx.groupV4.imr_multiaddr = reinterpret_cast<const sockaddr_in&>(m_ctx.resolvedAddress).sin_addr;
    m_ctx.groupV4.imr_interface = itf;
    if (::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m_ctx.groupV4, sizeof m_ctx.groupV4) == 0) {
        WriteTrace(TraceLevel::Socket, "Fmill:setsockopt IP_ADD_MEMBERSHIP");
        m_ctx.groupJoined = 1;
    } else {
        WriteTrace(TraceLevel::General, "Fmill:setsockopt IP_ADD_MEMBERSHIP to x%x failed (%d)",
                   ntohl(m_ctx.groupV4.imr_multiaddr.s_addr), LastWinsockError());
    }
}

// Steps after the bind: none of them ends the thread.
void UdpRun::configure() {
    const int fd = m_ctx.socket.load();
    // The membership comes after the bind and before the event watch starts in start().
    joinGroup();
    ApplyReceiverTypeOfService(m_n, fd, m_v6, m_cfg);
    if (m_v6) {
        WriteTrace(TraceLevel::General, "Fmill:setsockopt SO_BROADCAST not available anymore for IPv6");
    } else {
        const int one = 1;
        // Linux rejects a send to a broadcast address with EACCES unless this option is set. IPv6
        // has no broadcast, hence the trace alone in the other branch.
        if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
            WriteTrace(TraceLevel::General, "Fmill:setsockopt SO_BROADCAST failed (%d)", LastWinsockError());
    }
    ApplyReceiverHopLimit(m_n, fd, m_v6, m_cfg.multicastDestination == 1, m_cfg.generator.ttl);
}

// Prepares the run in a fixed order: address, runtime record, file, socket, buffers, bind,
// options, event watch. It may return false with part of this done; run() calls end() in that case
// too, so no step has to undo an earlier one.
bool UdpRun::start() {
    RowAddress resolved;
    m_v6 = ResolveReceiverAddress(m_cfg, resolved, false);
    m_ctx.resolvedAddress = resolved.address;
    m_ctx.resolvedLength = resolved.length;
    m_ctx.resolvedFamily = resolved.family;
    // Family 0 means that no address was resolved. Such a row is not multicast, and
    // PassesComingFrom() takes it as having no sender filter.
    m_multicast = !IsAnyAddress(m_cfg) && m_ctx.resolvedFamily != 0 &&
                  IsMulticastAddress(reinterpret_cast<const sockaddr*>(&m_ctx.resolvedAddress));
    m_itf = ParseRowInterface(m_cfg.interfaceName);

    // clear() resets the whole record, so startOk is carried across it by hand.
    const std::uint8_t startOk = m_rec.startOk;
    m_rec.clear();
    m_rec.startOk = startOk;
    m_rec.started = 1;  // the acknowledgement comes before the socket exists
    m_rec.callAccepted = 1;

    // The order of the operands matters: when the file cannot be opened, no socket is created.
    if (!openDestinationFile() || !createSocket()) return false;
    if (!ApplyReceiverBuffers(m_n, m_ctx.socket.load(), m_v6, ReceiverKind::Udp)) return false;
    // Of the failures in start(), this one also sets a status and withdraws startOk here.
    if (!bindSocket()) {
        m_rec.status = ReceiverStatus::kPortInUse;
        m_rec.startOk = 0;
        return false;
    }
    configure();
    // Starts as not writable; takeEvents() sets it on the first FD_WRITE.
    m_ctx.writable = 0;
    m_ctx.receivedBytes = 0;
    // The watch starts after the bind and the options, so the loop sees events of a fully
    // configured socket.
    m_events.Select(m_ctx.socket.load(), FD_READ | FD_WRITE);
    m_ctx.events = &m_events;
    Host().refreshReceiverConnection(m_n, m_gen);
    return true;
}

// Step 4 on: the events of one wake-up. Every queued datagram is taken before the next wait.
void UdpRun::takeEvents() {
    // No event is a normal result, for example after a wait that timed out.
    const NetworkEvents ev = m_events.Enumerate();
    if (ev.lNetworkEvents == 0) return;
    TraceNetworkEventErrors(ev);
    WriteTrace(TraceLevel::Automation, "Fmill:RTh UDP Event x%lx for cnx %d", static_cast<unsigned long>(ev.lNetworkEvents),
               m_n + 1);
    if (ev.lNetworkEvents & FD_WRITE) m_ctx.writable = 1;
    if (!(ev.lNetworkEvents & FD_READ)) return;
    // In Generator mode a datagram is the request that starts the sending. RecvCb() returns 0 when
    // the whole batch came from other senders, so those do not start the generator. The generator
    // runs inside this call, and the loop waits again after it returns.
    if (IsGeneratorMode(m_ctx.workingMode)) {
        m_ctx.firstDataTime = NowMs();
        if (RecvCb(m_n) != 0) {
            ReceiverContextLink link(m_n);
            RunReceiverGenerator(link, m_cfg);
        }
        return;
    }
    const bool echo = IsEchoMode(m_ctx.workingMode);
    // The limit keeps a steady sender from holding the thread here: after 64 full batches control
    // goes back to receiveLoop(). Testing running() per batch lets a stop take effect between
    // batches.
    for (int batch = 0; batch < kBatchesPerWake && running(); ++batch) {
        bool more = false;
        const ReceiveOutcome r = ReceiveOnce(m_n, &more);
        // Echoing after each batch frees the echo slots before the next batch needs them;
        // collecting several batches first could overrun the ring.
        if (r == ReceiveOutcome::Taken && echo) EchoSend(m_n);
        // A batch that was not full means that the socket's queue was emptied.
        if (!more) break;
    }
}

void UdpRun::receiveLoop() {
    while (running()) {
        int error = 0;
        const WaitResult w = m_events.Wait(kStopTestMs, &error);
        if (w == WaitResult::TimedOut) {
            if (!running()) break;
            // Until the first packet is counted, a time-out just starts another wait. Later
            // time-outs go on to takeEvents(), which looks at the events once more.
            if (m_rec.packetsReceived == 0) continue;
        } else if (w == WaitResult::Failed) {
            WriteTrace(TraceLevel::General, "Fmill:Rcv UDP WaitForSingleObject ret %d", -1);
            // A failed wait without an error code does not end the run; the events are still
            // looked at.
            if (error != 0) {
                WriteTrace(TraceLevel::General, "Fmill:Rcv UDP LastError is %d", error);
                break;
            }
        }
        takeEvents();
    }
}

// Runs after a good start and after a failed one, so it has to cope with a missing socket, file or
// membership.
void UdpRun::end() {
    // The watch ends before the descriptor is closed, and the context's pointer is cleared while
    // m_events still exists.
    m_events.Deselect();
    m_ctx.events = nullptr;
    CloseReceiverFile(m_ctx.sourceFile, TraceLevel::Detail, "Fmill:Input file for cnx %d has been closed", m_n);
    const int fd = m_ctx.socket.load();
    if (fd >= 0) {
        // Set after a successful join only, so a failed join is not followed by a drop.
        if (m_ctx.groupJoined) {
            const bool v6 = m_ctx.resolvedFamily == AF_INET6;
            const int r = v6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, &m_ctx.groupV6, sizeof m_ctx.groupV6)
                             : ::setsockopt(fd, IPPROTO_IP, IP_DROP_MEMBERSHIP, &m_ctx.groupV4, sizeof m_ctx.groupV4);
            if (r == 0)
                WriteTrace(TraceLevel::Socket, v6 ? "Fmill:setsockopt IPV6_DROP_MEMBERSHIP" : "FmRx:setsockopt IP_DROP_MEMBERSHIP");
            else
                WriteTrace(TraceLevel::General,
                           v6 ? "Fmill:setsockopt IPV6_DROP_MEMBERSHIP failed (%d)" : "FmRx:setsockopt IP_DROP_MEMBERSHIP failed (%d)",
                           LastWinsockError());
            m_ctx.groupJoined = 0;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:RcvUDP socket %d has been closed", fd);
        m_ctx.socket.reset();
    }
    // Closed after the socket, when this run has no more datagrams to write.
    CloseReceiverFile(m_ctx.destinationFile, TraceLevel::Detail, "Fmill:Output file for cnx %d has been closed", m_n);
    WriteTrace(TraceLevel::General, "Rx cnx %d UDP - Receive %e Echoed(or Sent by Abs. Gen.) %e", m_n + 1,
               static_cast<double>(m_rec.bytesReceived), static_cast<double>(m_rec.bytesSent));
    // Cleared before the refresh, so the host finds the row stopped when it reads the record.
    m_rec.startOk = 0;
    m_rec.started = 0;
    m_rec.callAccepted = 0;
    Host().refreshReceiverConnection(m_n, m_gen);
    UpdateReceiverExportState(m_n, m_gen);
    WriteTrace(TraceLevel::Detail, "Ending Rx UDP thread for cnx %d", m_n + 1);
    // Must stay the last step: from here another thread can claim the row and reset its context,
    // so nothing after it may touch m_ctx.
    m_ctx.inUse.store(0);
}

void UdpRun::run() {
    // end() is called whatever start() returned, because a failed start may leave a file or socket
    // open.
    if (start()) receiveLoop();
    end();
}

}  // namespace

void RcvUDPThread(int n) {
    // Tested before g_Context.receiver is indexed; an invalid row is traced and ignored.
    if (n < 0 || n >= kConnectionCount) {
        WriteTrace(TraceLevel::Automation, "Starting Recv UDP thread for cnx %d", n + 1);
        return;
    }
    RcvUDPThread(n, g_Context.receiver[n]);
}

void RcvUDPThread(int n, const ConnectionConfig& row) {
    WriteTrace(TraceLevel::Automation, "Starting Recv UDP thread for cnx %d", n + 1);
    if (n < 0 || n >= kConnectionCount) return;
    std::uint8_t idle = 0;
    // Test and claim are one atomic step, so of two threads started for the same row one goes on
    // and the other returns without touching the context.
    if (!g_ReceiverContext[n].inUse.compare_exchange_strong(idle, 1)) {
        WriteTrace(TraceLevel::General, "Fmill:RcvUDP Context %d is already used", n + 1);
        return;
    }
    SetWorkerTimerSlack();
    // Done after the claim; earlier, it could wipe the context of a run still in progress.
    ResetReceiverContext(g_ReceiverContext[n]);
    g_ReceiverContext[n].connection = n;
    UdpRun(n, row).run();
}

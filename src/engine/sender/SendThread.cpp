/*
 * Carries one sender connection from start to end on its own thread. The SendThread overloads
 * check the row number and claim the row's context; a Run then prepares the socket, connects it
 * for TCP, sends, waits for late echoes and cleans up. A stage that returns false skips the
 * following ones, but run() goes through cleanUp() in each case. Progress is published in the
 * row's runtime record, whose `running` field also brings in a stop request. Calls to Host() pass
 * the run's generation along.
 */
#include "engine/sender/SendThread.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ConnectionKind.h"
#include "core/Settings.h"
#include "engine/base/EngineHost.h"
#include "engine/sender/IcmpEcho.h"
#include "engine/interfaces/RowInterface.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/sender/SendSetup.h"
#include "engine/sender/SenderContext.h"
#include "engine/sender/SenderReport.h"
#include "engine/sender/SenderSide.h"
#include "engine/sender/SenderWaits.h"
#include "engine/base/DeadlineWait.h"
#include "engine/net/SocketIo.h"
#include "engine/base/WinsockErrors.h"
#include "engine/sender/SenderTexts.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/pacing/SocketWait.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"

namespace {


constexpr std::int32_t kConnectGiveUpMs = 21'000;  // the Windows connect time-out

// The file's name and extension without its folder.
const char* baseName(const char* path) {
    // "/tmp/a/out.bin" gives "out.bin", a path without a slash comes back whole, and one ending in
    // a slash gives an empty string. The result points into `path`.
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Some exported sender row is not idle.
bool anyExportedSenderActive() {
    // The rows are read one after another while their threads run, so the answer is a snapshot.
    // cleanUp sets its own row to Idle before asking, otherwise it would count itself.
    for (int i = 0; i < kConnectionCount; ++i) {
        if (LoadSharedByte(g_Context.senderExport.connection[i]) && g_SenderRecords[i].status != 0) return true;
    }
    return false;
}

// One run of one row, used for a single run() call. It refers to the row's global context and
// record, so SendThread must have claimed the context before building it.
class Run {
public:
    // m_cfg refers into m_settings, so m_settings must stay declared before it: members are
    // initialised in order of declaration. A copy of a Run would still refer to the row settings
    // of the first object.
    Run(int n, std::uint32_t generation, const SendLoopSettings& settings)
        : m_n(n), m_ctx(g_SenderContext[n]), m_settings(settings), m_cfg(m_settings.row), m_rec(g_SenderRecords[n]),
          m_gen(generation) {}
    void run();

private:
    void setText(int id, const char* a = "", const char* b = "");
    void failWith(int textId, const char* a = "", const char* b = "");
    void refresh() { Host().refreshSenderConnection(m_n, m_gen); }
    bool prepare();
    bool openSocket(const char* kind, int failText);
    bool keepAlive();
    bool establish();
    void failedStart();
    RoutineEnd sendRoutine();
    void finalEchoWait(RoutineEnd result);
    void cleanUp();
    bool unitary() const { return m_settings.unitary; }

    int m_n;
    SenderContext& m_ctx;
    SendLoopSettings m_settings;  // the run's own copy: nothing here is written back
    const ConnectionConfig& m_cfg;
    SenderRuntimeRecord& m_rec;
    // Identifies the run this thread was started for; prepare compares it with the row's current
    // number to find out whether the run was abandoned.
    std::uint32_t m_gen;
    // Filled by openSocket and kept, because the group join after the connect needs it again.
    RowInterface m_itf;
    // Set for UDP only, so TCP and ICMP runs are handled as unicast whatever their address.
    bool m_multicast = false;
};

// The text behind `id` is itself the printf format, so it may hold at most two %s; unused
// arguments are ignored. A result over 255 characters is cut.
void Run::setText(int id, const char* a, const char* b) {
    char text[256];
    std::snprintf(text, sizeof text, SenderText(id), a, b);
    m_rec.statusText.set(text);
}

// Only writes the record. It does not refresh the page or end the run: callers do that by
// returning false.
void Run::failWith(int textId, const char* a, const char* b) {
    // Text first: whoever sees the Failed status must find the reason already written.
    setText(textId, a, b);
    m_rec.errorFlag = 1;
    m_rec.status = static_cast<std::int32_t>(SenderStatus::Failed);
}

// Steps 3 to 11: address, record, files, socket, options, bind. False goes to the clean-up.
bool Run::prepare() {
    ResolvedAddress resolved;
    // A name lookup can take long, so it runs before the generation check below, which then also
    // catches a run abandoned during the lookup. The result is judged only after the files are
    // open.
    const bool ok = ResolveHostAddress(m_cfg.address, 2009, IsTcp(m_cfg), &resolved, nullptr, m_cfg.ipVersionMode);

    m_rec.clear();  // the acknowledgement follows
    m_rec.status = static_cast<std::int32_t>(SenderStatus::Connecting);
    // A measured rate or mean cannot be negative, so -1 stays distinct from a real 0.
    m_rec.rxBitRate = m_rec.txBitRate = m_rec.txPacketRate = m_rec.rxPacketRate = -1.0;
    m_rec.jitterMean = m_rec.sequenceErrors = m_rec.rttMean = -1.0;
    setText(111);
    m_rec.exportedStatus = 0;
    // Tells observers, with threadActive, that the thread has taken up the run. Later the connect
    // loop and the echo wait read a 0 here as a stop request.
    m_rec.running = 1;
    m_rec.threadActive = 1;
    m_rec.rttValid = 0;
    // Tested after the record is written: a test before it would miss a run abandoned in between.
    // The fields just set are then taken back.
    if (SenderRunGeneration(m_n) != m_gen) {
        // The page gave up waiting for this acknowledgement and abandoned the run.
        WriteTrace(TraceLevel::General, "Fmill:Send cnx %d acknowledged too late", m_n + 1);
        m_rec.running = 0;
        m_rec.threadActive = 0;
        m_rec.status = 0;
        return false;
    }

    if (m_cfg.fileName[0] != '\0') {
        // O_TRUNC empties an existing file, so each run starts its output afresh.
        m_ctx.destinationFile = platform::openRegularFile(m_cfg.fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!m_ctx.destinationFile) {
            WriteTrace(TraceLevel::General, "Fmill:Can't create destination file '%s' (err %d)", m_cfg.fileName, errno);
            failWith(106, baseName(m_cfg.fileName));
            return false;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:Destination file '%s' has been opened", m_cfg.fileName);
    }
    const GeneratorParameters& g = m_cfg.generator;
    // sendRoutine picks the File routine under the same condition, so the two must change
    // together.
    if (unitary() && g.type == static_cast<std::int32_t>(GeneratorType::FileToSend)) {
        m_ctx.sourceFile = platform::openRegularFile(g.fileToSend, O_RDONLY);
        if (!m_ctx.sourceFile) {
            WriteTrace(TraceLevel::General, "Fmill:Can't open source file '%s' (err %d)", g.fileToSend, errno);
            failWith(107, baseName(g.fileToSend));
            return false;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:Source file '%s' has been opened", g.fileToSend);
    }

    const int failText = IsTcp(m_cfg) ? 108 : (IsIcmp(m_cfg) ? 250 : 109);
    const char* kind = IsTcp(m_cfg) ? "TCP" : (IsUdp(m_cfg) ? "UDP" : (IsIcmp(m_cfg) ? "ICMP" : "SCTP"));
    if (!ok) {  // the page resolved the same address just before; a failure now ends the start
        WriteTrace(TraceLevel::General, "Fmill:Can't resolve '%s' for cnx %d", m_cfg.address, m_n + 1);
        failWith(failText);
        return false;
    }
    // Copies the whole address storage whatever the family, so resolvedAddress must be at least as
    // large. resolvedFamily then tells the later steps how to read it.
    std::memcpy(&m_ctx.resolvedAddress, &resolved.addr, sizeof resolved.addr);
    m_ctx.resolvedLength = resolved.addrLen;
    m_ctx.resolvedFamily = resolved.family;

    m_multicast = IsUdp(m_cfg) && IsMulticastAddress(reinterpret_cast<const sockaddr*>(&m_ctx.resolvedAddress));
    // The record's byte is the page's to write (on the GUI thread), for the file and row copies.
    if (IsUdp(m_cfg)) Host().setSenderMulticastDestination(m_n, m_multicast, m_gen);
    return openSocket(kind, failText);
}

// Steps 8 to 15: a fresh socket with its options and bind. False goes to the clean-up.
bool Run::openSocket(const char* kind, int failText) {
    // establish calls this again for each connect retry, so everything tied to the old socket is
    // redone here: options, bind and destination.
    int error = 0;
    m_ctx.socket = CreateSenderSocket(m_ctx.resolvedFamily, m_cfg.protocol, m_multicast, error);
    if (!m_ctx.socket && m_cfg.protocol != static_cast<std::int32_t>(TrafficProtocol::Sctp)) {
        WriteTrace(TraceLevel::General, "Fmill:Can't create %s socket cause %d", kind, error);
        // 10013 is Winsock's access-denied code. On a raw socket it means a missing privilege,
        // which gets its own report besides the general failure text.
        if (IsIcmp(m_cfg) && error == 10013) ReportIcmpSocketRefused(m_n);
        failWith(failText);
        return false;
    }
    if (!m_ctx.socket) {  // SCTP: the first option fails on the missing socket
        // 10038 is Winsock's code for an operation on something that is not a socket. This path
        // reports the line but does not go through failWith.
        char line[TraceWriter::kLineBytes];
        std::snprintf(line, sizeof line, "Fmill:setsockopt SO_SNDBUF for value %d failed (%d)",
                      g_Context.socketSendBuffer, 10038);
        ReportSenderError(m_n, line);
        return false;
    }
    WriteTrace(TraceLevel::Detail, "Fmill:%s Socket %d created", kind, m_ctx.socket.get());
    m_itf = ParseRowInterface(m_cfg.interfaceName);
    // ApplySocketOptionsAndBind has already reported its failure, so only false is passed on.
    // ApplySendOptions returns nothing, as its failures do not end the run.
    if (ApplySocketOptionsAndBind(m_n, m_ctx, m_cfg, m_itf, m_multicast) != SetupStep::Ok) return false;
    ApplySendOptions(m_n, m_ctx, m_cfg, m_itf, m_multicast);
    return true;
}

// Makes the kernel probe an idle connection, so a vanished peer is noticed even while nothing is
// sent. The option belongs to one socket and must be set again on each new one.
bool Run::keepAlive() {
    const int one = 1;
    if (::setsockopt(m_ctx.socket.get(), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one) == 0) return true;
    WriteTrace(TraceLevel::General, "Fmill:SO_KEEPALIVE returns error %d on socket %d", WinsockError(errno), m_ctx.socket.get());
    return false;
}

// Shows the failure for two seconds, then sets the row idle and, in unitary mode, gives back the
// button that establish disabled. It blocks the thread meanwhile and releases nothing: the caller
// returns false so that cleanUp does.
void Run::failedStart() {
    failWith(113);
    refresh();
    PauseMs(2000);
    m_rec.status = static_cast<std::int32_t>(SenderStatus::Idle);
    refresh();
    if (unitary()) Host().enableSenderRowButton(m_n, true, m_gen);
}

// Step 16; false after the failed-start path (or a stop while connecting).
bool Run::establish() {
    // Without a handshake there is nothing to wait for: UDP and ICMP rows go to Sending at once.
    if (!IsTcp(m_cfg)) {
        if (!m_multicast) {
            const auto* d = reinterpret_cast<const sockaddr_in*>(&m_ctx.destinationV4);
            if (m_ctx.resolvedFamily == AF_INET6) {
                WriteTrace(TraceLevel::Detail, "Fmill:No Connect for UDP IPv6 to %s port %d on socket %d",
                           IPv6ToString(m_ctx.destinationV6.sin6_addr.s6_addr).c_str(), m_cfg.port, m_ctx.socket.get());
            } else {
                WriteTrace(TraceLevel::Detail, "Fmill:No Connect for UDP IPv4 to %s port %d on socket %d",
                           IPv4ToString(d->sin_addr.s_addr), m_cfg.port, m_ctx.socket.get());
            }
        }
        m_rec.status = static_cast<std::int32_t>(SenderStatus::Sending);
        refresh();
        return true;
    }
    Host().enableSenderRowButton(m_n, false, m_gen);
    m_rec.status = static_cast<std::int32_t>(SenderStatus::Connecting);
    refresh();
    if (!keepAlive()) {
        failedStart();
        return false;
    }
    const std::string destText = m_ctx.resolvedFamily == AF_INET6
                                     ? IPv6ToString(m_ctx.destinationV6.sin6_addr.s6_addr)
                                     : std::string(IPv4ToString(m_ctx.destinationV4.sin_addr.s_addr));
    WriteTrace(TraceLevel::Detail, "Fmill:Sending connect TCP on socket %d for cnx %d to %s port %d", m_ctx.socket.get(), m_n,
               destText.c_str(), m_cfg.port);
    socklen_t len = 0;
    // Points into the context, so it stays valid when a retry fills in the destination again.
    const sockaddr* dest = DestinationOf(m_ctx, len);
    for (int attempt = 0;; ++attempt) {
        setText(111);
        m_rec.errorFlag = 0;
        int error = 0;
        const ConnectResult cr = ConnectSocket(m_ctx.socket.get(), dest, len, kConnectGiveUpMs,
                                               [this] { return m_rec.running == 0; }, &error);
        if (cr == ConnectResult::Connected) break;
        // A stop is no failure: it goes straight to the clean-up, without an error text or the
        // pause in failedStart.
        if (cr == ConnectResult::Stopped) return false;
        // Gives the time-out a Winsock code, so the failure line names a cause in the same
        // numbering as other errors.
        if (cr == ConnectResult::TimedOut) error = Wsa::kTimedOut;
        // The setting counts retries, not attempts. With 2, the failures of attempts 0 and 1 are
        // retried and that of attempt 2 ends the start: three connects, each with its own
        // 21-second limit.
        if (attempt >= g_TcpConnectRetryCounter) {
            char line[TraceWriter::kLineBytes];
            ConnectFailureLine(line, sizeof line, error, m_n);
            ReportSenderError(m_n, line);
            failedStart();
            return false;
        }
        WriteTrace(TraceLevel::General, "Fmill:%d connect TCP failed cnx %d cause %d ", attempt + 1, m_n + 1, error);
        setText(113);
        m_rec.errorFlag = 1;
        PauseMs(100);
        // Looked at again after the pause, so that a run stopped meanwhile does not open another
        // socket.
        if (m_rec.running == 0) return false;
        // Linux does not connect a socket again after a failed attempt: the retry takes a new one.
        m_ctx.socket.reset();
        if (!openSocket("TCP", 108) || !keepAlive()) {
            failedStart();
            return false;
        }
    }
    m_rec.status = static_cast<std::int32_t>(SenderStatus::Sending);
    refresh();
    WriteTrace(TraceLevel::Detail, "Fmill:Connect TCP to %s port %d done on socket %d", destText.c_str(), m_cfg.port,
               m_ctx.socket.get());
    return true;
}

// ICMP has its own loop, which waits for a reply after each request; its return value says nothing
// about the outcome, so Completed is returned even after a stop. The other protocols go through
// RunSendRoutine with a SenderSide.
RoutineEnd Run::sendRoutine() {
    m_ctx.delayCarryUs = 0;
    if (IsIcmp(m_cfg)) {
        SendWithICMP(m_ctx.socket.get(), m_n, m_settings);
        return RoutineEnd::Completed;
    }
    SenderSide side(m_n, m_settings);
    // Outside unitary mode the generator type is ignored. Inside it, a type without a case of its
    // own also ends at Law, but with false as the last argument.
    if (!unitary()) return RunSendRoutine(SendRoutine::Law, side, true);
    switch (m_cfg.generator.type) {
    case static_cast<std::int32_t>(GeneratorType::PacketsGenerator): return RunSendRoutine(SendRoutine::Generator, side, false);
    case static_cast<std::int32_t>(GeneratorType::FileToSend): return RunSendRoutine(SendRoutine::File, side, false);
    default: return RunSendRoutine(SendRoutine::Law, side, false);
    }
}

// Decides whether echoes may still arrive. UDP waits unless the remote reset it; the others need a
// finished run plus received bytes or the RTT option. A completed TCP run with 0 bytes received
// and no RTT option skips the wait, while UDP in the same state waits.
void Run::finalEchoWait(RoutineEnd result) {
    const bool udp = IsUdp(m_cfg);
    // A stopped TCP run faces its echoes too (the file routine reports a stop as 0).
    const bool ended = result == RoutineEnd::Completed || (IsTcp(m_cfg) && m_rec.running == 0);
    // With the RTT option the echoes may all be in flight still when a short run ends.
    if ((ended && (m_rec.bytesReceived != 0 || m_cfg.generator.rttOption != 0)) ||
        (udp && m_rec.status != static_cast<std::int32_t>(SenderStatus::ResetByRemote))) {
        m_rec.status = static_cast<std::int32_t>(SenderStatus::WaitingEcho);
        refresh();
        if (unitary()) Host().enableStopAllConnections(IsAnySenderCnxTransmitting(), m_n, m_gen);
        // Anything but UDP takes the TCP time, so an ICMP run that received bytes waits
        // tcpEchoWaitMs.
        const std::int32_t waitMs = udp ? g_Context.udpEchoWaitMs : g_Context.tcpEchoWaitMs;
        WriteTrace(TraceLevel::Detail, udp ? "Fmill:UDP waiting echo %d ms" : "Fmill:TCP waiting echo %d ms", waitMs);
        if (udp) m_ctx.receivedBytes = 0;
        // From here on this thread alone reads the echoes.
        if (m_ctx.echoThread.joinable()) {
            // request_stop only asks; the join makes sure the thread has stopped reading before
            // TakeClosingEchoes starts. After it the thread is no longer joinable, so cleanUp
            // skips its own stop.
            m_ctx.echoThread.request_stop();
            m_ctx.echoThread.join();
        }
        TakeClosingEchoes(m_n, waitMs);
    }
    char caption[24];
    // Row 0 gives "Start #01" and row 15 "Start #16".
    std::snprintf(caption, sizeof caption, "Start #%2.2d", m_n + 1);
    Host().setSenderRowButtonText(m_n, caption, m_gen);
}

// Also reached by runs that failed early, so each resource is tested before its release. The order
// matters: echo thread, group or connection, socket, files, and only then the claim on the
// context.
void Run::cleanUp() {
    m_rec.status = static_cast<std::int32_t>(SenderStatus::Idle);
    refresh();
    if (LoadSharedByte(g_Context.senderExport.enabled) && !anyExportedSenderActive())
        Host().setSenderExportState(1, m_n, m_gen);
    // The echo thread reads this socket: it ends before the socket closes.
    if (m_ctx.echoThread.joinable()) {
        m_ctx.echoThread.request_stop();
        m_ctx.echoThread.join();
    }
    if (m_ctx.socket) {
        if (IsTcp(m_cfg)) {
            // Ends both directions before the descriptor closes. ENOTCONN is expected when the
            // connect never succeeded and is not traced.
            if (::shutdown(m_ctx.socket.get(), SHUT_RDWR) != 0 && errno != ENOTCONN)
                WriteTrace(TraceLevel::General, "Fmill:shutdown error %d on sock %d", WinsockError(errno), m_ctx.socket.get());
        } else {
            DropGroup(m_ctx);
        }
        WriteTrace(TraceLevel::Detail, "Fmill:socket %d has been closed", m_ctx.socket.get());
        m_ctx.socket.reset();
    }
    if (m_ctx.destinationFile) {
        m_ctx.destinationFile.reset();
        WriteTrace(TraceLevel::Detail, "Fmill:Output file for cnx %d has been closed", m_n);
    }
    if (m_ctx.sourceFile) {
        m_ctx.sourceFile.reset();
        WriteTrace(TraceLevel::Detail, "Fmill:Input file for cnx %d has been closed", m_n);
    }
    // Gives the context back: another SendThread may claim it from this moment, so nothing below
    // may use m_ctx.
    m_ctx.inUse.store(0);
    // Read once, so that both decisions below rest on the same value even if a stop arrives
    // between them.
    const bool running = m_rec.running != 0;
    if (!LoadSharedByte(g_Context.automaticRunning) && !running) Host().enableConnectionRow(m_n, true, m_n, m_gen);
    WriteTrace(TraceLevel::General, "Tx cnx %d - sent %e recv %e", m_n + 1, static_cast<double>(m_rec.bytesSent),
               static_cast<double>(m_rec.bytesReceived));
    // A run abandoned in prepare has cleared both fields and only refreshes; one that ended with
    // either still set has its start button reset.
    if (running || m_rec.threadActive != 0) Host().resetSenderStartButton(m_n, m_gen);
    else refresh();
    WriteTrace(TraceLevel::Detail, "Ending thread for cnx %d", m_n);
}

void Run::run() {
    if (prepare()) {
        if (establish()) {
            // State 2 is announced only for an exported row that got through establish; cleanUp
            // announces 1 once no exported row is active.
            const ExportSettings& ex = g_Context.senderExport;
            if (LoadSharedByte(ex.enabled) && LoadSharedByte(ex.connection[m_n]))
                Host().setSenderExportState(2, m_n, m_gen);
            bool go = true;
            if (IsTcp(m_cfg)) {
                std::uint32_t events = 0;
                // TCP sends only when this returns 1; any other result goes straight to the
                // clean-up, without the echo wait.
                go = WaitForStateSend(m_n, &events) == 1;
            }
            if (go) {
                // Comes before the first packet, so the hop limit already applies to it.
                JoinGroupAndSetHops(m_ctx, m_cfg, m_itf, m_multicast);
                finalEchoWait(sendRoutine());
            }
        }
    }
    cleanUp();
}

}  // namespace

// Takes the generation current at this call, so an earlier abandonment goes unnoticed; a caller
// that must detect one passes its own number.
void SendThread(int n) { SendThread(n, SenderRunGeneration(n)); }

void SendThread(int n, std::uint32_t generation) {
    // Must precede the read of g_Context.sender[n] below. The trace is repeated here because the
    // overload that normally writes it is not reached.
    if (n < 0 || n > 15) {
        WriteTrace(TraceLevel::Detail, "Starting send thread for cnx %d", n);
        return;
    }
    SendThread(n, generation, MakeSendLoopSettings(g_Context, g_Context.sender[n]));
}

void SendThread(int n, std::uint32_t generation, const SendLoopSettings& settings) {
    WriteTrace(TraceLevel::Detail, "Starting send thread for cnx %d", n);
    if (n < 0 || n > 15) return;
    std::uint8_t idle = 0;
    // Claims the context atomically: the change from 0 to 1 succeeds for one thread only. A start
    // that comes while an earlier run of the row still cleans up returns here, leaving that run's
    // context and record alone.
    if (!g_SenderContext[n].inUse.compare_exchange_strong(idle, 1)) {
        WriteTrace(TraceLevel::General, "Fmill:Context %d is already used", n);
        return;
    }
    SetWorkerTimerSlack();
    // Must follow the claim; an earlier reset would wipe the context of a run still using it.
    ResetSenderContext(g_SenderContext[n]);
    g_SenderContext[n].protocol = settings.row.protocol;
    Run(n, generation, settings).run();
}

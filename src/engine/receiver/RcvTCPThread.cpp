// RcvTCPThread: serves one accepted TCP call in the slot the listener chose: receives the stream,
// echoes it in the Echoer modes, runs the Generator mode, and ends on the peer's close, on
// inactivity or when the receiver stops (tested every 500 ms).
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "core/Settings.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/EngineHost.h"
#include "engine/receiver/ReceivePath.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/ReceiverContextLink.h"
#include "engine/receiver/ReceiverGenerator.h"
#include "engine/receiver/ReceiverSetup.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/net/SocketEvents.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"

using namespace platform;

namespace {

constexpr std::int32_t kCallStopTestMs = 500;
constexpr int kReadsPerWake = 64;  // then the stop flags and events are looked at again
constexpr std::uint32_t kCloseReadMs = 500;  // bounds taking in what came before the peer's close

// The row's record as the page last wrote it whole: the page writes it under g_RxSlotLock.
ConnectionConfig rowNow(int n) {
    std::lock_guard lock(g_RxSlotLock);
    return g_Context.receiver[n];
}

class TcpCall {
public:
    explicit TcpCall(ReceiverContext& ctx)
        : m_n(ctx.connection), m_ctx(ctx), m_cfg(rowNow(m_n)), m_rec(g_ReceiverRecords[m_n]),
          m_gen(ReceiverRunGeneration(m_n)) {}
    void run();

private:
    bool running() const { return g_bReceiverRunning.load() != 0 && m_ctx.inUse.load() != 0; }
    bool echo() const {
        return IsEchoMode(m_ctx.workingMode);
    }
    bool start();
    void loop();
    bool takeEvents(const NetworkEvents& ev);
    bool readStream();
    void finishStream();
    void echoQueued();
    void end();

    int m_n;
    ReceiverContext& m_ctx;
    const ConnectionConfig m_cfg;  // the row's record when the call was accepted
    ReceiverRuntimeRecord& m_rec;
    std::uint32_t m_gen;
    SocketEvents m_events;
};

bool TcpCall::start() {
    const bool fileMode = IsFileMode(m_ctx.workingMode);
    m_ctx.receiveDescriptorCount = 1;
    if (fileMode && m_cfg.fileName[0] != '\0') {
        char name[sizeof m_cfg.fileName + 1] = {};
        std::memcpy(name, m_cfg.fileName, sizeof m_cfg.fileName);
        m_ctx.destinationFile = platform::openRegularFile(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (!m_ctx.destinationFile) {
            const int err = errno;
            UniqueFd call = m_ctx.socket.take();
            ::shutdown(call.get(), SHUT_RDWR);
            call.reset();
            char text[400];
            std::snprintf(text, sizeof text, "Can't create destination file '%s' - connection aborted", name);
            WriteTrace(TraceLevel::General, "Fmill:Thrd RcvTCP %s (err %d)", text, err);
            char caption[64];
            std::snprintf(caption, sizeof caption, "Flowmill V2 - Connection #%2.2d", m_n + 1);
            Host().showErrorMessage(m_n, text, caption, m_gen);
            return false;
        }
        WriteTrace(TraceLevel::Detail, "Fmill:Thrd Destination file '%s' has been opened", name);
    }
    std::int32_t size = g_TcpReceiverPacketSize;
    if (size < 1 || size > static_cast<std::int32_t>(kReceiveBufferBytes)) size = static_cast<std::int32_t>(kReceiveBufferBytes);
    m_ctx.receiveDescriptors[0].iov_len = static_cast<std::size_t>(size);
    m_ctx.writable = 0;
    m_ctx.receivedBytes = 0;
    const int fd = m_ctx.socket.load();
    m_events.Select(fd, FD_READ | FD_WRITE | FD_CLOSE);
    m_ctx.events = &m_events;
    const bool v6 = m_ctx.isIPv6 != 0;
    ApplyReceiverTypeOfService(m_n, fd, v6, m_cfg);
    ApplyReceiverHopLimit(m_n, fd, v6, false, m_cfg.generator.ttl);
    Host().refreshReceiverConnection(m_n, m_gen);
    return true;
}

void TcpCall::echoQueued() {
    if (!echo() || m_ctx.writable == 0 || m_ctx.echoQueuedBytes == 0) return;
    if (EchoSend(m_n) == 0)
        WriteTrace(TraceLevel::General, "Fmill:Thrd Echoer error WSAGetLastError : %d for cnx %d", LastWinsockError(), m_n + 1);
}

// Reads what the stream holds (each read counts as one packet); false once the peer closed.
bool TcpCall::readStream() {
    for (int i = 0; i < kReadsPerWake && running(); ++i) {
        bool more = false;
        const ReceiveOutcome r = ReceiveOnce(m_n, &more);
        if (r == ReceiveOutcome::Closed) return false;
        if (r == ReceiveOutcome::Nothing) return true;
        echoQueued();
        if (!more) return true;
    }
    return true;
}

// One wake-up's events; false leaves the loop.
bool TcpCall::takeEvents(const NetworkEvents& ev) {
    if (ev.lNetworkEvents & FD_WRITE) m_ctx.writable = 1;
    if (ev.lNetworkEvents & FD_READ) {
        if (IsGeneratorMode(m_ctx.workingMode)) {
            m_ctx.firstDataTime = NowMs();
            if (RecvCb(m_n) == 0) {
                WriteTrace(TraceLevel::General, "Fmill:Thrd Ending : Receive is FALSE for cnx %d", m_n + 1);
                return false;
            }
            ReceiverContextLink link(m_n);
            RunReceiverGenerator(link, m_cfg);
            if (m_ctx.generatorFailed) return false;
        } else if (!readStream()) {
            return false;  // the stream ended: every byte before the close was taken
        }
    }
    echoQueued();
    if (!(ev.lNetworkEvents & FD_CLOSE)) return true;
    if (!IsGeneratorMode(m_ctx.workingMode)) finishStream();
    return false;
}

// The peer closed its side, but what it sent before may still be queued here: closing on unread
// data would reset the stream and lose the echoes still on their way back.
void TcpCall::finishStream() {
    const std::uint32_t deadline = NowMs() + kCloseReadMs;
    while (running() && !msReached(NowMs(), deadline)) {
        if (m_events.Wait(0) == WaitResult::Signalled && (m_events.Enumerate().lNetworkEvents & FD_WRITE))
            m_ctx.writable = 1;
        bool more = false;
        const ReceiveOutcome r = ReceiveOnce(m_n, &more);
        if (r != ReceiveOutcome::Taken) break;  // the stream's end, a failure, or nothing was left
        echoQueued();
    }
    echoQueued();
}

void TcpCall::loop() {
    std::uint32_t lastActivity = NowMs();
    for (;;) {
        int error = 0;
        const WaitResult w = m_events.Wait(kCallStopTestMs, &error);
        if (!running()) break;
        if (w == WaitResult::Failed) {
            WriteTrace(TraceLevel::General, "Fmill:Thrd Recv TCP error %d for cnx %d", error, m_n + 1);
            break;
        }
        if (w == WaitResult::TimedOut) {
            const std::uint32_t idle = NowMs() - lastActivity;
            if (idle > static_cast<std::uint32_t>(g_TcpInactivityMs)) {
                WriteTrace(TraceLevel::General, "Fmill:Thrd Recv TCP Inactivity exceeded (%u ms) for cnx %d", idle, m_n + 1);
                m_rec.status = ReceiverStatus::kCallInactive;
                break;
            }
            continue;
        }
        const NetworkEvents ev = m_events.Enumerate();
        if (ev.lNetworkEvents == 0) continue;
        TraceNetworkEventErrors(ev);
        lastActivity = NowMs();
        if (!takeEvents(ev)) break;
    }
}

void TcpCall::end() {
    m_events.Deselect();
    m_ctx.events = nullptr;
    UniqueFd call = m_ctx.socket.take();
    if (call) {
        const int fd = call.get();
        ::shutdown(fd, SHUT_RDWR);
        call.reset();
        WriteTrace(TraceLevel::General, "Fmill:Thrd TCP socket %d has been closed", fd);
    }
    CloseReceiverFile(m_ctx.sourceFile, TraceLevel::Detail, "Fmill:Input file for cnx %d has been closed", m_n);
    CloseReceiverFile(m_ctx.destinationFile, TraceLevel::General, "Fmill:Thrd Output file for cnx %d has been closed", m_n);
    m_rec.callAccepted = 0;
    Host().refreshReceiverConnection(m_n, m_gen);
    UpdateReceiverExportState(m_n, m_gen);
    m_ctx.inUse.store(0);  // last: the slot choice may give the slot to the next call now
}

void TcpCall::run() {
    if (start()) loop();
    end();
}

}  // namespace

void RcvTCPThread(ReceiverContext* ctx) {
    if (ctx == nullptr) return;
    const int n = ctx->connection;
    if (n < 0 || n >= kConnectionCount) return;
    g_ReceiverRecords[n].firstHeaderSeen = 0;
    g_ReceiverRecords[n].status = ReceiverStatus::kRunning;
    WriteTrace(TraceLevel::Detail, "Starting Recv TCP Thread handler for cnx %d socket %d", n + 1, ctx->socket.load());
    if (ctx->inUse.load() != 1) {
        WriteTrace(TraceLevel::General, "Fmill:Thrd Context %d is not allocated", n + 1);
        return;
    }
    SetWorkerTimerSlack();
    TcpCall(*ctx).run();
}

/*
 * Carries out what a send loop asks of one sender connection and keeps its SenderContext and
 * runtime record up to date. Echoes queued on the socket are read without blocking by
 * SenderEchoDrain, which hands each piece to the TCP or UDP parser; the parser's findings come
 * back through RecordEchoSink. While the context has a joinable echo thread, the sends and waits
 * of the run pass no drain and leave the incoming data to that thread. Once the loop is over,
 * TakeClosingEchoes gathers the echoes still on their way.
 */
#include "engine/sender/SenderSide.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Trace.h"
#include "core/ConnectionKind.h"
#include "core/Settings.h"
#include "engine/pacing/CarriedWait.h"
#include "engine/base/DeadlineWait.h"
#include "engine/base/DestinationFile.h"
#include "engine/sender/EchoSink.h"
#include "engine/base/EngineHost.h"
#include "engine/net/RttHeader.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/pacing/SendLoops.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/sender/SendSetup.h"
#include "engine/sender/SenderContext.h"
#include "engine/sender/SenderReport.h"
#include "engine/sender/SenderTexts.h"
#include "engine/sender/SenderWaits.h"
#include "engine/base/WinsockErrors.h"
#include "platform/Clock.h"
#include "platform/RegularFile.h"

namespace {

constexpr int kDrainReadsPerCall = 64;      // bounds one look at the echoes
// Counted in readCalls by WaitAndRecv: the 32nd pause without delay looks at the echoes and
// restarts the count, which spares a fast loop a recv for each packet. A positive delay carry puts
// the look off while the count goes on.
constexpr std::uint32_t kZeroDelayDrainEvery = 32;

// The protocol the run of row n started with (its context keeps it for the echo thread).
bool tcpRow(int n) { return g_SenderContext[n].protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp); }
bool udpRow(int n) { return g_SenderContext[n].protocol == static_cast<std::int32_t>(TrafficProtocol::Udp); }

// Echo results of sender n into its record, series and received-data file.
class RecordEchoSink final : public EchoSink {
public:
    explicit RecordEchoSink(int n) : m_n(n), m_rec(g_SenderRecords[n]) {}
    std::uint32_t nowMs() override { return platform::NowMs(); }
    void addJitter(std::uint32_t ms) override { AddJitterSample(Side::Sender, m_n, ms); }
    void addRtt(std::uint32_t ms) override { AddRttValue(m_n, ms); }
    void addSequenceError() override { AddSequenceError(Side::Sender, m_n); }
    void writeData(const std::uint8_t* data, std::size_t length) override {
        WriteDestinationFile(g_SenderContext[m_n].destinationFile, data, length,
                             "Fmill:Write in Dest file failed cause %d");
    }
    bool headerSeen() override { return m_rec.headerSeen != 0; }
    // rttValid moves only from 0 to 1 here, so another value already stored stays. headerSeen is
    // set even when ownMagic is false.
    void markHeader(bool ownMagic) override {
        if (ownMagic && m_rec.rttValid == 0) m_rec.rttValid = 1;
        m_rec.headerSeen = 1;
    }

private:
    int m_n;
    SenderRuntimeRecord& m_rec;
};

}  // namespace

// The piece must already lie at the start of receiveBuffer. A run that is neither TCP nor UDP
// skips the parsing, but its bytes still count as received.
void SenderEchoDrain::takeEcho(int n, std::size_t bytes) {
    SenderContext& ctx = g_SenderContext[n];
    RecordEchoSink sink(n);
    if (tcpRow(n)) ParseTcpEcho(ctx.echo, sink, n, ctx.receiveBuffer, bytes);
    else if (udpRow(n)) ParseUdpEcho(ctx.echo, sink, n, ctx.receiveBuffer, bytes);
    AddReceivedVolume(n, static_cast<std::int32_t>(bytes));
    ctx.echo.totalEchoBytes += bytes;
}

// Reads until nothing is queued, the stream ends or the read limit is reached, and returns the FD_
// bits of what it met. `error` is written only on a real failure, so the caller sets it to 0
// beforehand.
std::uint32_t SenderEchoDrain::drain(int& error) {
    SenderContext& ctx = g_SenderContext[m_n];
    std::uint32_t events = 0;
    for (int i = 0; i < kDrainReadsPerCall; ++i) {
        const ssize_t got = ::recv(ctx.socket.get(), ctx.receiveBuffer, sizeof ctx.receiveBuffer, MSG_DONTWAIT);
        if (got > 0) {
            ctx.receivedBytes = static_cast<std::uint32_t>(got);
            takeEcho(m_n, static_cast<std::size_t>(got));
            events |= platform::FD_READ;
            continue;
        }
        // Zero bytes on TCP mean that the peer has closed its sending half. Bits from earlier
        // passes are kept, so data read just before the close is still reported. On UDP a zero is
        // merely an empty datagram and ends this look.
        if (got == 0 && tcpRow(m_n)) return events | platform::FD_CLOSE;
        if (got < 0 && errno == EINTR) continue;
        // EAGAIN only says that the queue is empty. ECONNREFUSED can be the late answer to an
        // earlier datagram sent to a closed port; it ends this look but not the run.
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNREFUSED) error = WinsockError(errno);
        break;
    }
    return events;
}

SenderSide::SenderSide(int n, SendLoopSettings& settings)
    : m_n(n), m_settings(settings), m_ctx(g_SenderContext[n]), m_drain(n) {}

bool SenderSide::isTcp() const { return IsTcp(m_settings.row); }
bool SenderSide::isUdp() const { return IsUdp(m_settings.row); }
bool SenderSide::running() { return g_SenderRecords[m_n].running != 0; }
// The send thread gives the context back at its clean-up; here only the run ends.
void SenderSide::stopOnBrokenTcp() { g_SenderRecords[m_n].running = 0; }
std::uint8_t* SenderSide::sendBuffer() { return m_ctx.sendBuffer; }
// The first packet after a reset gets 0, and the unsigned counter wraps from 4294967295 back to 0.
std::uint32_t SenderSide::takeSequence() { return m_ctx.sequenceNumber++; }
std::uint32_t SenderSide::rttMagic() const { return RTT_MAGIC_SENDER; }
std::int32_t SenderSide::packetSize() { return GetPacketSize(m_settings, m_ctx.sizeGenerator); }
std::int32_t SenderSide::interPacketDelay() { return GetInterPacketDelay(m_settings, m_ctx.delayGenerator); }
std::uint8_t SenderSide::packetContent() { return GetPacketContent(m_settings, m_ctx.contentGenerator); }

void SenderSide::setVolumes(double toSend, double remaining) {
    g_SenderRecords[m_n].volumeToSend = toSend;
    g_SenderRecords[m_n].remainingVolume = remaining;
}
void SenderSide::reduceRemaining(double bytes) { g_SenderRecords[m_n].remainingVolume.add(-bytes); }
void SenderSide::addTotalSent(std::uint64_t bytes) { m_ctx.echo.totalSentBytes.add(bytes); }
void SenderSide::bookSent(std::int32_t bytes) { AddSentVolume(m_n, bytes); }
void SenderSide::storeRegulator(const CRateRegulator& reg) { g_SenderRecords[m_n].regulator.CopyFrom(reg); }

bool SenderSide::permission(std::uint32_t& events) {
    if (m_ctx.sendAllowed) {  // the common case: no call, no wait
        events = 0;
        return true;
    }
    // A time-out and a failed wait both give false here; WaitForStateSend has already traced which
    // it was.
    return WaitForStateSend(m_n, &events) == 1;
}

SendOutcome SenderSide::sendPacket(const std::uint8_t* data, std::size_t length, int& error, std::size_t& stoppedAfter) {
    socklen_t len = 0;
    // Only UDP names a destination with each send; a TCP socket is already connected to its peer.
    const sockaddr* dest = isUdp() ? DestinationOf(m_ctx, len) : nullptr;
    // An echoing peer whose own output is stuck stops reading, which would block this send too.
    // Taking echoes in meanwhile keeps both directions moving, unless the echo thread already does
    // so.
    EchoDrain* drain = m_ctx.echoThread.joinable() ? nullptr : &m_drain;
    return SendWholeDraining(m_ctx.socket.get(), data, length, dest, len, m_settings.sendTimeoutMs,
                             g_SenderRecords[m_n].running, drain, error, &stoppedAfter);
}

// Batches rely on datagram boundaries, which a byte stream lacks, so everything but UDP goes out
// one packet at a time.
unsigned SenderSide::batchLimit() const { return isUdp() ? kSendBatchDatagrams : 1; }

SendOutcome SenderSide::sendBatch(mmsghdr* msgs, unsigned count, unsigned& sent, int& error) {
    socklen_t len = 0;
    // msg_name is not const in the system's header, although a send only reads the address. The
    // messages of the batch all share this one address.
    sockaddr* dest = const_cast<sockaddr*>(DestinationOf(m_ctx, len));
    for (unsigned i = 0; i < count; ++i) {
        msgs[i].msg_hdr.msg_name = dest;
        msgs[i].msg_hdr.msg_namelen = len;
    }
    EchoDrain* drain = m_ctx.echoThread.joinable() ? nullptr : &m_drain;
    return SendBatchDraining(m_ctx.socket.get(), msgs, count, m_settings.sendTimeoutMs, g_SenderRecords[m_n].running, drain,
                             sent, error, &m_segmentation);
}

// Both paths return true, so a stop during the pause shows only through running().
bool SenderSide::pace(std::int64_t delayUs, std::uint32_t events, bool generatorSleep) {
    if (generatorSleep) {
        // A plain sleep, whose overrun the next sleep pays back like the socket waits do.
        const std::int64_t delay = TakeDelayCarry(m_ctx.delayCarryUs, delayUs);
        if (delay > 0) {
            // The deadline is absolute: the loop may wake early, check the run flag and wait again
            // without adding up small errors.
            const std::uint64_t deadline = platform::NowUs() + static_cast<std::uint64_t>(delay);
            while (running() && platform::NowUs() < deadline) PollUntilUs(-1, 0, deadline, 100);
            const std::uint64_t now = platform::NowUs();
            // With a deadline of 10000 us and a wake-up at 10030 us, 30 is carried into the next
            // pause. A stop before the deadline leaves 0.
            m_ctx.delayCarryUs = now > deadline ? static_cast<std::int64_t>(now - deadline) : 0;
        }
        return true;
    }
    WaitAndRecv(m_n, delayUs, events);
    return true;
}

bool SenderSide::startEchoReceiver() {
    try {
        // jthread hands its own stop token to SndRecvTh as first argument. From here on the
        // context's thread is joinable, which turns off the drains of the send thread.
        m_ctx.echoThread = std::jthread(SndRecvTh, m_n);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

int SenderSide::sourceFile() { return m_ctx.sourceFile.get(); }

bool SenderSide::reopenSourceFile() {
    // The old descriptor is closed first, so none is held if the open fails. A fresh open also
    // starts again at the beginning of the file.
    m_ctx.sourceFile.reset();
    const char* path = m_settings.row.generator.fileToSend;
    m_ctx.sourceFile = platform::openRegularFile(path, O_RDONLY);
    if (!m_ctx.sourceFile) {
        WriteTrace(TraceLevel::General, "Fmill:Can't open source file '%s' (err %d)", path, errno);
        return false;
    }
    return true;
}

void SenderSide::idleBetweenLoops(std::int32_t ms) {
    if (ms <= 0) return;
    // The 32-bit tick may wrap within the wait, hence msReached instead of a plain comparison.
    // Negative times were turned away above, as the cast would make them huge.
    const std::uint32_t deadline = platform::NowMs() + static_cast<std::uint32_t>(ms);
    while (running() && !platform::msReached(platform::NowMs(), deadline)) PollUntil(-1, 0, deadline, 100);
}

void SenderSide::report(const char* line) { ReportSenderError(m_n, line); }

int WaitForStateSend(int n, std::uint32_t* events) {
    *events = 0;
    SenderContext& ctx = g_SenderContext[n];
    if (ctx.sendAllowed) return 1;
    WriteTrace(TraceLevel::General, "Fmill:can't send - Waiting autorization for cnx %d", n + 1);
    SenderEchoDrain drain(n);
    int error = 0;
    const int r = WaitWritable(ctx.socket.get(), g_SendTimeoutMs, g_SenderRecords[n].running,
                               ctx.echoThread.joinable() ? nullptr : &drain, *events, error);
    if (r == 1) {
        // Remembered in the context, so later packets pass permission() without a wait.
        ctx.sendAllowed = 1;
        WriteTrace(TraceLevel::General, "Fmill:WSASend enabled for cnx %d event x%x", n + 1, *events);
        return 1;
    }
    if (r == 0) {
        WriteTrace(TraceLevel::General, "Fmill:Autorisation timeout for Cnx %d", n + 1);
        return 0;
    }
    // Any other result is a failed wait. It is reported, but the run flag stays as it is and the
    // caller learns of it through the 0.
    char line[TraceWriter::kLineBytes];
    std::snprintf(line, sizeof line, "Fmill:WaitForSingleObject (in WaitForStateSend) err is %d for Cnx %d", error, n + 1);
    ReportSenderError(n, line);
    return 0;
}

void WaitAndRecv(int n, std::int64_t delayUs, std::uint32_t events) {
    if (n < 0 || n > 15) {
        WriteTrace(TraceLevel::General, "Fmill:RecvCb with invalid cnx %d", n);
        return;
    }
    SenderContext& ctx = g_SenderContext[n];
    SenderRuntimeRecord& rec = g_SenderRecords[n];
    const bool echoThread = ctx.echoThread.joinable();
    SenderEchoDrain drain(n);
    // A zero delay with events pending does not stop here: those events still go through the wait
    // below.
    if (delayUs < 1 && events == 0) {
        // Back-to-back sending: a look at the echoes now and then keeps an echoing peer moving.
        if (!echoThread && ++ctx.readCalls >= kZeroDelayDrainEvery && ctx.delayCarryUs <= 0) {
            ctx.readCalls = 0;
            int error = 0;
            drain.drain(error);
        }
        return;
    }
    SocketWaitPort port(ctx.socket.get(), tcpRow(n), rec.running, ctx.sendAllowed, echoThread ? nullptr : &drain);
    const CarriedWaitResult r = CarriedWait(ctx.delayCarryUs, delayUs, events, port);
    if (r.error != 0) {
        char line[TraceWriter::kLineBytes];
        std::snprintf(line, sizeof line, "Fmill:STh Recv WaitForSingleOject err is %d for Cnx %d", r.error, n + 1);
        ReportSenderError(n, line);
        // The send loop learns of the failure through running() and ends.
        rec.running = 0;
        return;
    }
    // The level is tested first so that a pause does not pay for a trace call nobody reads.
    if (r.events != 0 && FlowmillTrace().enabled(TraceLevel::Detail))
        WriteTrace(TraceLevel::Detail, "Fmill:RTh (in Recv) Event x%x res %d for cnx %d", r.events, 0, n + 1);
}

namespace {

// With the RTT option every byte sent comes back from an echoer: once all of them have, no echo
// is left to wait for.
bool everyByteEchoed(int n) {
    const std::uint64_t sent = g_SenderContext[n].echo.totalSentBytes.load();
    // Without the test for 0, a run that sent nothing would count as complete. After 3000 bytes
    // sent, 2920 received keep the wait going and 3000 end it.
    return g_Context.sender[n].generator.rttOption != 0 && sent != 0 && g_SenderRecords[n].bytesReceived >= sent;
}

// Takes sender n's echoes in until `deadline`; false once the stream ended (the peer closed or a
// read failed). A stop ends the wait only when the peer never echoed.
bool takeEchoesUntil(int n, std::uint32_t deadline) {
    SenderContext& ctx = g_SenderContext[n];
    const SenderRuntimeRecord& rec = g_SenderRecords[n];
    const bool tcp = tcpRow(n);
    // POLLRDHUP must be asked for to be reported; it tells that a TCP peer has finished sending.
    const short want = static_cast<short>(POLLIN | (tcp ? POLLRDHUP : 0));
    SenderEchoDrain drain(n);
    while (!platform::msReached(platform::NowMs(), deadline)) {
        if (rec.running == 0 && rec.bytesReceived == 0) return true;
        if (everyByteEchoed(n)) return true;
        const int r = PollUntil(ctx.socket.get(), want, deadline, 100);
        if (r < 0) return false;
        if (r == 0) continue;
        int error = 0;
        const std::uint32_t events = drain.drain(error);
        if (error != 0 || (events & platform::FD_CLOSE)) return false;
        // A hang-up ends the wait only if this round read nothing. After a read, more data may be
        // queued than one drain takes, so the loop goes round again.
        if (tcp && (r & (POLLRDHUP | POLLHUP)) && !(events & platform::FD_READ)) return false;
    }
    return true;
}

}  // namespace

// On TCP the wait can happen twice, before and after the shutdown: a waitMs of 500 may take about
// 1000 ms. A negative value counts as 0.
void TakeClosingEchoes(int n, std::int32_t waitMs) {
    if (n < 0 || n > 15) return;
    const std::uint32_t span = static_cast<std::uint32_t>(waitMs > 0 ? waitMs : 0);
    if (!takeEchoesUntil(n, platform::NowMs() + span) || !tcpRow(n)) return;
    // The peer may still be echoing: the end of our stream lets it finish and close, so that no
    // echo is left unread when the socket closes.
    const int fd = g_SenderContext[n].socket.get();
    // SHUT_WR ends only our sending half, so the echoes can still be read afterwards.
    if (::shutdown(fd, SHUT_WR) != 0) {
        // ENOTCONN means that the connection is already gone, which is no news at this point.
        if (errno != ENOTCONN) WriteTrace(TraceLevel::General, "Fmill:shutdown error %d on sock %d", WinsockError(errno), fd);
        return;
    }
    takeEchoesUntil(n, platform::NowMs() + span);
}

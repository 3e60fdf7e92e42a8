/*
 * Runs a receiver row's traffic generator by presenting the row to the shared send routines as a
 * SendSide. RunReceiverGenerator builds the settings, chooses a packet, file or law routine, and
 * stays in it until the routine ends. During the run the adapter takes buffers, sequence numbers
 * and socket from the link, keeps volumes in the row's runtime record, and lets the pacing wait
 * handle incoming data between sends. Afterwards the source file is closed, a TCP slot is released
 * and the result is passed to the link.
 */
#include "engine/receiver/ReceiverGenerator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/Trace.h"
#include "core/AddressText.h"
#include "core/ContextBlock.h"
#include "engine/pacing/CRateRegulator.h"
#include "engine/base/DeadlineWait.h"
#include "engine/receiver/GeneratorLink.h"
#include "engine/net/RttHeader.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/pacing/SendLoops.h"
#include "engine/pacing/SendSide.h"
#include "engine/pacing/SocketWait.h"
#include "platform/RegularFile.h"

namespace {

// The receiver row as a send loop sees it.
class ReceiverSide final : public SendSide {
public:
    // Keeps references to both arguments, so the link and the settings must outlive this object.
    ReceiverSide(GeneratorLink& link, SendLoopSettings& settings)
        : m_link(link), m_n(link.connection()), m_settings(settings) {}

    int connection() const override { return m_n; }
    bool receiverSide() const override { return true; }
    bool isTcp() const override { return m_link.isTcp(); }
    bool isUdp() const override { return !m_link.isTcp(); }
    SendLoopSettings& settings() override { return m_settings; }
    // The row's own `started` flag decides, so one row can stop generating while the receiver and
    // its other rows go on.
    bool running() override { return g_ReceiverRecords[m_n].started != 0; }
    // Both steps are needed: releasing the slot gives up the connection, and clearing `started`
    // makes running() false so that the send loop ends.
    void stopOnBrokenTcp() override {
        m_link.releaseSlot();
        g_ReceiverRecords[m_n].started = 0;
    }
    std::uint8_t* sendBuffer() override { return m_link.generatorBuffer(); }
    // Returns the current number and then advances it. The counter is unsigned 32-bit, so
    // 4,294,967,295 is followed by 0.
    std::uint32_t takeSequence() override { return m_link.sequenceNumber()++; }
    std::uint32_t rttMagic() const override { return RTT_MAGIC_GENERATOR; }
    std::int32_t packetSize() override { return GetPacketSize(m_settings, m_link.sizeGenerator()); }
    std::int32_t interPacketDelay() override { return GetInterPacketDelay(m_settings, m_link.delayGenerator()); }
    std::uint8_t packetContent() override { return GetPacketContent(m_settings, m_link.contentGenerator()); }
    void setVolumes(double toSend, double remaining) override {
        g_ReceiverRecords[m_n].volumeToSend = toSend;
        g_ReceiverRecords[m_n].remainingVolume = remaining;
    }
    // Lowers the value that setVolumes stored: with 10,000 bytes remaining, a call with 1,500
    // leaves 8,500.
    void reduceRemaining(double bytes) override { g_ReceiverRecords[m_n].remainingVolume.add(-bytes); }
    // Intentionally empty, as is storeRegulator: this side keeps no such figures, but the
    // interface requires the methods.
    void addTotalSent(std::uint64_t) override {}
    void bookSent(std::int32_t bytes) override { AddReceiverSentVolume(m_n, bytes); }
    void storeRegulator(const CRateRegulator&) override {}
    // Exactly 1 counts as permission to send; any other result holds the send back.
    bool permission(std::uint32_t& events) override { return EnumNetworkEvents(m_link, &events) == 1; }
    SendOutcome sendPacket(const std::uint8_t* data, std::size_t length, int& error, std::size_t& stoppedAfter) override {
        // The level is tested first so that a packet costs no trace arguments when this trace is
        // off.
        if (FlowmillTrace().enabled(TraceLevel::Automation))
            WriteTrace(TraceLevel::Automation, isTcp() ? "Fmill:echoing %d bytes in TCP for Cnx %d"
                                                       : "Fmill:echoing %d bytes in UDP for Cnx %d",
                       static_cast<int>(length), m_n);
        socklen_t len = 0;
        // A TCP socket is already connected and takes no address. UDP asks for the peer at each
        // send, so it follows a change of the stored address.
        const sockaddr* to = isTcp() ? nullptr : m_link.peer(len);
        return SendWholeDraining(m_link.socket(), data, length, to, len, m_settings.sendTimeoutMs, g_ReceiverRecords[m_n].started,
                                 nullptr, error, &stoppedAfter);
    }
    // Batches are for datagrams; a limit of 1 keeps TCP on single sends.
    unsigned batchLimit() const override { return isUdp() ? kSendBatchDatagrams : 1; }
    SendOutcome sendBatch(mmsghdr* msgs, unsigned count, unsigned& sent, int& error) override {
        socklen_t len = 0;
        // The message header wants a non-const pointer, though a send just reads the address.
        sockaddr* to = const_cast<sockaddr*>(m_link.peer(len));
        // The whole batch goes to one peer. Each message needs at least one buffer entry, because
        // the trace reads the length of the first.
        for (unsigned i = 0; i < count; ++i) {
            msgs[i].msg_hdr.msg_name = to;
            msgs[i].msg_hdr.msg_namelen = len;
            if (FlowmillTrace().enabled(TraceLevel::Automation))
                WriteTrace(TraceLevel::Automation, "Fmill:echoing %d bytes in UDP for Cnx %d",
                           static_cast<int>(msgs[i].msg_hdr.msg_iov[0].iov_len), m_n);
        }
        // The segmentation state is a member, so what one batch leaves in it is there for the
        // next.
        return SendBatchDraining(m_link.socket(), msgs, count, m_settings.sendTimeoutMs, g_ReceiverRecords[m_n].started,
                                 nullptr, sent, error, &m_segmentation);
    }
    // The Generator mode's wait counts whole milliseconds; rounding up never sends early.
    bool pace(std::int64_t delayUs, std::uint32_t events, bool) override {
        // For example 2,000 us gives 2 ms, 2,001 us gives 3 ms and 0 stays 0. RecvBis also
        // receives during this wait, so even short delays let incoming data through.
        return RecvBis(m_link, static_cast<std::int32_t>((delayUs + 999) / 1000), events);
    }
    bool startEchoReceiver() override { return true; }
    int sourceFile() override { return m_link.sourceFile().get(); }
    bool reopenSourceFile() override {
        platform::UniqueFd& fd = m_link.sourceFile();
        // Closes the old descriptor before the path is opened again. The new one starts at the
        // beginning of the file; if the open fails, the link is left without a file and the result
        // is false.
        fd.reset();
        fd = platform::openRegularFile(m_settings.row.generator.fileToSend, O_RDONLY);
        return fd.valid();
    }
    // The wait is split up so that running() is checked again after each poll, and a stop does not
    // have to sit out a long idle time.
    void idleBetweenLoops(std::int32_t ms) override {
        if (ms <= 0) return;
        const std::uint32_t deadline = platform::NowMs() + static_cast<std::uint32_t>(ms);
        while (running() && !platform::msReached(platform::NowMs(), deadline)) PollUntil(-1, 0, deadline, 100);
    }
    void report(const char* line) override { m_link.report(line); }

private:
    GeneratorLink& m_link;
    int m_n;
    SendLoopSettings& m_settings;
    // Lives as long as the side object, that is for one generator run.
    UdpSegmentation m_segmentation;
};

// The address family picks the cast and the text form; a null peer is not traced.
void tracePeer(GeneratorLink& link) {
    socklen_t len = 0;
    const sockaddr* p = link.peer(len);
    const int n = link.connection();
    if (p != nullptr && p->sa_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(p);
        WriteTrace(TraceLevel::Detail, "socket IPV6 %d for cnx %d to %s port %d", link.socket(), n + 1,
                   IPv6ToString(a->sin6_addr.s6_addr).c_str(), ntohs(a->sin6_port));
    } else if (p != nullptr) {
        const auto* a = reinterpret_cast<const sockaddr_in*>(p);
        WriteTrace(TraceLevel::Detail, "socket IPv4 %d for cnx %d to %s port %d", link.socket(), n + 1,
                   IPv4ToString(a->sin_addr.s_addr), ntohs(a->sin_port));
    }
}

}  // namespace

void RunReceiverGenerator(GeneratorLink& link) {
    const int n = link.connection();
    // Checked before the row is looked up. The other overload repeats the test because it can be
    // called directly with a caller's copy of the row.
    if (n < 0 || n > 15) return;
    RunReceiverGenerator(link, g_Context.receiver[n]);
}

void RunReceiverGenerator(GeneratorLink& link, const ConnectionConfig& row) {
    const int n = link.connection();
    if (n < 0 || n > 15) return;
    tracePeer(link);
    ReceiverRuntimeRecord& rec = g_ReceiverRecords[n];
    SendLoopSettings settings = MakeSendLoopSettings(g_Context, row);
    // Refers into the local settings, not into `row`, so it shows the values the send routines
    // use.
    const GeneratorParameters& g = settings.row.generator;
    rec.generating = 1;
    // A remainder left by an earlier run would otherwise shift the first delays of this one.
    link.delayCarryMs() = 0;
    RoutineEnd result = RoutineEnd::Completed;
    ReceiverSide side(link, settings);
    const bool automatic = !settings.unitary;
    switch (g.type) {
    case static_cast<std::int32_t>(GeneratorType::PacketsGenerator):
        result = RunSendRoutine(SendRoutine::Generator, side, automatic);
        break;
    case static_cast<std::int32_t>(GeneratorType::FileToSend):
        // Opened before the routine starts, and the link owns the descriptor, so reopenSourceFile
        // can replace it between loops.
        link.sourceFile() = platform::openRegularFile(g.fileToSend, O_RDONLY);
        if (!link.sourceFile())
            WriteTrace(TraceLevel::General, "Fmill:Can't open source file '%s' (err %d)", g.fileToSend, errno);
        else
            result = RunSendRoutine(SendRoutine::File, side, automatic);
        break;
    // Any type other than the packet generator and the file falls to the law routine, including
    // values outside the enumeration.
    default: result = RunSendRoutine(SendRoutine::Law, side, automatic); break;
    }
    rec.generating = 0;
    // Tests what the link holds now, since the file routine may have replaced the descriptor or
    // left none.
    if (link.sourceFile()) {
        WriteTrace(TraceLevel::Detail, "Fmill:Input file for cnx %d has been closed", n);
        link.sourceFile().reset();
    }
    // A TCP slot belongs to a single call, so the end of generation gives it up. A UDP row's slot
    // stays with its receive thread.
    if (link.isTcp()) link.releaseSlot();
    // Set on each run that gets this far, so a good run also clears a failure left by the one
    // before.
    link.setGeneratorFailed(result == RoutineEnd::Failed);
}

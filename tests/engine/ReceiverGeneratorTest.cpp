/*
 * Runs the receiver-side generator over real loopback sockets and checks what the peer gets, which
 * counters move and how the routine ends. Each test binds sockets, configures a row through
 * generator(), wraps the receiving socket in a TestLink and calls RunReceiverGenerator, which
 * works on the test's own thread. The link supplies the state the routine needs and records its
 * receives, releases and failure flag for the checks afterwards. Datagrams that must be seen
 * during a run are sent before it starts.
 */
#include "engine/receiver/ReceiverGenerator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LoopbackPeer.h"
#include "SenderFixture.h"
#include "engine/receiver/GeneratorLink.h"
#include "engine/net/RttHeader.h"
#include "engine/pacing/SendLoops.h"

namespace {

// A receiver row's Generator mode over a real socket, with the checks the receive path makes.
class TestLink final : public GeneratorLink {
public:
    // The descriptor is borrowed, not owned: the test's UniqueFd must outlive the link. For UDP,
    // peer is also the only source whose datagrams are accepted.
    TestLink(int n, int fd, bool tcp, sockaddr_in peer) : m_n(n), m_fd(fd), m_tcp(tcp), m_peer(peer) {}

    int connection() const override { return m_n; }
    int socket() const override { return m_fd; }
    bool isTcp() const override { return m_tcp; }
    bool isIPv6() const override { return false; }
    // Points into the link itself, so the address is valid only as long as the link lives.
    const sockaddr* peer(socklen_t& length) const override {
        length = sizeof m_peer;
        return reinterpret_cast<const sockaddr*>(&m_peer);
    }
    std::uint8_t* generatorBuffer() override { return m_buffer; }
    // This and the accessors below return references to members, so changes the routine makes
    // persist in the link, and a test can preset a value through the same call.
    std::uint32_t& sequenceNumber() override { return m_sequence; }
    ValueGeneratorState& sizeGenerator() override { return m_size; }
    ValueGeneratorState& delayGenerator() override { return m_delay; }
    ContentGeneratorState& contentGenerator() override { return m_content; }
    platform::UniqueFd& sourceFile() override { return m_file; }
    std::int32_t& delayCarryMs() override { return m_carry; }
    std::uint8_t& sendAllowed() override { return m_sendAllowed; }
    std::uint32_t& firstDataTime() override { return m_firstData; }
    // Takes at most one read per call and never blocks because of MSG_DONTWAIT. Only data from the
    // accepted peer raises the received counter.
    PeerReceive receivePending(int& error) override {
        std::uint8_t buf[65536];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t got = ::recvfrom(m_fd, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
        // Zero bytes mean an orderly close on TCP only; on UDP they are an empty datagram, which
        // goes on to the source check.
        if (got == 0 && m_tcp) return PeerReceive::Closed;
        if (got < 0) {
            // EAGAIN just means that nothing is queued. Other errno values are handed out through
            // error, which is left untouched for the remaining results.
            if (errno == EAGAIN) return PeerReceive::Nothing;
            error = errno;
            return PeerReceive::Failed;
        }
        // Comparing ports is enough because the test sockets all sit on loopback. TCP skips the
        // check, since a connected stream has a single peer.
        if (!m_tcp && from.sin_port != m_peer.sin_port) return PeerReceive::ForeignSource;
        ++received;
        return PeerReceive::Counted;
    }
    // Releases are only counted; the sockets stay open until the test's own UniqueFd objects close
    // them.
    void releaseSlot() override { ++slotReleases; }
    void releaseClosed() override { ++closedReleases; }
    void report(const char* line) override { reports.emplace_back(line); }
    void setGeneratorFailed(bool f) override { failed = f; }

    int received = 0, slotReleases = 0, closedReleases = 0;
    bool failed = false;
    std::vector<std::string> reports;

private:
    int m_n;
    int m_fd;
    bool m_tcp;
    sockaddr_in m_peer;
    alignas(16) std::uint8_t m_buffer[kSendBufferBytes] = {};
    std::uint32_t m_sequence = 0;
    ValueGeneratorState m_size, m_delay;
    ContentGeneratorState m_content;
    platform::UniqueFd m_file;
    std::int32_t m_carry = 0;
    // Starts at 0, so a test that needs sending allowed from the outset must set it before the
    // run, as the TCP test does.
    std::uint8_t m_sendAllowed = 0;
    std::uint32_t m_firstData = platform::NowMs();
};

class ReceiverGenerator : public SenderFixture {
protected:
    // Receiver row n as a packets generator of fixed 100-byte packets.
    GeneratorParameters& generator(int n, std::int32_t packets, std::int32_t delayMs) {
        // Returns a reference into g_Context, so a test can still adjust the row after the call.
        // The protocol is set to UDP here, and a TCP test has to overwrite it afterwards.
        GeneratorParameters& g = g_Context.receiver[n].generator;
        g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
        g.packetsNumber = packets;
        g.size = ValueGenerator{0, 100, 0, 0, 0, 0, 0, 0, 1};
        g.delay = ValueGenerator{0, delayMs, 0, 0, 0, 0, 0, 0, 1};
        // With this option on, packets begin with an RTT header, which the first test reads back.
        g.rttOption = 1;
        g_Context.receiver[n].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
        g_ReceiverRecords[n].clear();
        // Set after clear(), so that the reset cannot undo it.
        g_ReceiverRecords[n].started = 1;
        return g;
    }
};

}  // namespace

TEST_F(ReceiverGenerator, SendsGeneratorHeadersBackToThePeer) {
    auto receiver = fmtest::boundSocket(SOCK_DGRAM);
    auto peer = fmtest::boundSocket(SOCK_DGRAM);
    generator(2, 10, 0);
    TestLink link(2, receiver.get(), false, fmtest::loopbackV4(fmtest::localPort(peer.get())));
    RunReceiverGenerator(link);
    EXPECT_FALSE(link.failed);
    const auto got = fmtest::readUntilQuiet(peer.get(), 200);
    ASSERT_EQ(got.size(), 1000u);  // ten datagrams of 100 bytes, read back to back
    EXPECT_EQ(ReadRttHeader(got.data()).magic, RTT_MAGIC_GENERATOR);
    // Packets are 100 bytes each, so offset 900 is the header of the tenth one; numbering starts
    // at 0, which makes its sequence 9.
    EXPECT_EQ(ReadRttHeader(got.data() + 900).sequence, 9u);
    EXPECT_EQ(g_ReceiverRecords[2].packetsSent.load(), 10u);
    EXPECT_EQ(g_ReceiverRecords[2].generating.load(), 0);
}

TEST_F(ReceiverGenerator, SilentUdpPeerEndsTheRoutine) {
    auto receiver = fmtest::boundSocket(SOCK_DGRAM);
    auto peer = fmtest::boundSocket(SOCK_DGRAM);
    generator(3, 0, 20);
    // Shortens the silence limit to 100 ms, five times the 20 ms delay, so the test ends quickly
    // although the peer never sends.
    g_UdpInactivityMs = 100;
    TestLink link(3, receiver.get(), false, fmtest::loopbackV4(fmtest::localPort(peer.get())));
    RunReceiverGenerator(link);
    EXPECT_TRUE(link.failed);
    EXPECT_NE(traceText().find("RxGen:UDP Delay expired"), std::string::npos);
}

TEST_F(ReceiverGenerator, DatagramFromAnotherSourceEndsTheRoutine) {
    auto receiver = fmtest::boundSocket(SOCK_DGRAM);
    auto peer = fmtest::boundSocket(SOCK_DGRAM);
    auto stranger = fmtest::boundSocket(SOCK_DGRAM);
    generator(4, 0, 20);
    // The stranger's datagram is queued on the receiving socket before the routine starts, so its
    // first read finds a port that differs from the peer's.
    const sockaddr_in to = fmtest::loopbackV4(fmtest::localPort(receiver.get()));
    ::sendto(stranger.get(), "x", 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    TestLink link(4, receiver.get(), false, fmtest::loopbackV4(fmtest::localPort(peer.get())));
    RunReceiverGenerator(link);
    EXPECT_TRUE(link.failed);
    // ForeignSource is returned before the counter is raised, so the rejected datagram leaves it
    // at 0.
    EXPECT_EQ(link.received, 0);
}

TEST_F(ReceiverGenerator, PeerDataDuringTheWaitIsTakenIn) {
    auto receiver = fmtest::boundSocket(SOCK_DGRAM);
    auto peer = fmtest::boundSocket(SOCK_DGRAM);
    // Three packets with a 30 ms delay make the routine wait between sends, which gives it time to
    // take in the queued datagram. Unlike a stranger's data, this must not end the run.
    generator(5, 3, 30);
    const sockaddr_in to = fmtest::loopbackV4(fmtest::localPort(receiver.get()));
    ::sendto(peer.get(), "abc", 3, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    TestLink link(5, receiver.get(), false, fmtest::loopbackV4(fmtest::localPort(peer.get())));
    RunReceiverGenerator(link);
    EXPECT_FALSE(link.failed);
    EXPECT_EQ(link.received, 1);
}

TEST_F(ReceiverGenerator, TcpPeerCloseAloneEndsWithoutRelease) {
    auto listener = fmtest::boundSocket(SOCK_STREAM);
    platform::UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in to = fmtest::loopbackV4(fmtest::localPort(listener.get()));
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    // The connection is already complete through the listen backlog, so accepting after connect
    // works on one thread; the 2000 ms limit keeps a failure from hanging.
    auto call = fmtest::acceptWithin(listener.get(), 2000);
    ASSERT_TRUE(call.valid());
    GeneratorParameters& g = generator(6, 0, 20);
    g_Context.receiver[6].protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    (void)g;
    TestLink link(6, call.get(), true, to);
    link.sendAllowed() = 1;
    ::shutdown(client.get(), SHUT_WR);
    // The client has shut down only its writing side, so receivePending reads zero bytes and
    // reports Closed while the client socket itself is still open.
    RunReceiverGenerator(link);
    EXPECT_TRUE(link.failed);
    // A peer close goes through releaseSlot once and must not also go through releaseClosed.
    EXPECT_EQ(link.closedReleases, 0);
    EXPECT_EQ(link.slotReleases, 1);  // the TCP context is given back after the routine
}

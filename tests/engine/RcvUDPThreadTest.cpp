// UDP receive threads on loopback: a test sender's datagrams counted exactly, echoed byte for
// byte, filtered by the Coming From address, written to the destination file; start failures
// and the stop.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ReceiverFixture.h"

using namespace fmtest;

namespace {

// Runs receiver rows against real sockets on loopback. A test fills a row through the fixture,
// starts its thread, sends datagrams from an ordinary client socket and then reads the row's
// counters, context, trace or file. The receiving happens in another thread, so results are polled
// with waitUntil before exact values are compared. The row has to be complete before the start,
// and tests that read the file or the end state stop the threads first.
class RcvUDPThreadTest : public ReceiverFixture {};

TEST_F(RcvUDPThreadTest, AbsorberCountsEveryDatagram) {
    const std::uint16_t port = freePort();
    row(0, TrafficProtocol::Udp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startUdp(0));
    ASSERT_EQ(g_ReceiverRecords[0].started.load(), 1);

    const sockaddr_storage to = loopback(port, false);
    auto out = clientSocket(SOCK_DGRAM, to);
    std::uint64_t bytes = 0;
    constexpr std::uint32_t kCount = 2000;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        // The data length runs from 0 to 1399 and starts again, so datagrams 0 and 1400 carry a
        // header and no data and must be counted like the others.
        const auto m = rttMessage(i, i % 1400, 'u');
        // A send that failed or was cut short would make the expected totals wrong, so it ends the
        // test here.
        ASSERT_EQ(::sendto(out.get(), m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to)),
                  static_cast<ssize_t>(m.size()));
        bytes += m.size();
    }
    // The receive thread raises this counter, so the test polls for exactly 2000 and prints the
    // count reached if some never arrive.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[0].packetsReceived.load() == kCount; }))
        << g_ReceiverRecords[0].packetsReceived.load();
    EXPECT_EQ(g_ReceiverRecords[0].bytesReceived.load(), bytes);
    // The history keeps its own figures for the row, at the row index after kReceiverHistoryBase.
    // Their sums must agree with the record's totals.
    EXPECT_EQ(seriesPackets(g_History[kReceiverHistoryBase + 0].receivedSeries), kCount);
    EXPECT_EQ(seriesBytes(g_History[kReceiverHistoryBase + 0].receivedSeries), bytes);
    EXPECT_EQ(counterTotal(g_ReceiverSeqErrors[0]), 0u);
    EXPECT_EQ(g_ReceiverRecords[0].bytesSent.load(), 0u);

    const auto late = rttMessage(kCount + 5, 10, 'g');  // five datagrams lost
    ::sendto(out.get(), late.data(), late.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[0].packetsReceived.load() == kCount + 1; }));
    // After sequences 0 to 1999 the row expects 2000 but gets 2005. The gap counts as one error,
    // however many datagrams are missing in it.
    EXPECT_EQ(counterTotal(g_ReceiverSeqErrors[0]), 1u);
}

// The parameter is true for IPv6 and false for IPv4.
class UdpEcho : public RcvUDPThreadTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UdpEcho, ReturnsEveryDatagramUnchanged) {
    const bool v6 = GetParam();
    const std::uint16_t port = freePort();
    row(1, TrafficProtocol::Udp, port, ReceiverWorkingMode::Echoer, v6);
    ASSERT_TRUE(startUdp(1));
    ASSERT_EQ(g_ReceiverContext[1].isIPv6, v6 ? 1 : 0);

    const sockaddr_storage to = loopback(port, v6);
    auto peer = clientSocket(SOCK_DGRAM, to);
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::uint32_t i = 0; i < 50; ++i) {
        // Lengths grow from 1 to 1814 data bytes and the fill byte is the index, so no two
        // datagrams are equal and a swapped, cut or mixed echo shows up in the comparison.
        auto m = rttMessage(i, 1 + i * 37, static_cast<std::uint8_t>(i));
        sent.push_back(m);
        ASSERT_GT(::sendto(peer.get(), m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to)), 0);
    }
    // Larger than any UDP payload, so recv cannot truncate an echo and hide a difference in
    // length.
    std::uint8_t buf[65536];
    for (const auto& want : sent) {
        // Polling first turns a missing echo into a failure after three seconds; a plain recv
        // would block the test for good.
        pollfd p{peer.get(), POLLIN, 0};
        ASSERT_EQ(::poll(&p, 1, 3000), 1);
        const ssize_t got = ::recv(peer.get(), buf, sizeof buf, 0);
        ASSERT_EQ(std::vector<std::uint8_t>(buf, buf + got), want);
    }
    // The peer can hold the last echo before the thread has counted it, so the sent counter is
    // waited for, not read at once.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[1].packetsSent.load() == sent.size(); }));
    EXPECT_EQ(g_ReceiverRecords[1].bytesSent.load(), g_ReceiverRecords[1].bytesReceived.load());
}

INSTANTIATE_TEST_SUITE_P(Families, UdpEcho, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("IPv6") : std::string("IPv4"); });

TEST_F(RcvUDPThreadTest, ComingFromAddressDropsOtherSources) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(2, TrafficProtocol::Udp, port, ReceiverWorkingMode::Absorber);
    std::strcpy(c.address, "127.0.0.2");
    ASSERT_TRUE(startUdp(2));
    const sockaddr_storage to = loopback(port, false);
    auto stranger = clientSocket(SOCK_DGRAM, to, "127.0.0.1");
    auto expected = clientSocket(SOCK_DGRAM, to, "127.0.0.2");
    const std::string a = "from a stranger", b = "from the row's peer";
    ::sendto(stranger.get(), a.data(), a.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
    ::sendto(expected.get(), b.data(), b.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
    // The wait is for at least one, not exactly one: if the stranger's datagram were counted too,
    // the wait would still end and the exact check below would report it.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[2].packetsReceived.load() >= 1; }));
    // The stranger's datagram went first; once the second counts the first was dropped uncounted.
    EXPECT_EQ(g_ReceiverRecords[2].packetsReceived.load(), 1u);
    // The texts differ in length, 15 bytes against 19, so the byte count also tells whose datagram
    // was taken.
    EXPECT_EQ(g_ReceiverRecords[2].bytesReceived.load(), b.size());
}

TEST_F(RcvUDPThreadTest, AbsorberFileWritesTheDataBehindTheHeaders) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(3, TrafficProtocol::Udp, port, ReceiverWorkingMode::AbsorberFile);
    const std::string path = m_env.file("udp.bin");
    std::strcpy(c.fileName, path.c_str());
    ASSERT_TRUE(startUdp(3));
    const sockaddr_storage to = loopback(port, false);
    auto out = clientSocket(SOCK_DGRAM, to);
    std::string want;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const auto m = rttMessage(i, 100 + i, static_cast<std::uint8_t>('A' + i));
        // Only the data is expected in the file: runs of 100 to 119 bytes, 'A' to 'T', without the
        // headers that were sent in front of them.
        want.append(100 + i, static_cast<char>('A' + i));
        ::sendto(out.get(), m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
    }
    // A datagram without a header has nothing to strip, so all 14 bytes belong in the file.
    const std::string raw = "no header here";
    ::sendto(out.get(), raw.data(), raw.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
    want += raw;
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[3].packetsReceived.load() == 21; }));
    // A counted packet need not be in the file yet, so the thread is ended before the file is
    // read.
    stopAll();
    EXPECT_EQ(fileText(path), want);
}

TEST_F(RcvUDPThreadTest, UnopenableFileEndsTheStartWithItsText) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(4, TrafficProtocol::Udp, port, ReceiverWorkingMode::EchoerFile);
    // Opening a file for writing does not create its folder, so this path cannot be opened.
    const std::string path = m_env.file("missing-folder/out.bin");
    std::strcpy(c.fileName, path.c_str());
    // The start itself succeeds, because the file error only comes up afterwards and reaches the
    // user as a message box. The test therefore waits for the host call instead of checking the
    // return value.
    ASSERT_TRUE(StartRcvUDPThread(4));
    ASSERT_TRUE(m_host.waitFor([](const auto& calls) {
        for (const auto& k : calls)
            if (k.op == "showErrorMessage") return true;
        return false;
    }));
    const auto boxes = m_host.callsOf("showErrorMessage");
    EXPECT_EQ(boxes[0].text, "Can't create destination file '" + path + "' - connection aborted");
    // Texts number connections from 1 with two digits, so row 4 appears as #05.
    EXPECT_EQ(boxes[0].caption, "Flowmill V2 - Connection #05");
    // The slot is given back after the message box, so the end state is checked only once inUse is
    // 0.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverContext[4].inUse.load() == 0; }));
    EXPECT_EQ(g_ReceiverRecords[4].started.load(), 0);
    EXPECT_EQ(g_ReceiverContext[4].socket.load(), -1);
}

TEST_F(RcvUDPThreadTest, PortInUseReportsStatusTwoAndAnErrorLine) {
    const std::uint16_t port = freePort();
    // Holds the port on the wildcard address until the test ends, which makes the row's own bind
    // fail.
    platform::UniqueFd holder(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_storage any = loopback(port, false, "0.0.0.0");
    ASSERT_EQ(::bind(holder.get(), reinterpret_cast<const sockaddr*>(&any), lengthOf(any)), 0);
    row(5, TrafficProtocol::Udp, port, ReceiverWorkingMode::Absorber);
    // Set beforehand so that the 0 checked at the end proves the failed start cleared it.
    g_ReceiverRecords[5].startOk = 1;
    ASSERT_TRUE(StartRcvUDPThread(5));
    ASSERT_TRUE(waitUntil([&] { return !m_host.callsOf("exportErrorLine").empty(); }));
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverContext[5].inUse.load() == 0; }));
    const std::string line = m_host.callsOf("exportErrorLine")[0].text;
    // The line is checked in two pieces, leaving the text between them open. The cause is worded
    // as Windows words an address in use, although the error arises on a Linux socket.
    EXPECT_NE(line.find("Fmill:Rcv UDP IPv4 Can't bind socket"), std::string::npos) << line;
    EXPECT_NE(line.find("to 0.0.0.0 port " + std::to_string(port) +
                        " cause : Only one usage of each socket address (protocol/network address/port) is normally "
                        "permitted."),
              std::string::npos)
        << line;
    EXPECT_EQ(g_ReceiverRecords[5].status.load(), 2);
    EXPECT_EQ(g_ReceiverRecords[5].startOk.load(), 0);
}

struct BufferCase {
    const char* name;
    TrafficProtocol protocol;
    const char* applied;  // the trace of the receiving socket's options
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BufferCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class ReceiveBuffer : public RcvUDPThreadTest, public ::testing::WithParamInterface<BufferCase> {};

TEST_P(ReceiveBuffer, IsTheContextsSizeAsItIs) {
    // The options are traced during the start, so the mask has to be set before it.
    FlowmillTrace().setMask(TraceLevel::General | TraceLevel::Detail);
    // Two different sizes, so that swapped options would be noticed. Linux reports a doubled size
    // when such an option is read back, while the expected trace holds the context's own figures.
    g_Context.socketReceiveBuffer = 8192;
    g_Context.socketSendBuffer = 16384;
    row(10, GetParam().protocol, freePort(), ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(GetParam().protocol == TrafficProtocol::Udp ? startUdp(10) : startTcp(10));
    EXPECT_NE(traceText().find(GetParam().applied), std::string::npos) << traceText();
}

INSTANTIATE_TEST_SUITE_P(Cases, ReceiveBuffer,
                         ::testing::Values(BufferCase{"udp", TrafficProtocol::Udp, "Fmill:RcvUDP SO options rcv 8192 snd 16384"},
                                           BufferCase{"tcp", TrafficProtocol::Tcp,
                                                      "Fmill:RcvTCP IPv4 SO options rcv 8192 snd 16384"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RcvUDPThreadTest, SecondStartOfABusyRowIsRefused) {
    const std::uint16_t port = freePort();
    row(6, TrafficProtocol::Udp, port, ReceiverWorkingMode::Absorber);
    ASSERT_TRUE(startUdp(6));
    // Taken before the refused starts, to show that neither of them moves the generation on.
    const std::uint32_t generation = ReceiverRunGeneration(6);
    EXPECT_EQ(StartUdpReceiver(6), ThreadStart::AlreadyRunning);
    EXPECT_FALSE(StartRcvUDPThread(6));
    EXPECT_NE(traceText().find("Fmill:RcvUDP Context 7 is already used"), std::string::npos);
    EXPECT_EQ(ReceiverRunGeneration(6), generation);  // the running row's posts stay current
    EXPECT_EQ(g_ReceiverContext[6].inUse.load(), 1);
}

TEST_F(RcvUDPThreadTest, MulticastRowBindsTheWildcardAndGetsGroupTraffic) {
    const std::uint16_t port = freePort();
    ConnectionConfig& c = row(7, TrafficProtocol::Udp, port, ReceiverWorkingMode::Absorber);
    // A multicast address is never the source of a datagram, so here the address names the group
    // to join, not a sender to filter by.
    std::strcpy(c.address, "239.255.42.99");
    std::strcpy(c.interfaceName, "lo (IPv4 Address: 127.0.0.1)");
    ASSERT_TRUE(startUdp(7));
    // Whether loopback can join a group depends on the machine, so a failed join skips the test.
    if (g_ReceiverContext[7].groupJoined == 0) GTEST_SKIP() << "no multicast on the loopback interface here";
    EXPECT_EQ(g_ReceiverContext[7].peerV4.sin_addr.s_addr, htonl(INADDR_ANY));

    platform::UniqueFd out(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    // The group was joined on loopback, so the sender must send through it as well. Otherwise
    // routing picks the interface and the datagram may never reach the row.
    in_addr lo{};
    ::inet_pton(AF_INET, "127.0.0.1", &lo);
    ::setsockopt(out.get(), IPPROTO_IP, IP_MULTICAST_IF, &lo, sizeof lo);
    const int loop = 1;
    ::setsockopt(out.get(), IPPROTO_IP, IP_MULTICAST_LOOP, &loop, sizeof loop);
    const sockaddr_storage group = loopback(port, false, "239.255.42.99");
    const std::string text = "to the group";
    if (::sendto(out.get(), text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&group), lengthOf(group)) < 0)
        GTEST_SKIP() << "no multicast route on the loopback interface here";
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[7].packetsReceived.load() == 1; }, 10'000));
    stopAll();
    EXPECT_EQ(g_ReceiverContext[7].groupJoined, 0);  // dropped at the end
}

TEST_F(RcvUDPThreadTest, StopEndsQuietAndBusyThreads) {
    const std::uint16_t quiet = freePort();
    const std::uint16_t busy = freePort();
    // This row never gets a datagram, so its thread must notice the stop without any traffic to
    // wake it.
    row(8, TrafficProtocol::Udp, quiet, ReceiverWorkingMode::Absorber);
    row(9, TrafficProtocol::Udp, busy, ReceiverWorkingMode::Echoer);
    ASSERT_TRUE(startUdp(8));
    ASSERT_TRUE(startUdp(9));
    const sockaddr_storage to = loopback(busy, false);
    auto out = clientSocket(SOCK_DGRAM, to);
    const auto m = rttMessage(0, 100, 'x');
    ::sendto(out.get(), m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&to), lengthOf(to));
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[9].packetsReceived.load() == 1; }));

    // A steady clock, so a change of the system time cannot distort the measured stop.
    const auto before = std::chrono::steady_clock::now();
    stopAll();
    // The threads look at the flag every 100 ms; the bound only tells a prompt stop from one
    // that waits for a socket time-out, so a loaded machine stays well inside it.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(10'000));
    for (int n : {8, 9}) {
        EXPECT_EQ(g_ReceiverContext[n].inUse.load(), 0);
        EXPECT_EQ(g_ReceiverRecords[n].callAccepted.load(), 0);
        EXPECT_EQ(g_ReceiverContext[n].socket.load(), -1);
    }
    // Row 9 is connection 10 in the trace. The 100 data bytes and the 14-byte header make 114,
    // received once and echoed once.
    EXPECT_NE(traceText().find("Rx cnx 10 UDP - Receive 1.140000e+02 Echoed(or Sent by Abs. Gen.) 1.140000e+02"),
              std::string::npos);
}

}  // namespace

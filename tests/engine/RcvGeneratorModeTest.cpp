// A receiver row in Generator mode answers the peer that reached it with its own traffic, from
// the UDP receive thread and from a TCP call thread.
#include <gtest/gtest.h>

#include <vector>

#include "ReceiverFixture.h"

using namespace fmtest;

namespace {

class RcvGeneratorMode : public ReceiverFixture, public ::testing::WithParamInterface<TrafficProtocol> {
protected:
    // Sets up a predictable answer: `packets` packets of 100 bytes, without delay, filled with
    // 0x47. The RTT option puts a header with a sequence number at the front of each, which the
    // test reads back.
    void generator(int n, std::int32_t packets) {
        GeneratorParameters& g = g_Context.receiver[n].generator;
        g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
        g.packetsNumber = packets;
        g.size = ValueGenerator{0, 100, 0, 0, 0, 0, 0, 0, 1};
        g.delay = ValueGenerator{0, 0, 0, 0, 0, 0, 0, 0, 1};
        g.content = ValueGenerator{0, 0x47, 0, 0, 0, 0, 0, 0, 1};
        g.rttOption = 1;
    }
};

TEST_P(RcvGeneratorMode, AnswersThePeerWithGeneratorPackets) {
    const bool tcp = GetParam() == TrafficProtocol::Tcp;
    const std::uint16_t port = freePort();
    row(2, GetParam(), port, ReceiverWorkingMode::Generator);
    generator(2, 5);
    if (tcp) ASSERT_TRUE(startTcp(2));
    else ASSERT_TRUE(startUdp(2));

    const sockaddr_storage to = loopback(port, false);
    auto peer = clientSocket(tcp ? SOCK_STREAM : SOCK_DGRAM, to);
    ASSERT_TRUE(peer.valid());
    // The receiver learns whom to answer from this message, and on UDP there is no peer before it.
    // A TCP socket is already connected, so it is sent without an address.
    const auto hello = rttMessage(0, 10, 'h');
    ASSERT_EQ(::sendto(peer.get(), hello.data(), hello.size(), 0, tcp ? nullptr : reinterpret_cast<const sockaddr*>(&to),
                       tcp ? 0 : lengthOf(to)),
              static_cast<ssize_t>(hello.size()));

    // Five packets of 100 bytes make 500. They are read as one run of bytes because TCP keeps no
    // packet borders; packet i then starts at i * 100.
    const auto back = readExactly(peer.get(), 5 * 100, 5000);
    ASSERT_EQ(back.size(), 500u);
    for (std::uint32_t i = 0; i < 5; ++i) {
        const RttHeader h = ReadRttHeader(back.data() + i * 100);
        EXPECT_EQ(h.magic, RTT_MAGIC_GENERATOR);
        EXPECT_EQ(h.sequence, i);
        // Offset 99 is the last byte of a packet, well behind the header, so it shows the fill
        // value and the packet size together.
        EXPECT_EQ(back[i * 100 + 99], 0x47);
    }
    // The routine books its last datagrams before it ends and clears its generating flag.
    ASSERT_TRUE(waitUntil([&] { return g_ReceiverRecords[2].generating.load() == 0; }));
    EXPECT_EQ(g_ReceiverRecords[2].packetsSent.load(), 5u);
    EXPECT_EQ(g_ReceiverRecords[2].bytesSent.load(), 500u);
    // The greeting counts as received only; the generated packets do not mix into this counter.
    EXPECT_EQ(g_ReceiverRecords[2].bytesReceived.load(), hello.size());
}

INSTANTIATE_TEST_SUITE_P(Protocols, RcvGeneratorMode, ::testing::Values(TrafficProtocol::Udp, TrafficProtocol::Tcp),
                         [](const auto& info) { return info.param == TrafficProtocol::Tcp ? std::string("TCP") : std::string("UDP"); });

}  // namespace

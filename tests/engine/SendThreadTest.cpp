#include <gtest/gtest.h>

#include "EchoPeer.h"
#include "SenderFixture.h"
#include "engine/RttHeader.h"
#include "engine/RuntimeStats.h"

using fmtest::EchoPeer;

namespace {

std::uint32_t rttSamples(int n) {
    std::uint32_t total = 0;
    for (const auto& c : g_SenderRtt[n].count) total += c;
    return total;
}

}  // namespace

class SendThreadRun : public SenderFixture {};

TEST_F(SendThreadRun, UdpGeneratorWithRttToEchoer) {
    EchoPeer peer(SOCK_DGRAM, true);
    ConnectionConfig& c = row(3, TrafficProtocol::Udp, peer.port());
    c.generator.packetsNumber = 20;
    c.generator.rttOption = 1;
    ASSERT_TRUE(runToEnd(3));

    const auto grams = peer.datagrams();
    ASSERT_EQ(grams.size(), 20u);
    for (std::uint32_t i = 0; i < grams.size(); ++i) {
        ASSERT_EQ(grams[i].size(), 100u);
        const RttHeader h = ReadRttHeader(grams[i].data());
        EXPECT_EQ(h.magic, RTT_MAGIC_SENDER);
        EXPECT_EQ(h.sequence, i);
        EXPECT_EQ(h.length, 86);
        EXPECT_EQ(grams[i][14], 0x41);
    }
    const SenderRuntimeRecord& rec = g_SenderRecords[3];
    EXPECT_EQ(rec.packetsSent.load(), 20u);
    EXPECT_EQ(rec.bytesSent.load(), 2000u);
    EXPECT_EQ(rec.bytesReceived.load(), 2000u);
    EXPECT_EQ(rec.rttValid.load(), 1);
    EXPECT_EQ(rttSamples(3), 20u);
    EXPECT_EQ(g_SenderContext[3].echo.udpSequenceErrors, 0);
    EXPECT_EQ(rec.status.load(), 0);
    EXPECT_EQ(rec.errorFlag.load(), 0);
}

TEST_F(SendThreadRun, TcpGeneratorWithRttToEchoer) {
    EchoPeer peer(SOCK_STREAM, true);
    ConnectionConfig& c = row(4, TrafficProtocol::Tcp, peer.port());
    c.generator.packetsNumber = 20;
    c.generator.rttOption = 1;
    ASSERT_TRUE(runToEnd(4));

    const auto bytes = peer.stream();
    ASSERT_EQ(bytes.size(), 2000u);
    for (std::uint32_t i = 0; i < 20; ++i) {
        const RttHeader h = ReadRttHeader(bytes.data() + i * 100);
        EXPECT_EQ(h.magic, RTT_MAGIC_SENDER);
        EXPECT_EQ(h.sequence, i);
        EXPECT_EQ(h.length, 86);
    }
    EXPECT_EQ(g_SenderRecords[4].bytesReceived.load(), 2000u);
    EXPECT_EQ(rttSamples(4), 20u);
    EXPECT_EQ(g_SenderContext[4].echo.tcpEchoMode, 1);
}

TEST_F(SendThreadRun, LateDatagramGivesOneSequenceErrorAndItsGap) {
    EchoPeer peer(SOCK_DGRAM, true, 2);  // echoes 0, 1, 3, 2, 4
    ConnectionConfig& c = row(5, TrafficProtocol::Udp, peer.port());
    c.generator.packetsNumber = 5;
    c.generator.rttOption = 1;
    c.generator.delay.fixed = 20;  // one datagram at a time through the echoer
    ASSERT_TRUE(runToEnd(5));
    const SenderContext& ctx = g_SenderContext[5];
    EXPECT_EQ(ctx.echo.udpSequenceErrors, 1);
    EXPECT_EQ(ctx.echo.udpSequenceGap, 1);
    EXPECT_EQ(ctx.echo.expectedEchoSequence, 5u);
    EXPECT_EQ(rttSamples(5), 4u);  // the early 3 gives none
}

// End to end on loopback: the engine's sender and receiver rows, driven by flowmill-loopback as
// the pages drive them, count every byte once on each side.
#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <string>

#include "LoopbackTool.h"

using fmtest::LoopbackRun;
using fmtest::runLoopback;
using fmtest::u64;

namespace {

struct PairCase {
    const char* name;
    const char* protocol;  // TCP or UDP
    bool ipv6;
    const char* mode;      // receiver mode
    int count;             // packets
    int size;              // bytes, header included
    int kbps;              // 0: no limit
    int rtt;
};
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

QStringList pairArgs(const PairCase& c, std::uint16_t port) {
    const QString p = QString::number(port);
    // Receive buffers that hold the datagrams of a stall of either side.
    return {"--seconds", "10", "--socket-buffer", "4194304",
            "--set", QString("s1.protocol=") + c.protocol, "--set", QString("r1.protocol=") + c.protocol,
            "--set", QString("s1.host=") + (c.ipv6 ? "::1" : "127.0.0.1"),
            "--set", QString("s1.ipversion=") + (c.ipv6 ? "6" : "4"), "--set", QString("r1.ipversion=") + (c.ipv6 ? "6" : "4"),
            "--set", "s1.port=" + p, "--set", "r1.port=" + p,
            "--set", QString("r1.mode=") + c.mode,
            "--set", "s1.count=" + QString::number(c.count), "--set", "s1.size=" + QString::number(c.size),
            "--set", "s1.kbps=" + QString::number(c.kbps), "--set", "s1.rtt=" + QString::number(c.rtt)};
}

}  // namespace

class LoopbackPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(LoopbackPair, CountsEveryByteOnceOnEachSide) {
    const PairCase& c = GetParam();
    const LoopbackRun run = runLoopback(pairArgs(c, fmtest::freePort()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject s = run.sender(0);
    const QJsonObject r = run.receiver(0);
    const bool udp = std::string(c.protocol) == "UDP";
    const bool echo = std::string(c.mode) == "echoer";
    const std::uint64_t total = static_cast<std::uint64_t>(c.count) * c.size;

    EXPECT_EQ(u64(s, "packetsSent"), static_cast<std::uint64_t>(c.count));
    EXPECT_EQ(u64(s, "bytesSent"), total);
    EXPECT_EQ(u64(r, "bytesReceived"), total);
    EXPECT_EQ(u64(r, "sequenceErrors"), 0u);
    if (udp) {
        EXPECT_EQ(u64(r, "packetsReceived"), static_cast<std::uint64_t>(c.count));
    }
    if (echo) {
        EXPECT_EQ(u64(r, "bytesSent"), total);
        EXPECT_EQ(u64(s, "bytesReceived"), total);
        EXPECT_EQ(u64(s, "sequenceErrors"), 0u);
        if (udp) {
            EXPECT_EQ(u64(s, "packetsReceived"), static_cast<std::uint64_t>(c.count));
        }
    } else {
        EXPECT_EQ(u64(r, "bytesSent"), 0u);
        EXPECT_EQ(u64(s, "bytesReceived"), 0u);
    }
    if (echo && c.rtt) {
        EXPECT_EQ(u64(s, "rttSamples"), static_cast<std::uint64_t>(c.count));
        EXPECT_GE(s["rttMinMs"].toDouble(), 0.0);
        EXPECT_LE(s["rttMinMs"].toDouble(), s["rttMeanMs"].toDouble());
        EXPECT_LE(s["rttMeanMs"].toDouble(), s["rttMaxMs"].toDouble());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoopbackPair,
    ::testing::Values(PairCase{"tcp_ipv4_absorber", "TCP", false, "absorber", 5000, 1460, 0, 0},
                      PairCase{"tcp_ipv6_absorber_rtt", "TCP", true, "absorber", 5000, 1460, 0, 1},
                      PairCase{"udp_ipv4_absorber", "UDP", false, "absorber", 3000, 1000, 40'000, 0},
                      PairCase{"udp_ipv6_absorber_rtt", "UDP", true, "absorber", 3000, 1000, 40'000, 1},
                      PairCase{"tcp_ipv4_echoer_rtt", "TCP", false, "echoer", 3000, 1000, 0, 1},
                      PairCase{"tcp_ipv6_echoer", "TCP", true, "echoer", 3000, 8000, 0, 0},
                      PairCase{"udp_ipv4_echoer_rtt", "UDP", false, "echoer", 2000, 500, 8'000, 1},
                      PairCase{"udp_ipv6_echoer_rtt", "UDP", true, "echoer", 2000, 1400, 8'000, 1},
                      // Datagrams back to back leave in batches; the counts are not multiples of a batch.
                      PairCase{"udp_ipv4_absorber_rtt_unpaced_64", "UDP", false, "absorber", 3001, 64, 0, 1},
                      PairCase{"udp_ipv6_absorber_unpaced_1470", "UDP", true, "absorber", 1001, 1470, 0, 0},
                      PairCase{"udp_ipv4_echoer_rtt_unpaced", "UDP", false, "echoer", 1999, 200, 0, 1},
                      // A rate the sender cannot keep one datagram at a time: the due ones leave together.
                      PairCase{"udp_ipv4_absorber_rtt_fast_rate", "UDP", false, "absorber", 5003, 64, 100'000, 1},
                      // The Absorber reads a datagram's header and length only: the largest one counts whole.
                      PairCase{"udp_ipv4_absorber_rtt_largest", "UDP", false, "absorber", 101, 65507, 200'000, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A sender stopped while its echoes are in flight takes them in during its closing echo wait
// (500 ms for TCP), half-closes and reads on until the echoer's close; the echoer reads up to the
// end of the stream before it closes, and the part of a packet the stream took before the stop
// counts as sent. No reset throws data away, so both sides count the same bytes. With the RTT
// option the echo thread reads until the stop and the send thread takes over.
struct StoppedEchoCase {
    const char* name;
    const char* rtt;
};
void PrintTo(const StoppedEchoCase& c, std::ostream* os) { *os << c.name; }

class LoopbackStop : public ::testing::TestWithParam<StoppedEchoCase> {};

TEST_P(LoopbackStop, TcpEchoerStoppedMidRunCountsEveryByteOnBothSides) {
    const QString port = QString::number(fmtest::freePort());
    const LoopbackRun run = runLoopback({"--seconds", "1", "--set", "s1.port=" + port, "--set", "r1.port=" + port,
                                         "--set", "r1.mode=echoer", "--set", "s1.size=65535", "--set",
                                         QString("s1.rtt=") + GetParam().rtt});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject s = run.sender(0);
    const QJsonObject r = run.receiver(0);
    EXPECT_EQ(u64(r, "bytesReceived"), u64(s, "bytesSent"));
    EXPECT_EQ(u64(r, "bytesSent"), u64(r, "bytesReceived"));
    EXPECT_EQ(u64(s, "bytesReceived"), u64(r, "bytesSent"));
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopbackStop,
                         ::testing::Values(StoppedEchoCase{"plain", "0"}, StoppedEchoCase{"rtt", "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct GeneratorCase {
    const char* name;
    const char* protocol;
    int sent;   // packets of the sender, each a pass of the generator when the last one ended
    int count;  // packets the receiver sends back per pass
    int delay;  // ms between them
};
void PrintTo(const GeneratorCase& c, std::ostream* os) { *os << c.name; }

class GeneratorReceiver : public ::testing::TestWithParam<GeneratorCase> {};

// The sender sends a few packets and absorbs what the receiver sends back: one pass of its
// packets generator (the packets that arrive meanwhile are taken in by its waits), which the
// sender's closing echo wait takes in whole.
TEST_P(GeneratorReceiver, ItsTrafficReachesTheSenderWhole) {
    const GeneratorCase& c = GetParam();
    const QString port = QString::number(fmtest::freePort());
    const QString proto = c.protocol;
    const LoopbackRun run = runLoopback({"--seconds", "5", "--socket-buffer", "4194304", "--set", "s1.protocol=" + proto,
                                         "--set", "r1.protocol=" + proto, "--set", "s1.port=" + port, "--set",
                                         "r1.port=" + port, "--set", "s1.count=" + QString::number(c.sent), "--set", "s1.delay=10", "--set",
                                         "s1.size=200", "--set", "r1.mode=generator", "--set",
                                         "r1.count=" + QString::number(c.count), "--set", "r1.size=700", "--set",
                                         "r1.delay=" + QString::number(c.delay)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject s = run.sender(0);
    const QJsonObject r = run.receiver(0);
    const std::uint64_t count = static_cast<std::uint64_t>(c.count);
    EXPECT_EQ(u64(r, "packetsSent"), count);
    EXPECT_EQ(u64(r, "bytesSent"), count * 700u);
    EXPECT_EQ(u64(s, "bytesReceived"), count * 700u);
    EXPECT_EQ(u64(r, "bytesReceived"), c.sent * 200u);
    EXPECT_EQ(u64(s, "bytesSent"), c.sent * 200u);
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratorReceiver,
                         ::testing::Values(GeneratorCase{"udp", "UDP", 3, 50, 2}, GeneratorCase{"tcp", "TCP", 3, 50, 2},
                                           GeneratorCase{"udp_unpaced", "UDP", 1, 1001, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopbackMany, SixteenSendersToSixteenReceiversAtOnce) {
    QStringList args{"--seconds", "10", "--socket-buffer", "4194304", "--senders",
                     "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16", "--receivers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"};
    for (int i = 1; i <= 16; ++i) {
        const QString n = QString::number(i);
        const QString port = QString::number(fmtest::freePort());
        const QString proto = i % 2 ? "TCP" : "UDP";
        args << "--set" << "s" + n + ".host=127.0.0.1" << "--set" << "s" + n + ".port=" + port << "--set"
             << "r" + n + ".port=" + port << "--set" << "s" + n + ".protocol=" + proto << "--set"
             << "r" + n + ".protocol=" + proto << "--set" << "s" + n + ".count=400" << "--set" << "s" + n + ".rtt=1"
             << "--set" << "s" + n + ".kbps=5000" << "--set" << "r" + n + ".mode=" + (i % 4 < 2 ? "absorber" : "echoer");
    }
    const LoopbackRun run = runLoopback(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const QJsonObject s = run.sender(i);
        const QJsonObject r = run.receiver(i);
        EXPECT_EQ(u64(s, "bytesSent"), 400u * 1460u);
        EXPECT_EQ(u64(r, "bytesReceived"), u64(s, "bytesSent"));
        EXPECT_EQ(u64(r, "sequenceErrors"), 0u);
        EXPECT_EQ(u64(s, "bytesReceived"), u64(r, "bytesSent"));
    }
}

// Rows 2 to 16 share row 1's listener: each call gets a slot of its own. The calls last about a
// second each, so all sixteen overlap even when a loaded machine starts them apart (a call that
// ended frees its slot for a later one).
TEST(LoopbackMany, SixteenCallsOnOneTcpPortLandInSixteenSlots) {
    const QString port = QString::number(fmtest::freePort());
    QStringList args{"--seconds", "10", "--senders", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
                     "--receivers", "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16"};
    for (int i = 1; i <= 16; ++i) {
        const QString n = QString::number(i);
        args << "--set" << "s" + n + ".host=127.0.0.1" << "--set" << "s" + n + ".port=" + port << "--set"
             << "r" + n + ".port=" + port << "--set" << "s" + n + ".count=1000" << "--set" << "s" + n + ".delay=1";
    }
    const LoopbackRun run = runLoopback(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_EQ(u64(run.sender(i), "bytesSent"), 1000u * 1460u);
        EXPECT_EQ(u64(run.receiver(i), "bytesReceived"), 1000u * 1460u);
    }
}

struct IcmpCase {
    const char* name;
    const char* host;
    const char* ipversion;
};
void PrintTo(const IcmpCase& c, std::ostream* os) { *os << c.name; }

class LoopbackIcmp : public ::testing::TestWithParam<IcmpCase> {};

TEST_P(LoopbackIcmp, EveryRequestGetsItsReply) {
    if (::geteuid() != 0) GTEST_SKIP() << "raw ICMP sockets need root";
    const LoopbackRun run = runLoopback({"--seconds", "5", "--receivers", "none", "--set", "s1.protocol=ICMP", "--set",
                                         QString("s1.host=") + GetParam().host, "--set",
                                         QString("s1.ipversion=") + GetParam().ipversion, "--set", "s1.count=10",
                                         "--set", "s1.delay=500", "--set", "s1.size=100"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QJsonObject s = run.sender(0);
    EXPECT_EQ(u64(s, "packetsSent"), 10u);
    EXPECT_EQ(u64(s, "packetsReceived"), 10u);
    EXPECT_EQ(u64(s, "rttSamples"), 10u);
    EXPECT_EQ(u64(s, "sequenceErrors"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoopbackIcmp,
                         ::testing::Values(IcmpCase{"ipv4", "127.0.0.1", "4"}, IcmpCase{"ipv6", "::1", "6"}),
                         [](const auto& info) { return std::string(info.param.name); });

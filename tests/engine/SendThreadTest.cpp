/*
 * Runs real sender threads against loopback peers and checks what they leave behind: the bytes the
 * peer got, the row's runtime record, its RTT counts, the calls made to the recording host and the
 * trace text. A test fills one row of g_Context, then either runs it to its end with runToEnd or
 * starts it, waits for a first byte and stops it by clearing the record's running flag. Settings
 * must be in place before the start. The record, context and RTT tables are global and indexed by
 * the same row number, so the checks of a test use the row it configured.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>

#include <mutex>
#include <utility>
#include <vector>

#include "EchoPeer.h"
#include "SenderFixture.h"
#include "engine/base/DeadlineWait.h"
#include "engine/net/RttHeader.h"
#include "engine/stats/RuntimeStats.h"

using fmtest::EchoPeer;

namespace {

// Adds up the buckets of the row's RTT histogram. The total says how many echoes were timed
// without depending on how fast loopback was, so it can be compared with an exact packet count.
std::uint32_t rttSamples(int n) {
    std::uint32_t total = 0;
    for (const auto& c : g_SenderRtt[n].count) total += c;
    return total;
}

}  // namespace

// Adds nothing to the fixture; it only gives the tests without parameters a suite name of their
// own.
class SendThreadRun : public SenderFixture {};

// With the fixture's 100-byte packets, 20 datagrams make 2000 bytes each way. The same numbers
// must appear at the peer, in the record and in the RTT histogram.
TEST_F(SendThreadRun, UdpGeneratorWithRttToEchoer) {
    EchoPeer peer(SOCK_DGRAM, true);
    ConnectionConfig& c = row(3, TrafficProtocol::Udp, peer.port());
    c.generator.packetsNumber = 20;
    c.generator.rttOption = 1;
    ASSERT_TRUE(runToEnd(3));

    const auto grams = peer.datagrams();
    ASSERT_EQ(grams.size(), 20u);
    // A datagram keeps its boundaries, so index i of the received list must carry sequence i. The
    // header's length counts what follows its 14 bytes: 100 - 14 = 86. Byte 14 is therefore the
    // first one that still holds the generator's content byte 0x41.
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

// TCP has no message boundaries, so the peer's record is one run of 2000 bytes and packet i is
// found at offset i * 100. That works only because the size is fixed.
TEST_F(SendThreadRun, TcpGeneratorWithRttToEchoer) {
    EchoPeer peer(SOCK_STREAM, true);
    ConnectionConfig& c = row(4, TrafficProtocol::Tcp, peer.port());
    c.generator.packetsNumber = 20;
    c.generator.rttOption = 1;
    c.generator.delay.fixed = 3;  // the echoes come back while it sends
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

// With no delay between packets, all 50 can be sent before an echo is back, so the samples depend
// on the wait after the last send. The total is 50 * 1000 = 50,000 bytes both ways, and 50 headers
// must be found in the returned stream.
TEST_F(SendThreadRun, TcpRttRunThatEndsBeforeTheFirstEchoStillTakesEveryEcho) {
    EchoPeer peer(SOCK_STREAM, true, -1, false, 200);
    ConnectionConfig& c = row(2, TrafficProtocol::Tcp, peer.port());
    c.generator.packetsNumber = 50;
    c.generator.size.fixed = 1000;
    c.generator.rttOption = 1;
    // Raises the fixture's 150 ms, which would make the result depend on how quickly the peer
    // answers.
    g_Context.tcpEchoWaitMs = 5000;  // ends early once every byte is back
    ASSERT_TRUE(runToEnd(2));
    EXPECT_EQ(g_SenderRecords[2].bytesSent.load(), 50'000u);
    EXPECT_EQ(g_SenderRecords[2].bytesReceived.load(), 50'000u);
    EXPECT_EQ(rttSamples(2), 50u);
}

// Sequence 3 arrives while 2 is expected: one error, with a gap of 3 - 2 = 1. The samples come
// from 0, 1, 2 and 4, and the expected number ends at 5, one past the last sequence sent.
TEST_F(SendThreadRun, LateDatagramGivesOneSequenceErrorAndItsGap) {
    EchoPeer peer(SOCK_DGRAM, true, 2);  // echoes 0, 1, 3, 2, 4
    ConnectionConfig& c = row(5, TrafficProtocol::Udp, peer.port());
    c.generator.packetsNumber = 5;
    c.generator.rttOption = 1;
    // Without the pause several datagrams could be queued at the peer together, and the order of
    // the echoes would no longer be certain.
    c.generator.delay.fixed = 20;  // one datagram at a time through the echoer
    ASSERT_TRUE(runToEnd(5));
    const SenderContext& ctx = g_SenderContext[5];
    EXPECT_EQ(ctx.echo.udpSequenceErrors, 1);
    EXPECT_EQ(ctx.echo.udpSequenceGap, 1);
    EXPECT_EQ(ctx.echo.expectedEchoSequence, 5u);
    EXPECT_EQ(rttSamples(5), 4u);  // the early 3 gives none
}

namespace {

// Volume law 1 of `kind` with its two parameters.
void volumeLaw(LawKind kind, double p1, double p2) {
    // Slot 1 is the one the tests select with generator.volumeLaw = 1; both places have to agree.
    // The law sits in the global context, so it must be written before the thread starts.
    LawRecord& law = g_Context.volumeLaws.law[1];
    std::strcpy(law.name, "law");
    law.kind = static_cast<std::int32_t>(kind);
    law.p1 = p1;
    law.p2 = p2;
}

// A uniform law of exactly `bytes` bytes as volume law 1.
void lawOfExactly(double bytes) { volumeLaw(LawKind::Uniform, bytes, bytes); }

}  // namespace

// The law draws 1000 bytes, less than a 1460-byte packet can hold, so the only packet shrinks to
// 14 + 1000 = 1014 bytes. The header is added on top of the volume: volumeToSend stays at 1000
// while 1014 bytes reach the peer.
TEST_F(SendThreadRun, VolumeSmallerThanOnePacketSendsOneShortPacket) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(6, TrafficProtocol::Udp, sink.port());
    c.generator.type = static_cast<std::int32_t>(GeneratorType::MathematicalLaw);
    c.generator.volumeLaw = 1;
    c.generator.size.fixed = 1460;
    c.generator.rttOption = 1;
    lawOfExactly(1000);
    ASSERT_TRUE(runToEnd(6));
    // The run's end says only that the datagram was handed to the kernel; the peer's own thread
    // may not have read it yet, hence the bounded wait before looking.
    ASSERT_TRUE(sink.waitForBytes(1014, 10'000));
    const auto grams = sink.datagrams();
    ASSERT_EQ(grams.size(), 1u);
    EXPECT_EQ(grams[0].size(), 1014u);
    EXPECT_EQ(ReadRttHeader(grams[0].data()).length, 1000);
    EXPECT_EQ(grams[0][19], 19);  // the law's pattern: byte i of the buffer is i mod 256
    EXPECT_EQ(g_SenderRecords[6].volumeToSend.load(), 1000.0);
    EXPECT_EQ(g_SenderRecords[6].remainingVolume.load(), 0.0);
}

// Three passes over a 3000-byte file give 9000 bytes, in packets of 1000. The volume to send is
// expected to cover the passes together, not one of them.
TEST_F(SendThreadRun, FileIsSentLoopCountTimes) {
    const std::string path = m_env.file("payload.bin");
    std::string content;
    // 3000 is not a multiple of 26: a pass ends on 'j' (2999 % 26 = 9) and the next begins with
    // 'a'. A byte lost or repeated where two passes meet therefore breaks the comparison.
    for (int i = 0; i < 3000; ++i) content.push_back(static_cast<char>('a' + i % 26));
    std::ofstream(path, std::ios::binary) << content;
    EchoPeer sink(SOCK_STREAM, false);
    ConnectionConfig& c = row(7, TrafficProtocol::Tcp, sink.port());
    c.generator.type = static_cast<std::int32_t>(GeneratorType::FileToSend);
    std::strcpy(c.generator.fileToSend, path.c_str());
    c.generator.loopCount = 3;
    c.generator.loopIdleSeconds = 0;
    c.generator.size.fixed = 1000;
    ASSERT_TRUE(runToEnd(7));
    ASSERT_TRUE(sink.waitForBytes(9000, 10'000));
    const std::string three = content + content + content;
    EXPECT_EQ(sink.stream(), std::vector<std::uint8_t>(three.begin(), three.end()));
    EXPECT_EQ(g_SenderRecords[7].volumeToSend.load(), 9000.0);
}

// The peer returns what it receives, so a sender that never read would let the buffers of both
// directions fill until neither side could go on. Eight million bytes are meant to be far more
// than those buffers hold.
TEST_F(SendThreadRun, TcpLawSenderFacingAnEchoerNeverStalls) {
    EchoPeer peer(SOCK_STREAM, true);
    ConnectionConfig& c = row(8, TrafficProtocol::Tcp, peer.port());
    c.generator.type = static_cast<std::int32_t>(GeneratorType::MathematicalLaw);
    c.generator.volumeLaw = 1;
    c.generator.size.fixed = 60'000;
    c.generator.rttOption = 1;
    lawOfExactly(8'000'000);
    // Shortens the send timeout so that a stall shows up as an exported error line well inside
    // runToEnd's 30 seconds.
    g_SendTimeoutMs = 3000;
    ASSERT_TRUE(runToEnd(8));
    EXPECT_TRUE(m_host.callsOf("exportErrorLine").empty());
    // Rounds up: a 60,000-byte packet carries 60,000 - 14 = 59,986 bytes of volume, so 8,000,000
    // bytes take 134 packets. Their headers add 14 * 134 = 1876 bytes, giving 8,001,876 sent.
    const std::uint64_t packets = (8'000'000 + 59'985) / 59'986;
    EXPECT_EQ(g_SenderRecords[8].bytesSent.load(), 8'000'000u + 14 * packets);
    // Only a lower bound, because the wait for echoes after the last send is limited to 150 ms
    // here and the tail may still be on its way.
    EXPECT_GT(g_SenderRecords[8].bytesReceived.load(), 0u);
}

// One setting of the connect retry counter; the name becomes the suffix of the test's name.
struct RetryCase {
    const char* name;
    std::int32_t retries;
};
// Found by GoogleTest through the type's namespace; without it a failing case would be printed as
// raw bytes.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

// The pauses a run asked for, each with the row's status at that moment; they return at once.
std::mutex g_pausesLock;
// Filled from the sender's thread, hence the lock. The test reads it only after runToEnd has
// returned true, when that thread has ended.
std::vector<std::pair<std::uint32_t, std::int32_t>> g_pauses;
// A plain function without a row argument, so row 9 is fixed here and the test must use the same
// row. Returning at once takes the real waiting out of the test.
void recordPause(std::uint32_t ms) {
    std::lock_guard lock(g_pausesLock);
    g_pauses.emplace_back(ms, g_SenderRecords[9].status.load());
}

// Puts the recording pause in place for one test and takes it out again afterwards.
class ConnectRefused : public SenderFixture, public ::testing::WithParamInterface<RetryCase> {
protected:
    void SetUp() override {
        SenderFixture::SetUp();
        // The list is a global shared by the cases, so the pauses of an earlier case have to go
        // before the hook is installed.
        g_pauses.clear();
        SetPauseFunction(recordPause);
    }
    void TearDown() override {
        // The hook must not outlive the case, or other tests would record here instead of pausing.
        SetPauseFunction(nullptr);
        SenderFixture::TearDown();
    }
};

// With 3 retries the expected list is three pauses of 100 ms in status 2, then one of 2000 ms in
// status 3. With 0 retries only the last remains. Comparing the whole list checks order and count
// together.
TEST_P(ConnectRefused, RetriesThenFailsForTwoSeconds) {
    // TCP and UDP have separate port spaces, so a bound UDP socket gives a port number without
    // making anything listen for TCP on it.
    auto closed = fmtest::boundSocket(SOCK_DGRAM);  // a port with no TCP listener
    const std::uint16_t port = fmtest::localPort(closed.get());
    g_TcpConnectRetryCounter = GetParam().retries;
    row(9, TrafficProtocol::Tcp, port);
    ASSERT_TRUE(runToEnd(9));
    const SenderRuntimeRecord& rec = g_SenderRecords[9];
    // 100 ms between the attempts, then the failed state shown for two seconds before the idle one.
    std::vector<std::pair<std::uint32_t, std::int32_t>> expected(static_cast<std::size_t>(GetParam().retries),
                                                                  {100u, 2});
    expected.emplace_back(2000u, 3);
    EXPECT_EQ(g_pauses, expected);
    // The run ends idle, but errorFlag and statusText survive it; they are what still tells of the
    // failure once the status is back to 0.
    EXPECT_EQ(rec.status.load(), 0);
    EXPECT_EQ(rec.errorFlag.load(), 1);
    EXPECT_EQ(rec.statusText.str(), "Connection failed: no response from the Remote. Please check your parameters.");
    // Messages number connections from 1, so row 9 appears as 10. One trace line belongs to each
    // retry, while the final failure shows as the single exported line checked below.
    EXPECT_EQ(countOf(traceText(), "connect TCP failed cnx 10"), GetParam().retries);
    const auto errors = m_host.callsOf("exportErrorLine");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text,
              "Fmill:No connection could be made because the target machine actively refused it (Cnx #10)");
    EXPECT_FALSE(m_host.callsOf("resetSenderStartButton").empty());
}

// The lambda turns the case name into the test's suffix, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ConnectRefused,
                         ::testing::Values(RetryCase{"no_retry", 0}, RetryCase{"three_retries", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// One generator type that has to notice a stop while it waits between packets.
struct StopCase {
    const char* name;
    GeneratorType type;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class StopDuringWait : public SenderFixture, public ::testing::WithParamInterface<StopCase> {};

// Both types get through one packet and then face a 60 s delay. The thread must be gone within 10
// s of the stop, so passing means the wait was cut short, not sat out.
TEST_P(StopDuringWait, EndsTheThreadPromptly) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(10, TrafficProtocol::Udp, sink.port());
    c.generator.type = static_cast<std::int32_t>(GetParam().type);
    c.generator.volumeLaw = 1;
    // Zero sets no packet limit, so the generator case does not finish by itself before it is
    // stopped.
    c.generator.packetsNumber = 0;
    c.generator.delay.fixed = 60'000;
    // A million bytes at 100 per packet leaves the law case far from done after its first
    // datagram. The generator case does not use the law.
    lawOfExactly(1'000'000);
    ASSERT_TRUE(StartSendThread(10));
    // Stopping before the first byte would test the start of the run; this makes sure the thread
    // has got as far as its first send.
    ASSERT_TRUE(sink.waitForBytes(1, 5000));
    g_SenderRecords[10].running = 0;  // what the page's Stop does
    EXPECT_TRUE(waitUntil([] { return !IsSendThreadAlive(10); }, 10'000));
    // A second datagram would mean that the cleared flag ended the wait but not the sending.
    EXPECT_EQ(sink.datagrams().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, StopDuringWait,
                         ::testing::Values(StopCase{"law", GeneratorType::MathematicalLaw},
                                           StopCase{"generator", GeneratorType::PacketsGenerator}),
                         [](const auto& info) { return std::string(info.param.name); });

// Host calls carry the generation of the run that made them, which lets a receiver tell a late
// call of an old run from one of the new run.
TEST_F(SendThreadRun, EachRunCarriesItsOwnGeneration) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(11, TrafficProtocol::Udp, sink.port());
    c.generator.packetsNumber = 3;
    ASSERT_TRUE(runToEnd(11));
    const std::uint32_t first = SenderRunGeneration(11);
    // Marks the border between the runs. It is exact because runToEnd joins the send threads
    // before it returns, so a call of the first run cannot land behind it.
    const std::size_t firstCalls = m_host.calls().size();
    ASSERT_TRUE(runToEnd(11));
    const std::uint32_t second = SenderRunGeneration(11);
    EXPECT_NE(first, second);
    const auto calls = m_host.calls();
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Calls for other rows carry other generations and say nothing here.
        if (calls[i].n != 11) continue;
        EXPECT_EQ(calls[i].generation, i < firstCalls ? first : second) << calls[i].op;
    }
    EXPECT_EQ(sink.datagrams().size(), 6u);
}

// A second start must neither disturb the live run nor do its work on the caller's thread. The 60
// s delay keeps the first run alive for the whole test.
TEST_F(SendThreadRun, StartOfARunningRowIsRefusedWithoutRunningAnything) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(14, TrafficProtocol::Udp, sink.port());
    c.generator.packetsNumber = 0;
    c.generator.delay.fixed = 60'000;
    ASSERT_EQ(StartSender(14), ThreadStart::Started);
    ASSERT_TRUE(sink.waitForBytes(1, 5000));
    // Taken while the first run is alive; an unchanged value later proves that the refused starts
    // did not begin a new run.
    const std::uint32_t generation = SenderRunGeneration(14);
    // The 30 s limit below lies under the 60 s delay, so a start that ran the send loop on this
    // thread would exceed it, while a slow machine would not.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(StartSender(14), ThreadStart::AlreadyRunning);
    EXPECT_FALSE(StartSendThread(14));
    // Nothing ran on this thread: the call came back at once, the row keeps its run.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(SenderRunGeneration(14), generation);
    EXPECT_EQ(g_SenderRecords[14].running.load(), 1);
    EXPECT_TRUE(IsSendThreadAlive(14));
    // Two lines, one for each refused call above: StartSender and StartSendThread.
    EXPECT_EQ(countOf(traceText(), "Fmill:Context 14 is already used"), 2);
    // Rows run from 0 to 15, so 16 is the first index past the end.
    EXPECT_EQ(StartSender(16), ThreadStart::BadRow);
    g_SenderRecords[14].running = 0;
    EXPECT_TRUE(waitUntil([] { return !IsSendThreadAlive(14); }, 10'000));
}

// The settings chosen here need correcting by the run, and the correction must stay in the run's
// own copy. A byte comparison of the whole row catches any value written back.
TEST_F(SendThreadRun, RunKeepsItsOwnSettingsAndWritesNothingBack) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(15, TrafficProtocol::Udp, sink.port());
    c.generator.packetsNumber = 6;
    c.generator.size = ValueGenerator{3, 0, 0, 0, 0, 0, 100, 300, 0};  // a ramp with step 0 (read as 1)
    c.generator.limitKbpsOn = 1;
    c.generator.limitKbps = 3;  // below the least rate: the run takes 8
    c.generator.adjustDelay = 1;
    // A copy, not a reference: c names the live row that the comparison looks at afterwards.
    const ConnectionConfig before = c;
    ASSERT_TRUE(runToEnd(15));
    EXPECT_EQ(std::memcmp(&before, &g_Context.sender[15], sizeof before), 0);
    const auto grams = sink.datagrams();
    ASSERT_EQ(grams.size(), 6u);
    // The ramp starts at 100 and a step of 0 counts as 1, so the six datagrams measure 100, 101
    // and so on up to 105.
    for (std::size_t i = 0; i < grams.size(); ++i) EXPECT_EQ(grams[i].size(), 100u + i);
    const auto multicast = m_host.callsOf("setSenderMulticastDestination");
    ASSERT_EQ(multicast.size(), 1u);
    EXPECT_EQ(multicast[0].target, 0);
}

// Here StartSendThread accepts the row and the thread itself gives up on finding the slot taken,
// which is why runToEnd still returns true. No peer is needed.
TEST_F(SendThreadRun, SlotInUseRefusesTheStartAndLeavesTheRecord) {
    g_SenderContext[12].inUse = 1;
    // An arbitrary mark: a run that touched the record would replace the 4.
    g_SenderRecords[12].status = 4;
    row(12, TrafficProtocol::Udp, 9);
    ASSERT_TRUE(runToEnd(12));
    EXPECT_EQ(g_SenderRecords[12].status.load(), 4);
    EXPECT_EQ(g_SenderRecords[12].running.load(), 0);
    EXPECT_EQ(countOf(traceText(), "Fmill:Context 12 is already used"), 1);
    // The refused run does not own the slot, so the test that set the flag has to clear it, or
    // later runs on row 12 would be refused too.
    g_SenderContext[12].inUse = 0;
}

// A volume of 0 gives nothing to send. If the run simply drew again each time it would never end,
// and runToEnd would report that after 30 s. Row 13 appears as cnx 14 in the trace.
TEST_F(SendThreadRun, LawThatOnlyDrawsZeroCannotHoldTheThread) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(13, TrafficProtocol::Udp, sink.port());
    c.generator.type = static_cast<std::int32_t>(GeneratorType::MathematicalLaw);
    c.generator.volumeLaw = 1;
    g_Context.volumeLaws.law[1].kind = 7;  // from a damaged context file
    ASSERT_TRUE(runToEnd(13));
    EXPECT_EQ(g_SenderRecords[13].bytesSent.load(), 0u);
    EXPECT_NE(traceText().find("draws only 0 for cnx 14"), std::string::npos);
}

// 70,000 bytes are asked for and 65,536 are sent. The single packet is cut, not split: the
// remaining 4464 bytes do not follow in a second one.
TEST_F(SendThreadRun, OversizedPacketIsClampedToTheSendBuffer) {
    EchoPeer sink(SOCK_STREAM, false);
    ConnectionConfig& c = row(14, TrafficProtocol::Tcp, sink.port());
    c.generator.packetsNumber = 1;
    c.generator.size.fixed = 70'000;
    ASSERT_TRUE(runToEnd(14));
    ASSERT_TRUE(sink.waitForBytes(65'536, 10'000));
    EXPECT_EQ(sink.stream().size(), 65'536u);
}

// The cast yields the smallest 32-bit integer, -2147483648. Used as a length it would turn into a
// huge unsigned value, so the run has to stop before the first send. This message shows the row
// index itself, 1, not the number counted from 1.
TEST_F(SendThreadRun, SizeBelowTheLeastIsRefusedBeforeAnyByte) {
    EchoPeer sink(SOCK_STREAM, false);
    ConnectionConfig& c = row(1, TrafficProtocol::Tcp, sink.port());
    c.generator.packetsNumber = 3;
    c.generator.rttOption = 1;
    c.generator.size.fixed = static_cast<std::int32_t>(0x80000000u);  // from a crafted context file
    ASSERT_TRUE(runToEnd(1));
    EXPECT_EQ(g_SenderRecords[1].bytesSent.load(), 0u);
    EXPECT_NE(traceText().find("Fmill:Packet size -2147483648 invalid for cnx 1"), std::string::npos);
}

// One law whose draw does not fit a 64-bit byte count.
struct HugeLawCase {
    const char* name;
    LawKind kind;
    double p1;
    double p2;
};
void PrintTo(const HugeLawCase& c, std::ostream* os) { *os << c.name; }

class HugeVolume : public SenderFixture, public ::testing::WithParamInterface<HugeLawCase> {};

// Both laws are expected to end at 2^64: the uniform one draws between 1e20 and 2e20, above about
// 1.8e19, and the exponential one has rate 0. The limit is a power of two, so a double holds it
// exactly and equality is a fair check.
TEST_P(HugeVolume, SendsUntilStopped) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(0, TrafficProtocol::Udp, sink.port());
    c.generator.type = static_cast<std::int32_t>(GeneratorType::MathematicalLaw);
    c.generator.volumeLaw = 1;
    // Keeps the run in its first pause, so the test sends very little of that volume before the
    // stop.
    c.generator.delay.fixed = 60'000;
    volumeLaw(GetParam().kind, GetParam().p1, GetParam().p2);
    ASSERT_TRUE(StartSendThread(0));
    EXPECT_TRUE(sink.waitForBytes(1, 10'000));
    EXPECT_EQ(g_SenderRecords[0].volumeToSend.load(), 18446744073709551616.0);
    g_SenderRecords[0].running = 0;
    EXPECT_TRUE(waitUntil([] { return !IsSendThreadAlive(0); }, 10'000));
}

INSTANTIATE_TEST_SUITE_P(Cases, HugeVolume,
                         ::testing::Values(HugeLawCase{"uniform_beyond_2_64", LawKind::Uniform, 1e20, 2e20},
                                           HugeLawCase{"exponential_of_rate_0", LawKind::Exponential, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Socket type and protocol are two views of one choice, for the peer and for the row, and must
// match within a case.
struct FamilyCase {
    const char* name;
    int type;
    TrafficProtocol protocol;
};
void PrintTo(const FamilyCase& c, std::ostream* os) { *os << c.name; }

class OverIPv6 : public SenderFixture, public ::testing::WithParamInterface<FamilyCase> {};

// Ten packets of 100 bytes make 1000 each way. The peer is opened for IPv6, and the row gets both
// the address ::1 and the IPv6-only mode, since row() has set it up for IPv4.
TEST_P(OverIPv6, EchoesComeBack) {
    EchoPeer peer(GetParam().type, true, -1, true);
    ConnectionConfig& c = row(15, GetParam().protocol, peer.port());
    std::strcpy(c.address, "::1");
    c.ipVersionMode = static_cast<std::int32_t>(IpVersionMode::IPv6Only);
    c.generator.packetsNumber = 10;
    c.generator.rttOption = 1;
    c.generator.delay.fixed = 2;
    ASSERT_TRUE(runToEnd(15));
    EXPECT_EQ(g_SenderRecords[15].bytesSent.load(), 1000u);
    EXPECT_EQ(g_SenderRecords[15].bytesReceived.load(), 1000u);
    EXPECT_EQ(g_SenderRecords[15].rttValid.load(), 1);
    EXPECT_TRUE(m_host.callsOf("exportErrorLine").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, OverIPv6,
                         ::testing::Values(FamilyCase{"udp", SOCK_DGRAM, TrafficProtocol::Udp},
                                           FamilyCase{"tcp", SOCK_STREAM, TrafficProtocol::Tcp}),
                         [](const auto& info) { return std::string(info.param.name); });

// One file that fails to open, with the full status text expected for it.
struct FileTextCase {
    const char* name;
    bool destination;  // the received-data file, else the file to send
    const char* text;
};
void PrintTo(const FileTextCase& c, std::ostream* os) { *os << c.name; }

class FileThatCannotOpen : public SenderFixture, public ::testing::WithParamInterface<FileTextCase> {};

// Both cases must fail before anything is sent. The expected texts name only part.bin, so the
// directory part of the path has to be dropped from the message.
TEST_P(FileThatCannotOpen, FailsTheStartWithItsText) {
    EchoPeer sink(SOCK_DGRAM, false);
    ConnectionConfig& c = row(5, TrafficProtocol::Udp, sink.port());
    // The directory "missing" is not created, so the file can be neither opened nor created in it.
    const std::string path = m_env.file("missing/part.bin");
    if (GetParam().destination) {
        std::strcpy(c.fileName, path.c_str());
    } else {
        c.generator.type = static_cast<std::int32_t>(GeneratorType::FileToSend);
        std::strcpy(c.generator.fileToSend, path.c_str());
    }
    ASSERT_TRUE(runToEnd(5));
    const SenderRuntimeRecord& rec = g_SenderRecords[5];
    EXPECT_EQ(rec.statusText.str(), GetParam().text);
    EXPECT_EQ(rec.errorFlag.load(), 1);
    EXPECT_TRUE(sink.datagrams().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileThatCannotOpen,
    ::testing::Values(
        FileTextCase{"received_data_106", true,
                     "Connection aborted: Flowmill V2 can't create the Received Data file \"part.bin\"."},
        FileTextCase{"file_to_send_107", false,
                     "Connection aborted: Flowmill V2 can't open the file to send \"part.bin\"."}),
    [](const auto& info) { return std::string(info.param.name); });

// Losing the received data file must not cost the run anything else: five datagrams go out and 5 *
// 100 = 500 echoed bytes are still counted.
TEST_F(SendThreadRun, FailedWriteOfTheReceivedDataFileClosesItAndTheRunGoesOn) {
    EchoPeer peer(SOCK_DGRAM, true);
    ConnectionConfig& c = row(6, TrafficProtocol::Udp, peer.port());
    c.generator.packetsNumber = 5;
    c.generator.delay.fixed = 5;
    // A regular file that cannot grow (a sealed memory file): every write fails, as on a full
    // disk; only a regular file is taken as the received data file.
    const platform::UniqueFd sealed(::memfd_create("received", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_TRUE(sealed);
    // The file is empty, so a write of even one byte would have to grow it. The seal refuses that
    // with EPERM, which is the cause 1 in the trace line below.
    ASSERT_EQ(::fcntl(sealed.get(), F_ADD_SEALS, F_SEAL_GROW), 0);
    // Opening this path reaches the same memory file by name. The descriptor has to stay open
    // until the run is over, since the path stands for it.
    std::snprintf(c.fileName, sizeof c.fileName, "/proc/self/fd/%d", sealed.get());
    ASSERT_TRUE(runToEnd(6));
    EXPECT_EQ(peer.datagrams().size(), 5u);
    EXPECT_EQ(g_SenderRecords[6].packetsSent.load(), 5u);
    EXPECT_EQ(g_SenderRecords[6].bytesReceived.load(), 500u);  // the echoes still count
    // One line for five echoes: after the first failed write the file is closed and no further
    // write is tried.
    EXPECT_EQ(countOf(traceText(), "Fmill:Write in Dest file failed cause 1"), 1);
    EXPECT_EQ(g_SenderContext[6].destinationFile.get(), -1);
}

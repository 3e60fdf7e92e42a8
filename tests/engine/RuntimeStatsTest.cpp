/*
 * Checks the per-connection statistics from both ends: writer calls such as AddSentVolume add to a
 * row's record and its per-second history, and the tests read back the totals, means, window
 * rates, ring samples and snapshots that come of them. Time is passed in as a StatsClock, so the
 * fixture's tests never wait for a second to end. Records, history and rings are globals shared by
 * these tests, which is why the fixture clears the records and moves the clock on.
 */
#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace {

std::uint32_t msAt(std::uint32_t second, std::uint32_t ms = 0) { return second * 1000u + ms; }

// Each test takes its own seconds so the static series of earlier tests are out of its window.
class RuntimeStats : public ::testing::Test {
protected:
    void SetUp() override {
        // The step of 1000 s is far over the 60 s a window can span. The start leaves room too: in
        // 32-bit milliseconds the last second is 4,294,967.
        static std::uint32_t next = 2'000'000;
        m_second = next;
        next += 1000;
        for (auto& r : g_SenderRecords) r.clear();
        for (auto& r : g_ReceiverRecords) r.clear();
    }
    // The 5 is the averaging window in seconds, the divisor in the rates expected below.
    StatsClock at(std::uint32_t offset, std::uint32_t ms = 0) const { return {msAt(m_second + offset, ms), 5}; }
    std::uint32_t m_second = 0;
};

TEST_F(RuntimeStats, SenderWritersCountAndRefreshMeans) {
    SenderRuntimeRecord& r = g_SenderRecords[3];
    r.status = 1;
    AddSentVolume(3, 1000, at(0));
    AddSentVolume(3, 500, at(0, 900));
    EXPECT_EQ(r.bytesSent.load(), 1500u);
    EXPECT_EQ(r.packetsSent.load(), 2u);

    AddJitterSample(Side::Sender, 3, 4, at(1));
    AddJitterSample(Side::Sender, 3, 8, at(1));
    AddRttValue(3, 30, at(1));
    AddSequenceError(Side::Sender, 3, at(1));
    // Comes a second after the samples because a window holds only whole seconds before the
    // reading one. Seen from second 2 the means are (4 + 8) / 2 = 6 and 30.
    AddReceivedVolume(3, 1400, at(2));
    EXPECT_EQ(r.bytesReceived.load(), 1400u);
    EXPECT_EQ(r.packetsReceived.load(), 1u);
    EXPECT_DOUBLE_EQ(r.jitterMean.load(), 6.0);
    EXPECT_DOUBLE_EQ(r.rttMean.load(), 30.0);
    EXPECT_DOUBLE_EQ(r.sequenceErrors.load(), 1.0);

    double bitRate = 0.0;
    double packetRate = 0.0;
    GetThroughput(g_History[3].sentSeries, &bitRate, &packetRate, -1, at(1));
    EXPECT_DOUBLE_EQ(bitRate, 1500.0 * 8 / 5);
}

TEST_F(RuntimeStats, JitterMeanMovesOnlyInStatusOne) {
    SenderRuntimeRecord& r = g_SenderRecords[4];
    r.status = 4;
    // Preset so that a refresh shows: if the status did not hold the mean back, the 9 from second
    // 0 would stand here after the write at second 1.
    r.jitterMean = -1.0;
    AddJitterSample(Side::Sender, 4, 9, at(0));
    AddReceivedVolume(4, 100, at(1));
    EXPECT_DOUBLE_EQ(r.jitterMean.load(), -1.0);
    EXPECT_DOUBLE_EQ(r.rttMean.load(), -1.0);  // no RTT sample in the window
}

TEST_F(RuntimeStats, ReceiverWritersUseTheirOwnHistoryEntries) {
    AddReceiverReceivedVolume(2, 700, at(0));
    AddReceiverSentVolume(2, 300, at(0));
    AddSequenceError(Side::Receiver, 2, at(0));
    AddReceiverReceivedVolume(2, 100, at(1));
    const ReceiverRuntimeRecord& r = g_ReceiverRecords[2];
    EXPECT_EQ(r.bytesReceived.load(), 800u);
    EXPECT_EQ(r.packetsReceived.load(), 2u);
    EXPECT_EQ(r.bytesSent.load(), 300u);
    EXPECT_DOUBLE_EQ(r.sequenceErrors.load(), 1.0);
    double bitRate = 0.0;
    GetThroughput(g_History[kReceiverHistoryBase + 2].receivedSeries, &bitRate, nullptr, -1, at(2));
    EXPECT_DOUBLE_EQ(bitRate, 800.0 * 8 / 5);
}

TEST_F(RuntimeStats, TotalsSumTheConnectionsOfOneKind) {
    AddSentVolume(0, 1000, at(0));
    AddSentVolume(15, 3000, at(0));
    AddReceiverSentVolume(0, 50, at(0));
    // Rows 0 and 15 are the ends of the sender range. An idle row reads -1, which must not enter
    // the sum: the 14 idle senders would turn 6400 into 6386. A kind with no traffic at all gives
    // -1, not 0.
    EXPECT_DOUBLE_EQ(GetTotalThroughput(TotalKind::SenderSent, at(1)), 4000.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(GetTotalThroughput(TotalKind::ReceiverSent, at(1)), 50.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(GetTotalThroughput(TotalKind::ReceiverReceived, at(1)), -1.0);
}

TEST_F(RuntimeStats, OneSampleASecondFillsTheRings) {
    AddSentVolume(1, 1000, at(0));
    AddSentVolume(1, 1000, at(0));
    AddReceiverReceivedVolume(1, 500, at(0));
    // Starts at the last slot so that one sample shows both the write there and the wrap of the
    // index to 0.
    g_RingIndex = kRingSamples - 1;
    SampleThroughputRings(at(1));
    const int slot = kRingSamples - 1;
    EXPECT_EQ(g_RingIndex, 0);
    EXPECT_DOUBLE_EQ(g_History[1].txRing[slot], 2000.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(g_History[1].rxRing[slot], -1.0);
    EXPECT_DOUBLE_EQ(g_SenderRecords[1].txPacketRate.load(), 0.0);  // 2 packets / 5 s, integer quotient
    EXPECT_DOUBLE_EQ(g_SenderRecords[1].rxPacketRate.load(), -1.0);
    EXPECT_DOUBLE_EQ(g_History[kReceiverHistoryBase + 1].rxRing[slot], 500.0 * 8 / 5);
    EXPECT_DOUBLE_EQ(g_SentTotalRing[slot], 2000.0 * 8 / 5);
    // Row 1 has -1 as sender and 800 as receiver; the total is 800, so the side without traffic is
    // not added as a number.
    EXPECT_DOUBLE_EQ(g_ReceivedTotalRing[slot], 500.0 * 8 / 5);
}

TEST_F(RuntimeStats, ReadersRunBesideWritersWithoutLocks) {
    constexpr int kWrites = 20'000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kWrites; ++i) {
            // The offsets run from 0 to 9 s while the reader stays at second 5, so the series is
            // read both before and after the writer passes it.
            AddSentVolume(7, 100, at(static_cast<std::uint32_t>(i / 2000)));
            if (i % 100 == 0) g_SenderRecords[7].statusText.set(i % 200 == 0 ? "Sending" : "Waiting");
        }
        done = true;
    });
    std::uint64_t lastSeen = 0;
    double bitRate = 0.0;
    while (!done) {
        GetThroughput(g_History[7].sentSeries, &bitRate, nullptr, -1, at(5));
        TakeRuntimeSnapshots();
        const std::uint64_t seen = g_SenderRecordsShown[7].bytesSent;
        EXPECT_GE(seen, lastSeen);  // whole 64-bit values, never torn or going back
        EXPECT_EQ(seen % 100, 0u);
        lastSeen = seen;
    }
    // The exact totals hold only once the writer has ended, and a std::thread destroyed without a
    // join would end the program.
    writer.join();
    EXPECT_EQ(g_SenderRecords[7].bytesSent.load(), 100u * kWrites);
    EXPECT_EQ(g_SenderRecords[7].packetsSent.load(), static_cast<std::uint64_t>(kWrites));
}

TEST_F(RuntimeStats, WritersIgnoreRowsOutOfRange) {
    AddSentVolume(16, 1000, at(0));
    AddReceivedVolume(-1, 1000, at(0));
    AddJitterSample(Side::Receiver, 99, 5, at(0));
    for (const auto& r : g_SenderRecords) EXPECT_EQ(r.bytesSent.load(), 0u);
}

TEST_F(RuntimeStats, SnapshotsCopyEveryFieldAndClearZeroes) {
    SenderRuntimeRecord& r = g_SenderRecords[5];
    r.status = 3;
    r.statusText.set("Connection failed: no response from the Remote. Please check your parameters.");
    r.bytesSent = 1ull << 40;
    r.regulator.Init(800, 2, 1, 0, false, 0);
    g_ReceiverRecords[6].notEchoed = 12;
    TakeRuntimeSnapshots();
    EXPECT_EQ(g_SenderRecordsShown[5].status.load(), 3);
    EXPECT_EQ(g_SenderRecordsShown[5].bytesSent.load(), 1ull << 40);
    // Compared with the source record rather than the literal, since set cuts a text that is
    // longer than its field.
    EXPECT_EQ(g_SenderRecordsShown[5].statusText.str(), r.statusText.str());
    EXPECT_TRUE(g_SenderRecordsShown[5].regulator.IsActive(1));
    EXPECT_EQ(g_ReceiverRecordsShown[6].notEchoed.load(), 12);
    r.clear();
    EXPECT_EQ(r.status.load(), 0);
    EXPECT_EQ(r.statusText.str(), "");
    EXPECT_FALSE(r.regulator.IsActive(1));
}

TEST(AtomicTextField, CutsLongTextsAndKeepsTerminator) {
    AtomicText<8> t;
    t.set("0123456789");
    EXPECT_EQ(t.str(), "0123456");
    char out[4];
    // The size counts the terminator: a field of 8 holds 7 characters, a buffer of 4 holds 3.
    t.copyTo(out, sizeof out);
    EXPECT_STREQ(out, "012");
    t.set(nullptr);
    EXPECT_EQ(t.str(), "");
}

TEST(RunGenerations, EachStartGivesANewNumber) {
    const std::uint32_t a = BeginSenderRun(1);
    const std::uint32_t b = BeginSenderRun(1);
    EXPECT_NE(a, b);
    EXPECT_EQ(SenderRunGeneration(1), b);
    const std::uint32_t c = BeginReceiverRun(1);
    EXPECT_EQ(ReceiverRunGeneration(1), c);
    EXPECT_EQ(BeginSenderRun(16), 0u);
}

}  // namespace

namespace {

TEST(AveragingWindow, ContextValueIsClampedToOneMinute) {
    // The context is global, so the value is put back at the end for the tests that follow.
    const std::int32_t saved = g_Context.averagingWindowSeconds;
    for (auto [stored, used] : {std::pair{5, 5}, {500, 60}, {0, 1}, {-3, 1}, {60, 60}}) {
        g_Context.averagingWindowSeconds = stored;
        EXPECT_EQ(AveragingWindowSeconds(), used) << stored;
        EXPECT_EQ(StatsNow().windowSeconds, used);
    }
    g_Context.averagingWindowSeconds = saved;
}

}  // namespace

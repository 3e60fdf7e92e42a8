// The one-second timer step: refresh periods with early ticks, the first tick, ring sampling and
// its wrap, and the echo-timing means.
#include "mainwindow/MainTimerWork.h"

#include "core/ContextBlock.h"
#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

struct Counts {
    int refreshes = 0;
    int snapshots = 0;
    int samples = 0;
    int repaints = 0;
};

struct Harness {
    Counts counts;
    std::int32_t refreshSeconds = 2;
    std::int32_t graphSeconds = 2;
    std::uint32_t statsStamp = 0;
    std::uint32_t graphStamp = 0;
    std::array<ReceiverRuntimeRecord, 16> receivers{};
    std::vector<std::string> order;
    MainTimerWork work;

    Harness()
        : work(
              MainTimerWork::Hooks{
                  [this] { return refreshSeconds; },
                  [this] { return graphSeconds; },
                  [this] {
                      ++counts.refreshes;
                      order.push_back("refresh");
                  },
                  [this] {
                      ++counts.snapshots;
                      order.push_back("snapshot");
                  },
                  [this] { ++counts.samples; },
                  [this] { ++counts.repaints; },
              },
              receivers, &statsStamp, &graphStamp) {}
};

struct PeriodCase {
    const char* name;
    std::uint32_t base;      // tick count of the first tick
    std::uint32_t spacing;   // ms between ticks
    std::int32_t period;     // refresh and graph period in s
    std::vector<int> wantRefreshAt;  // tick indexes that refresh
    std::vector<int> wantRepaintAt;  // tick indexes that repaint the graph
};

class MainTimerPeriods : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(MainTimerPeriods, RefreshAndRepaintTicks) {
    const PeriodCase& c = GetParam();
    Harness h;
    h.refreshSeconds = c.period;
    h.graphSeconds = c.period;
    std::vector<int> refreshed, repainted;
    for (int i = 0; i < 7; ++i) {
        const Counts before = h.counts;
        h.work.tick(c.base + c.spacing * static_cast<std::uint32_t>(i));
        if (h.counts.refreshes != before.refreshes) refreshed.push_back(i);
        if (h.counts.repaints != before.repaints) repainted.push_back(i);
        EXPECT_EQ(h.counts.refreshes, h.counts.snapshots) << "tick " << i;
        // One sample per tick from the second tick on.
        EXPECT_EQ(h.counts.samples, i) << "tick " << i;
    }
    EXPECT_EQ(refreshed, c.wantRefreshAt);
    EXPECT_EQ(repainted, c.wantRepaintAt);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainTimerPeriods,
    ::testing::Values(
        // 15 ms early each time: still a whole second for the statistics, not for the graph.
        PeriodCase{"early_ticks_period1", 0, 985, 1, {1, 2, 3, 4, 5, 6}, {2, 4, 6}},
        PeriodCase{"early_ticks_period1_at_wrap", 0xFFFFF000u, 985, 1, {1, 2, 3, 4, 5, 6}, {2, 4, 6}},
        PeriodCase{"whole_seconds_period2", 5000, 1000, 2, {2, 4, 6}, {2, 4, 6}},
        PeriodCase{"first_tick_at_zero_period1", 0, 1000, 1, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        PeriodCase{"early_ticks_period2", 0, 985, 2, {3, 6}, {3, 6}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MainTimerWork, RefreshRunsBeforeTheSnapshots) {
    Harness h;
    h.refreshSeconds = 1;
    h.work.tick(100);
    h.work.tick(1100);
    EXPECT_EQ(h.order, (std::vector<std::string>{"refresh", "snapshot"}));
}

TEST(MainTimerWork, EchoMeansOnlyWhileStarted) {
    Harness h;
    ReceiverRuntimeRecord& on = h.receivers[3];
    ReceiverRuntimeRecord& off = h.receivers[4];
    on.started = 1;
    on.receiveIntervalSum = 70;
    on.receiveIntervalCount = 3;
    on.echoTimeSum = 9;
    on.echoCount = 2;
    off.started = 0;
    off.receiveIntervalSum = 40;
    off.receiveIntervalCount = 4;
    off.receiveIntervalMean = 77;
    h.work.tick(10);
    EXPECT_EQ(on.receiveIntervalMean.load(), 23);
    EXPECT_EQ(on.echoTimeMean.load(), 4);
    EXPECT_EQ(on.receiveIntervalSum.load(), 0u);
    EXPECT_EQ(on.receiveIntervalCount.load(), 0u);
    EXPECT_EQ(on.echoTimeSum.load(), 0u);
    EXPECT_EQ(on.echoCount.load(), 0u);
    // A stopped row keeps its mean and its accumulators.
    EXPECT_EQ(off.receiveIntervalMean.load(), 77);
    EXPECT_EQ(off.receiveIntervalCount.load(), 4u);
    // With nothing counted the mean stays as it was.
    h.work.tick(1010);
    EXPECT_EQ(on.receiveIntervalMean.load(), 23);
    EXPECT_EQ(on.echoTimeMean.load(), 4);
}

// The program's hooks: the rates land in the slot of the ring index, and the index wraps.
class MainTimerRings : public ::testing::Test {
protected:
    void SetUp() override {
        g_RingIndex = 0;
        for (ConnectionHistory& h : g_History) {
            h.sentSeries.reset();
            h.receivedSeries.reset();
        }
    }
    void TearDown() override { SetUp(); }
};

TEST_F(MainTimerRings, RatesGoToTheCurrentSlot) {
    std::uint32_t stats = 0, graph = 0;
    std::array<ReceiverRuntimeRecord, 16> receivers{};
    MainTimerWork work(MainTimerWork::programHooks({}, {}), receivers, &stats, &graph);
    work.tick(1000);  // stamps only
    EXPECT_EQ(g_RingIndex, 0);
    g_RingIndex = 17;
    // 125,000 bytes a second ago on connection 3, inside a five-second window.
    g_Context.averagingWindowSeconds = 5;
    const StatsClock now = StatsNow();
    AddSentVolume(2, 125000, StatsClock{now.nowMs - 1000, now.windowSeconds});
    work.tick(2000);
    EXPECT_EQ(g_RingIndex, 18);
    EXPECT_DOUBLE_EQ(g_History[2].txRing[17], 125000.0 * 8 / 5);
    EXPECT_EQ(g_History[5].txRing[17], -1.0);  // a connection that never ran
    EXPECT_EQ(g_SenderRecords[5].txPacketRate.load(), -1.0);
}

TEST_F(MainTimerRings, IndexWrapsAfter19800Samples) {
    std::uint32_t stats = 0, graph = 0;
    std::array<ReceiverRuntimeRecord, 16> receivers{};
    MainTimerWork work(MainTimerWork::programHooks({}, {}), receivers, &stats, &graph);
    std::uint32_t now = 0;
    work.tick(now);
    for (int i = 0; i < kRingSamples - 1; ++i) work.tick(now += 1000);
    EXPECT_EQ(g_RingIndex, kRingSamples - 1);
    work.tick(now += 1000);
    EXPECT_EQ(g_RingIndex, 0);
    work.tick(now += 1000);
    EXPECT_EQ(g_RingIndex, 1);
}

}  // namespace

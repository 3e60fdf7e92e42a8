/*
 * Runs the scheduler thread of the Automatic mode and checks which rows it starts, what ends it
 * and what it tells the page on the way out. A test prepares rows and a start-time law, starts the
 * thread, then polls the trace for a line showing that the thread has reached the point of
 * interest. Thread and test share g_Context and the sender records, so the setup precedes start().
 * Checks on the closing calls wait for the thread to end and join it first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "SenderFixture.h"
#include "core/Laws.h"
#include "core/SenderPageState.h"
#include "engine/CnxThread.h"

namespace {

// The sender statistics page as the scheduler sees it: a start acknowledges at once (running,
// status Sending), a second call stops the row.
class StartingHost : public RecordingEngineHost {
public:
    // The call is a toggle decided by status alone: 0 starts the row, anything else stops it. The
    // record changes before the call is logged, so whoever sees the logged call finds the new
    // state.
    void startStopSenderConnection(int target, int n, std::uint32_t g) override {
        SenderRuntimeRecord& r = g_SenderRecords[target];
        const bool start = r.status == 0;
        r.running = start ? 1 : 0;
        r.status = static_cast<std::int32_t>(start ? SenderStatus::Sending : SenderStatus::Idle);
        RecordingEngineHost::startStopSenderConnection(target, n, g);
    }
};

class CnxThreadTest : public SenderFixture {
protected:
    void SetUp() override {
        SenderFixture::SetUp();
        for (auto& r : g_SenderRecords) r.clear();
        for (auto& s : g_SenderPageState.m_OnOffSelection) s = 0;
        g_Context.unitaryMode = 0;
        g_Context.automaticStartTimeLaw = 3;
    }
    void TearDown() override {
        // Comes first so that a thread left running by a failed assertion is told to end before
        // the records are cleared.
        stopAll();
        for (auto& r : g_SenderRecords) r.clear();
        SenderFixture::TearDown();
    }
    // Rows that the Automatic mode may start.
    void startable(std::initializer_list<int> rows) {
        for (int n : rows) {
            ConnectionConfig& c = row(n, TrafficProtocol::Udp, 2009);
            std::strcpy(c.address, "192.0.2.1");
        }
    }
    // Writes to the slot that automaticStartTimeLaw selects, so that index must be a valid one
    // here. Equal bounds make the uniform draw a constant: law(50, 50) gives 50 ms each time.
    void law(double low, double high) {
        LawRecord& l = g_Context.startTimeLaws.law[g_Context.automaticStartTimeLaw];
        std::strcpy(l.name, "start");
        l.kind = static_cast<std::int32_t>(LawKind::Uniform);
        l.p1 = low;
        l.p2 = high;
    }
    void start() {
        // Set before the thread exists, because a scheduler that finds it 0 takes that as the
        // order to stop.
        g_Context.automaticRunning = 1;
        ASSERT_TRUE(StartCnxThread());
    }
    // What the page's Stop All does.
    static void stopAll() {
        // The flag is cleared before the event is set; a thread woken the other way round could
        // still read 1 and go back to waiting.
        std::atomic_ref(g_Context.automaticRunning).store(0);
        g_CnxThreadEvent.set();
    }
    static bool ended(int limitMs) { return waitUntil([] { return !IsCnxThreadAlive(); }, limitMs); }

    // Keeps the order of the calls, so the comparisons check sequence as well as membership.
    std::vector<int> targets(const std::string& op) const {
        std::vector<int> out;
        for (const HostCallRecord& c : m_starting.callsOf(op)) out.push_back(c.target);
        return out;
    }

    StartingHost m_starting;
};

TEST_F(CnxThreadTest, ZeroLawFillsEveryRowThatIsOn) {
    startable({1, 4, 7, 9});
    g_SenderPageState.m_OnOffSelection[7] = 1;  // Off
    law(0, 0);
    start();
    // The second such line shows that the scheduler tried again with every eligible row running,
    // and so had its chance to start row 7 wrongly.
    ASSERT_TRUE(waitUntil([this] { return countOf(traceText(), "NextCnx No room available") >= 2; }, 10'000));
    EXPECT_EQ(targets("startStopSenderConnection"), (std::vector<int>{1, 4, 9}));
    for (int n : {1, 4, 9}) EXPECT_EQ(g_SenderRecords[n].running.load(), 1);
    EXPECT_EQ(g_SenderRecords[7].running.load(), 0);
    const std::string trace = traceText();
    // The trace counts slots from one: row 1 is slot 2.
    EXPECT_NE(trace.find("Fmill:NextCnx is in slot 2"), std::string::npos);
    EXPECT_NE(trace.find("Fmill:NextCnx in 0 ms"), std::string::npos);

    stopAll();
    ASSERT_TRUE(ended(5000));
    JoinCnxThread();
    // The three starts, then the end stops them again.
    EXPECT_EQ(targets("startStopSenderConnection"), (std::vector<int>{1, 4, 9, 1, 4, 9}));
}

TEST_F(CnxThreadTest, StopAllDuringALongWaitEndsAtOnceAndRestoresThePage) {
    startable({0, 2});
    law(3'600'000, 3'600'000);  // an hour to the first start
    // Row 5 is not among the startable rows, so its stop shows that the end covers running rows
    // the scheduler did not start itself.
    g_SenderRecords[5].running = 1;  // a row started before the wait
    g_SenderRecords[5].status = static_cast<std::int32_t>(SenderStatus::Sending);
    start();
    // Once the delay is traced the hour's wait is due, so ending within 2 seconds depends on the
    // event and not on the delay.
    ASSERT_TRUE(waitUntil([this] { return countOf(traceText(), "NextCnx in 3600000 ms") == 1; }, 10'000));
    stopAll();
    ASSERT_TRUE(ended(2000));
    JoinCnxThread();

    EXPECT_EQ(g_Context.automaticRunning, 0);
    EXPECT_EQ(targets("startStopSenderConnection"), (std::vector<int>{5}));
    EXPECT_EQ(g_SenderRecords[5].status.load(), 0);
    const auto rows = m_starting.callsOf("enableConnectionRow");
    // Two passes over 16 rows: all are disabled first, then all enabled again in row order.
    ASSERT_EQ(rows.size(), 32u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rows[static_cast<std::size_t>(i)].text, "FALSE");
        EXPECT_EQ(rows[static_cast<std::size_t>(16 + i)].text, "TRUE");
        EXPECT_EQ(rows[static_cast<std::size_t>(16 + i)].target, i);
    }
    EXPECT_EQ(targets("enableAutomaticControls"), (std::vector<int>{1}));
    EXPECT_EQ(targets("enableIdleRows"), (std::vector<int>{0}));
    EXPECT_EQ(targets("enableSenderSummary"), (std::vector<int>{0}));
}

TEST_F(CnxThreadTest, LawOutsideTheListWaitsInsteadOfSpinning) {
    startable({0});
    g_Context.automaticStartTimeLaw = 20;
    start();
    ASSERT_TRUE(waitUntil([this] { return countOf(traceText(), "is not in the list") >= 1; }, 10'000));
    // Polling returns soon after the first line, which leaves room for one more; a loop without a
    // pause would have written many.
    EXPECT_LE(countOf(traceText(), "is not in the list"), 2);  // one per second at most
    EXPECT_TRUE(m_starting.callsOf("startStopSenderConnection").empty());
    stopAll();
    ASSERT_TRUE(ended(2000));
}

TEST_F(CnxThreadTest, UnitaryModeEndsTheThreadAtItsNextWakeUp) {
    startable({3});
    law(50, 50);
    start();
    // The event is not set here, so the thread notices the mode only when its 50 ms wait runs out.
    // It must check the mode before starting row 3.
    std::atomic_ref(g_Context.unitaryMode).store(1);
    ASSERT_TRUE(ended(5000));
    JoinCnxThread();
    EXPECT_TRUE(m_starting.callsOf("startStopSenderConnection").empty());
    // No Stop All ran before this point, so the thread itself cleared the flag.
    EXPECT_EQ(g_Context.automaticRunning, 0);
}

}  // namespace

// The receiver rows' acknowledgement and stop, decided on the record's flags.
#include "engine/receiver/ReceiverStart.h"

#include <gtest/gtest.h>

#include "core/Context.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"

namespace {

// The tests run on global state without starting any thread: they set the flags a receive thread
// would set. SetUp therefore rebuilds the context and clears each record.
class ReceiverStart : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        for (ReceiverRuntimeRecord& r : g_ReceiverRecords) r.clear();
    }
    // beginReceiverRows sets this flag to 1, and it would otherwise stay set for later tests if a
    // test stopped early.
    void TearDown() override { g_bReceiverRunning = 0; }
};

TEST_F(ReceiverStart, AnAcknowledgementAlreadyGivenIsSeenAtOnce) {
    g_Context.receiver[2].protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    g_ReceiverRecords[2].started = 1;
    int idles = 0;
    EXPECT_TRUE(waitReceiverAcknowledge(2, [&] { ++idles; }));
    // The flag is checked before the idle callback first runs, so no idle round is spent.
    EXPECT_EQ(idles, 0);
    EXPECT_TRUE(finishReceiverRow(2, true));
    EXPECT_EQ(g_ReceiverRecords[2].started, 0);  // a listener's acknowledgement is consumed
}

TEST_F(ReceiverStart, AUdpThreadKeepsItsRunFlag) {
    g_Context.receiver[4].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    g_ReceiverRecords[4].started = 1;
    EXPECT_TRUE(finishReceiverRow(4, waitReceiverAcknowledge(4, {})));
    // Unlike the TCP row above, finishing a UDP row leaves started at 1.
    EXPECT_EQ(g_ReceiverRecords[4].started, 1);
}

TEST_F(ReceiverStart, AThreadThatAlreadyFailedEndsTheWait) {
    g_Context.receiver[5].protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    // started stays 0 here, so the non-zero status alone has to end the wait.
    g_ReceiverRecords[5].status = 16;
    g_ReceiverRecords[5].startOk = 1;
    EXPECT_TRUE(waitReceiverAcknowledge(5, {}));
    EXPECT_TRUE(finishReceiverRow(5, true));
    // The wait counts as answered, so finishing must not clear startOk as it does for a missing
    // acknowledgement.
    EXPECT_EQ(g_ReceiverRecords[5].startOk, 1);
}

TEST_F(ReceiverStart, NoAcknowledgementMarksTheRow) {
    g_ReceiverRecords[6].startOk = 1;
    EXPECT_FALSE(finishReceiverRow(6, false));
    EXPECT_EQ(g_ReceiverRecords[6].startOk, 0);
    // Rows 16 and -1 are out of range and give false, even when the acknowledgement passed in is
    // true.
    EXPECT_FALSE(waitReceiverAcknowledge(16, {}));
    EXPECT_FALSE(finishReceiverRow(-1, true));
}

TEST_F(ReceiverStart, BeginClearsSharingAndStopClearsEveryRow) {
    // Each field gets the opposite of its expected final value, so a row that is skipped shows up.
    for (ReceiverRuntimeRecord& r : g_ReceiverRecords) {
        r.portShared = 1;
        r.started = 1;
        r.status = 2;
        r.startOk = 0;
    }
    beginReceiverRows();
    EXPECT_EQ(g_bReceiverRunning.load(), 1);
    for (const ReceiverRuntimeRecord& r : g_ReceiverRecords) EXPECT_EQ(r.portShared, 0);
    stopReceiverRows();
    EXPECT_EQ(g_bReceiverRunning.load(), 0);
    for (const ReceiverRuntimeRecord& r : g_ReceiverRecords) {
        EXPECT_EQ(r.started, 0);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.startOk, 1);
    }
}

}  // namespace

#include "pages/QtEngineHost.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "core/Context.h"
#include "engine/receiver/ReceiverContext.h"

#include "engine/stats/RuntimeRecords.h"

TEST(QtEngineHost, SchedulerJobsAreAlwaysCurrentAndRowJobsFollowTheGeneration) {
    EXPECT_TRUE(QtEngineHost::isCurrent(Side::Sender, -1, 12345));
    const std::uint32_t g = BeginSenderRun(3);
    EXPECT_TRUE(QtEngineHost::isCurrent(Side::Sender, 3, g));
    BeginSenderRun(3);
    EXPECT_FALSE(QtEngineHost::isCurrent(Side::Sender, 3, g));
}

// A value the run raised reaches the record on the GUI thread, unless the row ran again since.
TEST(QtEngineHost, RaisedGeneratorValuesReachTheRecord) {
    g_Context = MakeDefaultContext();
    g_Context.sender[4].generator.limitKbps = 5;
    g_Context.receiver[6].generator.size.rampStep = 0;
    QtEngineHost host;
    host.storeGeneratorValue(Side::Sender, 4, GeneratorValue::LimitKbps, 8, SenderRunGeneration(4));
    host.storeGeneratorValue(Side::Receiver, 6, GeneratorValue::SizeRampStep, 1, ReceiverRunGeneration(6));
    const std::uint32_t stale = SenderRunGeneration(5);
    BeginSenderRun(5);
    g_Context.sender[5].generator.limitPps = -1;
    host.storeGeneratorValue(Side::Sender, 5, GeneratorValue::LimitPps, 1, stale);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(g_Context.sender[4].generator.limitKbps, 8);
    EXPECT_EQ(g_Context.receiver[6].generator.size.rampStep, 1);
    EXPECT_EQ(g_Context.sender[5].generator.limitPps, -1);
}

// The receiver's TCP listener and call threads copy a row under g_RxSlotLock: a raised value
// waits for a copy in progress instead of landing in its middle.
TEST(QtEngineHost, RaisedReceiverValueWaitsForTheRowLock) {
    g_Context = MakeDefaultContext();
    g_Context.receiver[2].generator.limitKbps = 5;
    QtEngineHost host;
    std::promise<void> locked;
    std::int32_t seenByCopy = -1;
    std::thread copier([&] {
        std::lock_guard lock(g_RxSlotLock);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the GUI thread runs its job meanwhile
        seenByCopy = g_Context.receiver[2].generator.limitKbps;
    });
    locked.get_future().wait();
    host.storeGeneratorValue(Side::Receiver, 2, GeneratorValue::LimitKbps, 9, ReceiverRunGeneration(2));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    copier.join();
    EXPECT_EQ(seenByCopy, 5);
    EXPECT_EQ(g_Context.receiver[2].generator.limitKbps, 9);
}

#include "pages/QtEngineHost.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "core/Context.h"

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

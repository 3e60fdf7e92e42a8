#include "platform/SignalBridge.h"

#include "EventLoopWait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <signal.h>
#include <unistd.h>

using platform::SignalBridge;

TEST(SignalBridge, Sigusr1BecomesAStopRequestOnTheGuiThread) {
    SignalBridge bridge;
    ASSERT_TRUE(bridge.isActive());
    int stops = 0;
    int endings = 0;
    QObject::connect(&bridge, &SignalBridge::stopRequested, [&] {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        ++stops;
    });
    QObject::connect(&bridge, &SignalBridge::sessionEnding, [&] { ++endings; });
    ASSERT_EQ(::kill(::getpid(), SIGUSR1), 0);
    ASSERT_TRUE(fmtest::spinUntil([&] { return stops > 0; }));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(endings, 0);
}

TEST(SignalBridge, SigtermBecomesTheSessionEnd) {
    SignalBridge bridge;
    ASSERT_TRUE(bridge.isActive());
    int endings = 0;
    QObject::connect(&bridge, &SignalBridge::sessionEnding, [&] { ++endings; });
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    ASSERT_TRUE(fmtest::spinUntil([&] { return endings > 0; }));
}

TEST(SignalBridge, OneBridgeAtATimeAndHandlersGivenBack) {
    struct sigaction before {};
    ::sigaction(SIGUSR1, nullptr, &before);
    {
        SignalBridge first;
        ASSERT_TRUE(first.isActive());
        SignalBridge second;
        EXPECT_FALSE(second.isActive());
    }
    struct sigaction after {};
    ::sigaction(SIGUSR1, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    SignalBridge again;
    EXPECT_TRUE(again.isActive());
}

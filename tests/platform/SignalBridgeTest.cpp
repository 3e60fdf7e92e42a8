/*
 * Checks the way from a Unix signal to a Qt signal: SIGUSR1 arrives as stopRequested and SIGTERM
 * as sessionEnding. The tests signal their own process and then run the event loop until the slot
 * has been called. Signal handling belongs to the whole process, so one bridge at a time is active
 * and its handler is given back at the end. The last test forks a child to check that stop
 * requests are held until they are opened.
 */
#include "platform/SignalBridge.h"

#include "EventLoopWait.h"

#include <gtest/gtest.h>

#include <QThread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::SignalBridge;

TEST(SignalBridge, Sigusr1BecomesAStopRequestOnTheGuiThread) {
    SignalBridge bridge;
    // Without an active bridge the SIGUSR1 sent below would meet its default action and end the
    // test program.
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
        // The first bridge is still alive, so the second must stay inactive instead of taking over
        // its handlers.
        EXPECT_FALSE(second.isActive());
    }
    struct sigaction after {};
    ::sigaction(SIGUSR1, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
    SignalBridge again;
    EXPECT_TRUE(again.isActive());
}

namespace {
// volatile sig_atomic_t is the type a signal handler may write while ordinary code reads it.
volatile sig_atomic_t g_stopsTaken = 0;
void takeStop(int) { g_stopsTaken = g_stopsTaken + 1; }
}  // namespace

// A child held from its first line: a request that comes before the bridge is kept for it and
// comes once opened, and one that comes after the bridge is gone ends nothing.
TEST(StopRequests, HeldFromTheStartAreKeptForTheBridgeAndNeverEndTheProgram) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // System calls only: the child of a process with threads.
        platform::holdStopRequests();
        ::kill(::getpid(), SIGUSR1);
        // The child installs a plain counting handler in the bridge's place, since a Qt object
        // would need more than system calls.
        struct sigaction bridge {};
        bridge.sa_handler = takeStop;
        sigemptyset(&bridge.sa_mask);
        struct sigaction before {};
        ::sigaction(SIGUSR1, &bridge, &before);
        // Each exit code names the step that failed: 2 for a request delivered while held, 3 for
        // one not delivered on opening, 4 for a wrong count at the end.
        if (g_stopsTaken != 0) ::_exit(2);
        {
            const platform::StopRequestsOpen open;
            if (g_stopsTaken != 1) ::_exit(3);
        }
        ::sigaction(SIGUSR1, &before, nullptr);
        {
            // The handler from before is back, so this request must neither end the child nor
            // raise the count above 1.
            const platform::StopRequestsOpen open;
            ::kill(::getpid(), SIGUSR1);
        }
        ::_exit(g_stopsTaken == 1 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code; this reports the signal's number instead.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

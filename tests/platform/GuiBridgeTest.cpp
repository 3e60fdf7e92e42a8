/*
 * Checks how work from other threads reaches the GUI thread: PostToGui queues it and returns,
 * while CallOnGui waits for it to finish, and both report refusal by returning false. The test's
 * own thread is the GUI thread, so queued work runs only when a test turns the event loop.
 * Shut-down is a global state that outlasts a test, which is why the fixture's destructor resets
 * it.
 */
#include "platform/GuiBridge.h"

#include "EventLoopWait.h"

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <thread>

using namespace platform;

namespace {

class GuiBridgeTest : public ::testing::Test {
protected:
    ~GuiBridgeTest() override { ResetGuiShutdownForTests(); }
};

}  // namespace

TEST_F(GuiBridgeTest, PostFromWorkerRunsOnTheGuiThread) {
    QThread* const gui = QThread::currentThread();
    std::atomic<bool> ran{false};
    std::atomic<bool> onGui{false};
    std::atomic<bool> posted{false};
    std::thread worker([&] {
        EXPECT_FALSE(OnGuiThread());
        posted = PostToGui([&] {
            onGui = QThread::currentThread() == gui && OnGuiThread();
            ran = true;
        });
    });
    worker.join();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(ran);  // queued, never run on the caller's thread
    ASSERT_TRUE(fmtest::spinUntil([&] { return ran.load(); }));
    EXPECT_TRUE(onGui);
}

TEST_F(GuiBridgeTest, CallFromWorkerWaitsForTheResult) {
    QThread* const gui = QThread::currentThread();
    int value = 0;
    bool onGui = false;
    std::atomic<bool> finished{false};
    bool called = false;
    std::thread worker([&] {
        called = CallOnGui([&] {
            onGui = QThread::currentThread() == gui;
            value = 42;
        });
        finished = true;
    });
    // The loop must turn before the join: the worker waits for this thread to run its work, so
    // joining first would leave each waiting for the other.
    ASSERT_TRUE(fmtest::spinUntil([&] { return finished.load(); }));
    worker.join();
    EXPECT_TRUE(called);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(value, 42);
}

TEST_F(GuiBridgeTest, CallOnTheGuiThreadRunsInline) {
    ASSERT_TRUE(OnGuiThread());
    int value = 0;
    // Nothing turns the event loop here, so the value can only be set if the work runs directly
    // inside the call.
    EXPECT_TRUE(CallOnGui([&] { value = 7; }));
    EXPECT_EQ(value, 7);
}

TEST_F(GuiBridgeTest, ShutdownRefusesNewWork) {
    BeginGuiShutdown();
    EXPECT_TRUE(GuiShutdownBegun());
    bool ran = false;
    EXPECT_FALSE(PostToGui([&] { ran = true; }));
    EXPECT_FALSE(CallOnGui([&] { ran = true; }));
    bool workerCalled = true;
    std::thread worker([&] { workerCalled = CallOnGui([&] { ran = true; }); });
    // The join returns although no events are handled, so the worker's call is refused at once
    // instead of waiting.
    worker.join();
    EXPECT_FALSE(workerCalled);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(GuiBridgeTest, PostedWorkIsDroppedWhenShutdownBeginsFirst) {
    bool ran = false;
    // True means only that the work was queued. It can still be dropped, as happens here.
    ASSERT_TRUE(PostToGui([&] { ran = true; }));
    BeginGuiShutdown();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(GuiBridgeTest, ShutdownReleasesAWaitingCaller) {
    std::atomic<bool> ran{false};
    std::atomic<bool> calling{false};
    std::atomic<bool> done{false};
    bool called = true;
    // The GUI thread does not turn its loop, so the call can only end by the shut-down.
    std::thread worker([&] {
        // Set just before the call, so shut-down may begin before or during the wait. Both orders
        // must give false and leave the work undone.
        calling = true;
        called = CallOnGui([&] { ran = true; });
        done = true;
    });
    const QDeadlineTimer deadline(5000);
    while (!calling && !deadline.hasExpired()) std::this_thread::yield();
    BeginGuiShutdown();
    while (!done && !deadline.hasExpired()) std::this_thread::yield();
    ASSERT_TRUE(done);
    worker.join();
    EXPECT_FALSE(called);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST_F(GuiBridgeTest, CallTimesOutWhenTheGuiThreadIsBusy) {
    std::atomic<bool> ran{false};
    bool called = true;
    std::thread worker([&] { called = CallOnGui([&] { ran = true; }, std::chrono::milliseconds(30)); });
    // This thread is blocked in the join and cannot run the work, so only the 30 ms limit ends the
    // call.
    worker.join();
    EXPECT_FALSE(called);
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);  // abandoned before it started: never runs late
}

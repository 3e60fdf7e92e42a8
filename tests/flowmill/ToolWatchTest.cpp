// The watch on the registered automation tool: a tool seen alive that then ends is forgotten,
// and scenario mode is left (with everything stopped) when one was on; numbers that never were
// a live process, and a newer registration, are left alone.
#include "flowmill/ToolWatch.h"

#include "core/FlowmillApp.h"

#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ToolWatchTest : public ::testing::Test {
protected:
    void TearDown() override {
        theApp.m_ReruzozizWnd = 0;
        theApp.m_bScenarioRunning = 0;
    }
    std::set<pid_t> m_alive;
    int m_left = 0;
    ToolWatch m_watch{[this](pid_t p) { return m_alive.count(p) != 0; }, [this] { ++m_left; }};
};

TEST_F(ToolWatchTest, ActsOnlyOnARegisteredToolThatWasSeenAliveAndEnded) {
    struct Case {
        const char* name;
        bool seenAlive;       // the tool was alive at one look before it ended
        bool scenario;        // scenario mode was on
        pid_t registeredNext; // a registration that arrives after the end, 0 none
        pid_t registeredAfter;
        int left;
    };
    const Case cases[] = {
        {"ended during a scenario", true, true, 0, 0, 1},
        {"ended outside a scenario", true, false, 0, 0, 0},
        {"never a live process", false, true, 0, 4321, 0},
        {"a new tool registered", true, true, 777, 777, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_left = 0;
        theApp.m_bScenarioRunning = c.scenario ? 1 : 0;
        const pid_t tool = c.seenAlive ? 4242 : 4321;
        theApp.m_ReruzozizWnd = tool;
        m_alive = {tool};
        if (c.seenAlive) m_watch.check();
        m_alive.clear();
        if (c.registeredNext != 0) {
            theApp.m_ReruzozizWnd = c.registeredNext;
            m_alive = {c.registeredNext};
        }
        m_watch.check();
        m_watch.check();
        EXPECT_EQ(theApp.m_ReruzozizWnd.load(), c.registeredAfter);
        EXPECT_EQ(m_left, c.left);
        theApp.m_ReruzozizWnd = 0;
        m_watch.check();
    }
}

TEST(ToolProcessAlive, LiveProcessesOnlyZombiesCountAsEnded) {
    EXPECT_TRUE(ToolProcessAlive(::getpid()));
    EXPECT_FALSE(ToolProcessAlive(0));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Ended, not reaped yet: a zombie.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(ToolProcessAlive(child));
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ToolProcessAlive(child));
}

}  // namespace

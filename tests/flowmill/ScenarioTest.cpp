// Scenario mode in the running program with real traffic on loopback: its end with the stop-all
// flag stops the receiver, the sender and both exports and clears their automatic flags; without
// it the window is only restored. Each case is its own test process under CTest.
#include "FlowmillEnv.h"
#include "flowmill/FlowmillProgram.h"

#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/ReceiverPageState.h"
#include "engine/StartabilityChecks.h"
#include "mainwindow/FlowmillDlg.h"
#include "pages/CReceiver.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The -1 and false defaults match no expected result, so a run that ends before the finish step
// fails the test in both cases. The three fields that start as true would fail only the stop-all
// case.
struct ScenarioEnd {
    bool trafficSeen = false;
    int scenarioTab = -1;
    bool runsAfter = true;
    int senderExportEnabled = -1;
    int receiverExportEnabled = -1;
    bool senderExporting = true;
    bool receiverExporting = true;
    int tabAfter = -1;
};

// True while either side still runs, so its negation means that both have stopped. Starting needs
// the stricter bothRun, which waits for sender and receiver together.
bool trafficRuns() { return IsAnySenderCnxActive() || g_ReceiverPageState.m_bReceiving.load(); }
bool bothRun() { return IsAnySenderCnxActive() && g_ReceiverPageState.m_bReceiving.load(); }

class ScenarioMode : public fmtest::TempEnvTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        fmtest::writeProgramSettings(fmtest::freePort());
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("scenario").c_str(), 1);
    }

    // Runs the program with traffic from the command line, then a scenario start and end.
    ScenarioEnd run(bool stopAll) {
        const std::string path = m_env.file("x.Ctx");
        std::string error;
        EXPECT_TRUE(SaveContextFile(path, MakeLoopbackContext(fmtest::freePort(), m_env.path()), error)) << error;
        ScenarioEnd out;
        // The hooks capture these locals by reference. That holds because RunFlowmill returns only
        // after the program has ended, while this frame is still alive.
        QTimer poll;
        int phase = 0;
        int ticks = 0;
        // Reads the program's state before closing the dialog, since the pages belong to the
        // running program. Stopping the poll keeps a later tick from recording a second time.
        auto finish = [&](CFlowmillDlg& dlg) {
            out.runsAfter = trafficRuns();
            out.senderExportEnabled = g_Context.senderExport.enabled;
            out.receiverExportEnabled = g_Context.receiverExport.enabled;
            // A missing page counts as not exporting, which the case without stop-all reports as a
            // failure.
            out.senderExporting = g_pSenderStatistics && g_pSenderStatistics->m_bExporting.load() != 0;
            auto* receiver = qobject_cast<CReceiver*>(dlg.page(PageStep::Receiver));
            out.receiverExporting = receiver && receiver->m_bExporting.load() != 0;
            out.tabAfter = dlg.currentTab();
            poll.stop();
            dlg.closeForSessionEnd();
        };
        ProgramHooks hooks;
        hooks.pagesReady = [&](CFlowmillDlg& dlg) {
            QObject::connect(&poll, &QTimer::timeout, &dlg, [&] {
                ++ticks;
                switch (phase) {
                case 0:  // traffic from the command line
                    if (bothRun()) {
                        out.trafficSeen = true;
                        PostAutomationStart();
                        phase = 1;
                    } else if (ticks > 200) {
                        // 200 ticks of 50 ms allow about 10 s for traffic. Giving up here leaves
                        // trafficSeen false.
                        finish(dlg);
                    }
                    break;
                case 1:
                    if (dlg.currentTab() == 1) {
                        out.scenarioTab = 1;
                        PostAutomationEnd(stopAll);
                        phase = 2;
                        // Restarts the count so that the limits of the last phase run from the end
                        // request, not from program start.
                        ticks = 0;
                    }
                    break;
                default:  // stopped (bounded), or some ticks later without stop-all
                    // With stop-all this ends as soon as both sides are idle, or after 201 ticks,
                    // about 10 s. Without it, it waits 11 ticks, about 550 ms, so that an unwanted
                    // stop has time to show.
                    if ((stopAll && !trafficRuns()) || ticks > (stopAll ? 200 : 10)) finish(dlg);
                    break;
                }
            });
            poll.start(50);
        };
        QTimer guard;  // bounded whatever happens
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            // The dialog pointer can be null if the timer fires while no main window exists.
            if (g_pMainDlg) g_pMainDlg->closeForSessionEnd();
        });
        guard.start(40000);
        EXPECT_EQ(RunFlowmill(*qApp, {"-CONTEXT:" + path, "-R", "-S01"}, hooks), 0);
        return out;
    }
};

TEST_P(ScenarioMode, EndStopsTrafficAndExportsOnlyWithStopAll) {
    const bool stopAll = GetParam();
    const ScenarioEnd r = run(stopAll);
    ASSERT_TRUE(r.trafficSeen);
    EXPECT_EQ(r.scenarioTab, 1);
    EXPECT_EQ(r.tabAfter, 1);
    // With stop-all true the run must give false, 0, 0, false, false from here on; with false it
    // must give true, 1, 1, true, true.
    EXPECT_EQ(r.runsAfter, !stopAll);
    EXPECT_EQ(r.senderExportEnabled, stopAll ? 0 : 1);
    EXPECT_EQ(r.receiverExportEnabled, stopAll ? 0 : 1);
    EXPECT_EQ(r.senderExporting, !stopAll);
    EXPECT_EQ(r.receiverExporting, !stopAll);
}

INSTANTIATE_TEST_SUITE_P(StopAll, ScenarioMode, ::testing::Bool(),
                         [](const auto& info) { return info.param ? std::string("Stop") : std::string("Keep"); });

}  // namespace

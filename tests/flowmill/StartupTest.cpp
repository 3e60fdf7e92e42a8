// The program's start-up in this process (offscreen, temporary settings): the tab and the order
// of the start options, the Automatic mode with nothing startable, and an unreadable context
// named on the command line. Each case is its own test process under CTest (the application
// object is the program's one global).
#include "FlowmillEnv.h"
#include "flowmill/FlowmillProgram.h"

#include "automation/AutomationProcedures.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "mainwindow/CAutoReceiverStats.h"
#include "mainwindow/CAutoSenderStats.h"
#include "mainwindow/FlowmillDlg.h"
#include "platform/EventLog.h"
#include "platform/Rights.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct StartupRun {
    int exitCode = -1;
    int tab = -1;
    std::vector<std::string> actions;  // the start-up actions' page calls, in order
    std::vector<std::string> boxes;
    std::vector<std::string> events;
    std::string title;
    bool defaults = false;
    bool scenarioViews = false;  // the scenario-mode views are the pages of their steps
};

class Startup : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_rpcPort = fmtest::freePort();
        fmtest::writeProgramSettings(m_rpcPort);
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("startup").c_str(), 1);
        platform::SetEventLogSink([this](const std::string&, const std::string& t) { m_run.events.push_back(t); });
    }
    void TearDown() override { platform::SetEventLogSink(nullptr); }

    // Runs the program with `arguments`; the pages' start operations are recorded, not run.
    StartupRun& run(const std::vector<std::string>& arguments) {
        ProgramHooks hooks;
        hooks.dialogBuilt = [this](CFlowmillDlg& dlg) {
            SetMessageBoxSink([this](const std::string& t, MessageIcon) { m_run.boxes.push_back(t); });
            PageOperations& ops = dlg.pageOperations();
            ops.receiverStartIfDefined = [this] { m_run.actions.push_back("receiver"); };
            ops.senderAutomaticMode = [this] { m_run.actions.push_back("automatic mode"); };
            ops.senderUnitaryMode = [this] { m_run.actions.push_back("unitary mode"); };
            ops.startAutomatic = [this] { m_run.actions.push_back("start automatic"); };
            ops.startStopConnection = [this](int cnx) { m_run.actions.push_back("sender " + std::to_string(cnx + 1)); };
        };
        hooks.pagesReady = [this](CFlowmillDlg& dlg) {
            m_run.tab = dlg.currentTab();
            m_run.title = dlg.windowTitle().toStdString();
            m_run.defaults = !ContextsDiffer(g_Context, MakeDefaultContext());
            m_run.scenarioViews = qobject_cast<CAutoSenderStats*>(dlg.page(PageStep::AutoSenderStats)) == pCAutoSenderStats &&
                                  qobject_cast<CAutoReceiverStats*>(dlg.page(PageStep::AutoReceiverStats)) == pCAutoReceiverStats &&
                                  pCAutoSenderStats != nullptr && pCAutoReceiverStats != nullptr;
            QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
        };
        // Bounded: a start-up that never reaches its last page ends the run after 20 s.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (g_pMainDlg) g_pMainDlg->closeForSessionEnd();
        });
        guard.start(20000);
        m_run.exitCode = RunFlowmill(*qApp, arguments, hooks);
        return m_run;
    }

    std::string saveContext(const ContextBlock& b) {
        const std::string path = m_env.file("x.Ctx");
        std::string error;
        EXPECT_TRUE(SaveContextFile(path, b, error)) << error;
        return path;
    }

    // The events of the run but the start-up's one line per network right this user lacks.
    std::vector<std::string> eventsButMissingRights() const {
        std::vector<std::string> events = m_run.events;
        for (const std::string& note : platform::MissingRightNotes(platform::HeldNetworkRights(), m_rpcPort,
                                                                   QCoreApplication::applicationFilePath().toStdString())) {
            const auto it = std::find(events.begin(), events.end(), note);
            EXPECT_NE(it, events.end()) << note;
            if (it != events.end()) events.erase(it);
        }
        return events;
    }

    std::uint16_t m_rpcPort = 0;
    StartupRun m_run;
};

TEST_F(Startup, ReceiverThenSender3OnTheSenderStatisticsTab) {
    const std::string path = saveContext(MakeLoopbackContext(fmtest::freePort(), {}, 2));
    const StartupRun& r = run({"-CONTEXT:" + path, "-R", "-S03"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.tab, 1);
    EXPECT_EQ(r.actions, (std::vector<std::string>{"receiver", "unitary mode", "sender 3"}));
    EXPECT_EQ(r.title, "Flowmill V2 - " + path);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_TRUE(r.scenarioViews);
}

TEST_F(Startup, AutomaticWithNothingStartableStartsNothing) {
    const StartupRun& r = run({"-SAUTOMATIC"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.tab, 1);
    EXPECT_EQ(r.actions, std::vector<std::string>{"automatic mode"});
    EXPECT_TRUE(r.boxes.empty());
}

TEST_F(Startup, ReceiverAloneShowsTheReceiverTab) {
    const StartupRun& r = run({"-R"});
    EXPECT_EQ(r.tab, 2);
    EXPECT_EQ(r.actions, std::vector<std::string>{"receiver"});
}

TEST_F(Startup, UnreadableContextGivesTheDefaultsAndOneEvent) {
    const std::string path = m_env.file("missing.Ctx");
    const StartupRun& r = run({"-CONTEXT:" + path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.defaults);
    EXPECT_EQ(r.title, "Flowmill V2");
    const std::vector<std::string> events = eventsButMissingRights();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find(path), std::string::npos);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(r.tab, 0);
}

// A LastSession an older version recorded that is longer than the start-up takes is passed over
// (one trace line) and kept: the session ends untitled, and the path is not erased for its length.
TEST_F(Startup, OverlongLastSessionIsKept) {
    const QString overlong = QString::fromStdString(m_env.file(std::string(280, 'l') + ".Ctx"));
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Context"), QStringLiteral("LastSession"), overlong);
        store.sync();
    }
    const StartupRun& r = run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.boxes.empty());
    EXPECT_EQ(r.title, "Flowmill V2");
    platform::SettingsStore store(QStringLiteral("FlowmillV2"));
    EXPECT_EQ(store.string(QStringLiteral("Context"), QStringLiteral("LastSession")), overlong);
}

TEST(Version, LayoutWordIsTheContextVersion) {
    EXPECT_EQ(static_cast<std::uint32_t>(VersionOfFMV2()), static_cast<std::uint32_t>(ContextVersion::Current));
}

}  // namespace

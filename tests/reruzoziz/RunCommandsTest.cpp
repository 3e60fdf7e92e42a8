#include "EventLoopWait.h"
#include "ScenarioLines.h"
#include "TempEnv.h"
#include "TestPaths.h"
#include "automation/AutomationCodes.h"
#include "automation/RpcServer.h"
#include "automaton/ReruzozizApp.h"
#include "automaton/RunController.h"
#include "platform/PresenceServer.h"
#include "platform/SettingsStore.h"
#include "reruzoziz/ChildView.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/SplitterFrame.h"

#include <QAction>
#include <QElapsedTimer>
#include <QStatusBar>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace reruzoziz;

namespace {

// A main frame whose runs reach an automation server of the test: the traffic program counts as
// running (its presence, under a name of the test's own) and answers every command.
class RunCommandsWindow : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("FLOWMILL_PRESENCE_NAME")) m_oldPresence = old;
        const QString name = QStringLiteral("fmv2-test-run-commands-%1").arg(::getpid());
        ::setenv("FLOWMILL_PRESENCE_NAME", name.toLocal8Bit().constData(), 1);
        ASSERT_TRUE(m_presence.listen(name));
        AutomationHandlers h;
        h.isFMV2ReadyToExecuteScenario = [] { return 0; };
        RpcServerOptions o;
        o.port = 0;
        m_server = std::make_unique<RpcServer>(std::move(h), o);
        ASSERT_TRUE(m_server->start());
        platform::SettingsStore user(QStringLiteral("FlowmillV2"));
        user.setValue(QStringLiteral("Settings"), QStringLiteral("FMV2Path"),
                      QString::fromStdString(fmtest::buildPath("tests/reruzoziz/fake/FlowmillV2")));
        user.sync();
        m_app = std::make_unique<CReruzozizApp>();
        m_app->m_rpcPort = m_server->port();
        m_frame = std::make_unique<CMainFrame>(*m_app);
        m_frame->show();
    }
    void TearDown() override {
        // The scenario's application ends once released, whatever the test did.
        std::ofstream{m_release};
        m_frame.reset();
        m_app.reset();
        if (m_server) m_server->stop();
        if (m_oldPresence.empty()) ::unsetenv("FLOWMILL_PRESENCE_NAME");
        else ::setenv("FLOWMILL_PRESENCE_NAME", m_oldPresence.c_str(), 1);
    }

    // The command `id` as the idle pass leaves it.
    QAction* command(int id) {
        m_frame->updateCommandStates();
        return m_frame->action(id);
    }
    QString status() { return m_frame->statusBar()->currentMessage(); }
    // An external application line that runs until the test releases it.
    ScenarioLine heldApplication() const {
        ScenarioLine launch = fmtest::makeLine(S_LAUNCH_EXTERNAL_APPLICATION);
        const std::string script = "touch " + m_started + "; while [ ! -e " + m_release + " ]; do sleep 0.05; done";
        std::snprintf(launch.command.params.externalApplication.commandLine, 255, "/bin/sh -c '%s'", script.c_str());
        return launch;
    }

    const std::string m_started = m_env.file("started");
    const std::string m_release = m_env.file("release");
    std::string m_oldPresence;
    platform::PresenceServer m_presence;
    std::unique_ptr<RpcServer> m_server;
    std::unique_ptr<CReruzozizApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

// Stop while the sender part waits for a long external application, then Run or Step (F5, F11):
// the window keeps answering; the commands stay grey with the status saying why until the
// application ended; its results are all there; then Run starts the next run.
TEST_F(RunCommandsWindow, RunOrStepAfterStopKeepTheWindowAnswering) {
    CSplitterFrame* sender = m_frame->OnFileNew();
    ASSERT_NE(sender, nullptr);
    sender->model().setLines({heldApplication()});
    sender->commandPane()->refreshList();
    m_frame->OnExecMode();

    for (const int id : {kIdRun, kIdStep}) {
        SCOPED_TRACE(id == kIdRun ? "Run" : "Step by step");
        std::filesystem::remove(m_started);
        std::filesystem::remove(m_release);
        ASSERT_TRUE(command(kIdRun)->isEnabled());
        command(kIdRun)->trigger();
        ASSERT_TRUE(fmtest::spinUntil([&] { return std::filesystem::exists(m_started); }, 10000));
        ASSERT_TRUE(command(kIdStop)->isEnabled());
        command(kIdStop)->trigger();
        ASSERT_EQ(m_app->m_executionState.load(), 0);

        // Should the command wait for the application, it is released after 10 s.
        std::atomic<bool> done{false};
        std::thread guard([&] {
            for (int i = 0; i < 1000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::ofstream{m_release};
        });
        // The key press after an idle pass, then an event behind it.
        QAction* pressed = command(id);
        QElapsedTimer clock;
        qint64 answeredMs = -1;
        QMetaObject::invokeMethod(pressed, [pressed] { pressed->trigger(); }, Qt::QueuedConnection);
        clock.start();
        QMetaObject::invokeMethod(m_frame.get(), [&] { answeredMs = clock.elapsed(); }, Qt::QueuedConnection);
        EXPECT_TRUE(fmtest::spinUntil([&] { return answeredMs >= 0; }, 20000));
        EXPECT_LE(answeredMs, 200);
        EXPECT_FALSE(std::filesystem::exists(m_release)) << "the command waited for the application";
        EXPECT_EQ(m_app->m_executionState.load(), 0);
        EXPECT_TRUE(fmtest::spinUntil([&] { return status() == QLatin1String(kMsgPreviousRunEnding); }, 2000));
        EXPECT_FALSE(command(kIdRun)->isEnabled());
        EXPECT_FALSE(command(kIdStep)->isEnabled());

        done = true;
        guard.join();
        EXPECT_TRUE(fmtest::spinUntil([&] { return command(kIdRun)->isEnabled() && status().isEmpty(); }, 10000));
        std::vector<std::string> texts;
        for (const ResultEntry& e : sender->model().results()) texts.push_back(e.text);
        EXPECT_EQ(texts, (std::vector<std::string>{"-- Starting scenario execution",
                                                   "LAUNCH EXTERNAL APPLICATION: Command successful",
                                                   "-- The scenario for the Sender Part is stopped"}));
    }
    // The application is released now: the next run goes to its end.
    command(kIdRun)->trigger();
    EXPECT_TRUE(fmtest::spinUntil([&] { return sender->model().m_partEnded.load(); }, 10000));
    EXPECT_TRUE(fmtest::spinUntil([&] { return m_app->m_executionState.load() == 0; }, 10000));
}

// Stop while the sender part waits for a long external application: Edit Mode stays grey until
// the application ended, so the ending thread cannot put its executed-line mark over the line
// the user then selects in Edit Mode.
TEST_F(RunCommandsWindow, EditModeAfterStopWaitsAndKeepsTheSelection) {
    CSplitterFrame* sender = m_frame->OnFileNew();
    ASSERT_NE(sender, nullptr);
    sender->model().setLines({heldApplication(), fmtest::makeLine(S_LAUNCH_EXTERNAL_APPLICATION)});
    sender->commandPane()->refreshList();
    m_frame->OnExecMode();
    auto* editMode = m_frame->findChild<QWidget*>(QStringLiteral("button1084"));
    ASSERT_NE(editMode, nullptr);

    command(kIdRun)->trigger();
    ASSERT_TRUE(fmtest::spinUntil([&] { return std::filesystem::exists(m_started); }, 10000));
    command(kIdStop)->trigger();
    ASSERT_EQ(m_app->m_executionState.load(), 0);
    m_frame->updateCommandStates();
    EXPECT_FALSE(editMode->isEnabled());
    EXPECT_EQ(status(), QLatin1String(kMsgPreviousRunEnding));

    std::ofstream{m_release};
    EXPECT_TRUE(fmtest::spinUntil([&] {
        m_frame->updateCommandStates();
        return editMode->isEnabled();
    }, 10000));
    QMetaObject::invokeMethod(editMode, "click");
    ASSERT_TRUE(m_app->m_editMode);
    sender->commandPane()->selectRow(1, true);
    QCoreApplication::processEvents();  // what the ended run's threads posted
    EXPECT_EQ(sender->commandPane()->selectedRows(), std::vector<int>{1});
    EXPECT_EQ(sender->model().currentLine(), -1);
}

}  // namespace

// File > Save in the running program (offscreen, in this process: nothing outside the program
// reaches the menu): the save of the loaded context removes the hidden temporary files that
// killed saves of it left, and keeps the one of a process that still runs.
#include "EndedProcess.h"
#include "FlowmillEnv.h"
#include "GuardedRun.h"

#include "core/Context.h"
#include "core/ContextFile.h"
#include "core/FlowmillApp.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/MainMenus.h"

#include <QAction>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ContextSaveRun : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        fmtest::writeProgramSettings(fmtest::freePort());
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("save").c_str(), 1);
        theApp.m_bStopRequested = 0;  // left set by an earlier run in this process
    }
    void TearDown() override { ::unsetenv("FLOWMILL_PRESENCE_NAME"); }
};

TEST_F(ContextSaveRun, SaveRemovesTheTemporaryFilesOfKilledSaves) {
    const std::string context = m_env.file("lab.Ctx");
    std::string error;
    ASSERT_TRUE(SaveContextFile(context, MakeDefaultContext(), error)) << error;
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Context"), QStringLiteral("LastSession"), QString::fromStdString(context));
        store.sync();
    }
    QProcess saving;  // a process that still runs, as one in the middle of its save would
    saving.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(saving.waitForStarted());
    const pid_t ended = fmtest::endedProcessId();
    ASSERT_GT(ended, 0);
    const std::string killed = m_env.file(".lab.Ctx." + std::to_string(ended) + "-0.tmp");
    const std::string live = m_env.file(".lab.Ctx." + std::to_string(saving.processId()) + "-0.tmp");
    for (const std::string& path : {killed, live}) std::ofstream(path) << "partial";

    bool loaded = false;
    ProgramHooks hooks;
    hooks.pagesReady = [&](CFlowmillDlg& dlg) {
        loaded = g_ContextPath == context;
        dlg.commandAction(MenuId::kFileSave)->trigger();
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
    };
    EXPECT_EQ(fmtest::runFlowmillGuarded(hooks, 60000), 0);
    saving.kill();
    saving.waitForFinished();

    ASSERT_TRUE(loaded);
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(live));
}

}  // namespace

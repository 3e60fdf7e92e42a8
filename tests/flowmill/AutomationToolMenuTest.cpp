// The Automation Tool menu of the running program against the real Reruzoziz: Open starts the
// tool from RERUZOZIZPATH, the tool registers itself through the automation interface (the menu
// then offers Close and Bring to the Top instead of Open), Bring to the Top reaches the running
// tool, Close reaches it (it then asks, as its user's close does) and, once it ended, it has
// withdrawn its registration.
//
// Nothing outside the program reaches a menu command, so FlowmillV2 runs in this process (its
// whole start-up and main dialog, offscreen) and the test chooses the menu items; the tool is
// the built executable, with its own presence name.
#include "TestPaths.h"
#include "EventLoopWait.h"
#include "FlowmillEnv.h"
#include "GuardedRun.h"
#include "flowmill/FlowmillProgram.h"

#include "common/Trace.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/MainMenus.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The processes whose environment holds `entry` ("NAME=value"): the tool this test started,
// found without trusting any number it reported.
std::vector<pid_t> processesWithEnvironment(const std::string& entry) {
    std::vector<pid_t> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = static_cast<pid_t>(name.toInt(&number));
        if (!number || pid == ::getpid()) continue;
        std::ifstream in("/proc/" + name.toStdString() + "/environ", std::ios::binary);
        std::string e;
        while (std::getline(in, e, '\0'))
            if (e == entry) {
                found.push_back(pid);
                break;
            }
    }
    return found;
}

bool ended(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("State:", 0) == 0) return line.find('Z') != std::string::npos;
    return true;  // gone
}

std::string readAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

class AutomationToolMenu : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        m_toolPresence = fmtest::ownPresenceName("tool-menu-reruzoziz");
        fmtest::writeProgramSettings(fmtest::freePort());
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("RERUZOZIZPATH"), QString::fromStdString(fmtest::reruzozizProgram()));
        // The tool's trace shows what reached it.
        store.setValue(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugFileName"),
                       QString::fromStdString(m_toolTrace));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("ReruzozizDebugLevel"),
                       TraceLevel::ToFile | TraceLevel::Detail | TraceLevel::General);
        store.sync();
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("tool-menu").c_str(), 1);
        ::setenv("RERUZOZIZ_PRESENCE_NAME", m_toolPresence.c_str(), 1);
        theApp.m_ReruzozizWnd = 0;
        theApp.m_bStopRequested = 0;  // left set by an earlier run in this process
        // The program installs its own boxes at start; ours replace them once the dialog exists.
        m_hooks.dialogBuilt = [this](CFlowmillDlg&) {
            SetMessageBoxSink([this](const std::string& t, MessageIcon) { m_boxes.push_back(t); });
        };
    }
    void TearDown() override {
        SetMessageBoxSink(nullptr);
        for (const pid_t pid : processesWithEnvironment("RERUZOZIZ_PRESENCE_NAME=" + m_toolPresence))
            if (QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName() == QLatin1String("Reruzoziz"))
                ::kill(pid, SIGKILL);
        ::unsetenv("RERUZOZIZ_PRESENCE_NAME");
        ::unsetenv("FLOWMILL_PRESENCE_NAME");
    }

    // Which of Open, Close and Bring to the Top the menu offers now.
    static std::string offered(CFlowmillDlg& dlg) {
        dlg.UpdateMenus(true);
        std::string s;
        for (const int id : {MenuId::kOpenReruzoziz, MenuId::kCloseReruzoziz, MenuId::kBringReruzozizToTop})
            s += dlg.commandAction(id) != nullptr && dlg.commandAction(id)->isEnabled() ? '1' : '0';
        return s;
    }

    std::string m_toolPresence;
    std::string m_toolTrace = m_env.file("reruzoziz-trace.txt");
    std::vector<std::string> m_boxes;
    ProgramHooks m_hooks;
};

TEST_F(AutomationToolMenu, OpenBringToTheTopAndCloseTheRunningTool) {
    struct Seen {
        std::string before, registered, after;
        pid_t tool = 0;
        bool toolProcess = false;
        bool raised = false;
        bool aliveAfterRaise = false;
        bool closeReached = false;
        bool toolEnded = false;
        bool unregistered = false;
    } seen;

    ProgramHooks& hooks = m_hooks;
    hooks.pagesReady = [&](CFlowmillDlg& dlg) {
        seen.before = offered(dlg);
        dlg.commandAction(MenuId::kOpenReruzoziz)->trigger();
        // The tool registers itself once its main frame exists.
        if (fmtest::spinUntil([] { return theApp.m_ReruzozizWnd.load() != 0; }, 30000)) {
            seen.tool = theApp.m_ReruzozizWnd.load();
            seen.registered = offered(dlg);
            const std::vector<pid_t> ours = processesWithEnvironment("RERUZOZIZ_PRESENCE_NAME=" + m_toolPresence);
            seen.toolProcess = ours.size() == 1 && ours.front() == seen.tool;

            dlg.commandAction(MenuId::kBringReruzozizToTop)->trigger();
            seen.raised = fmtest::spinUntil(
                [&] { return readAll(m_toolTrace).find("Bring to the top requested by Flowmill V2") != std::string::npos; },
                10000);
            seen.aliveAfterRaise = !ended(seen.tool);

            // Close reaches the tool, which asks as its user's close does ("Are you sure ...");
            // nobody answers here, so the desktop session ends it (SIGTERM), question and all.
            dlg.commandAction(MenuId::kCloseReruzoziz)->trigger();
            seen.closeReached = fmtest::spinUntil(
                [&] { return readAll(m_toolTrace).find("Close requested by Flowmill V2") != std::string::npos; }, 10000);
            fmtest::spinUntil([] { return false; }, 500);  // let the question come up
            if (seen.toolProcess) ::kill(seen.tool, SIGTERM);
            seen.toolEnded = fmtest::spinUntil([&] { return ended(seen.tool); }, 20000);
            seen.unregistered = fmtest::spinUntil([] { return theApp.m_ReruzozizWnd.load() == 0; }, 5000);
            seen.after = offered(dlg);
        }
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
    };
    EXPECT_EQ(fmtest::runFlowmillGuarded(hooks, 90000), 0);

    EXPECT_EQ(seen.before, "100");  // the tool is known, not running
    ASSERT_NE(seen.tool, 0) << "the tool never registered";
    EXPECT_TRUE(seen.toolProcess) << "the registered number is not the started tool";
    EXPECT_EQ(seen.registered, "011");
    EXPECT_TRUE(seen.raised);
    EXPECT_TRUE(seen.aliveAfterRaise);
    EXPECT_TRUE(seen.closeReached);
    EXPECT_TRUE(seen.toolEnded);
    EXPECT_TRUE(seen.unregistered);
    EXPECT_EQ(seen.after, "100");
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
}

// A tool path that names no program: Open shows message 161 and starts nothing.
TEST_F(AutomationToolMenu, OpenWithoutTheToolShowsMessage161) {
    {
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("RERUZOZIZPATH"),
                       QString::fromStdString(m_env.file("no-such-tool")));
        store.sync();
    }
    std::string before;
    ProgramHooks& hooks = m_hooks;
    hooks.pagesReady = [&](CFlowmillDlg& dlg) {
        before = offered(dlg);
        dlg.commandAction(MenuId::kOpenReruzoziz)->trigger();
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
    };
    EXPECT_EQ(RunFlowmill(*qApp, {}, hooks), 0);
    EXPECT_EQ(before, "100");
    EXPECT_EQ(m_boxes, std::vector<std::string>{std::string(MessageText(161))});
    EXPECT_EQ(theApp.m_ReruzozizWnd.load(), 0);
}

}  // namespace

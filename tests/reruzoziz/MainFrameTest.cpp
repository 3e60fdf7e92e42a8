#include "TestPaths.h"
#include "EventLoopWait.h"
#include "IsolatedNetwork.h"
#include "NobodyFolder.h"
#include "TempEnv.h"
#include "automaton/ReruzozizApp.h"
#include "platform/PresenceServer.h"
#include "reruzoziz/AboutDlg.h"
#include "reruzoziz/MainFrame.h"
#include "reruzoziz/SplitterFrame.h"
#include "reruzoziz/ScenarioWindowDoc.h"
#include "reruzoziz/WindowHost.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <csignal>
#include <unistd.h>

using namespace reruzoziz;

namespace {

const QString kFake = QString::fromStdString(fmtest::buildPath("tests/reruzoziz/fake/FlowmillV2"));

// Sends `line` to the tool's presence socket from a child process running `program`; as `uid`
// when given, to the socket's address itself (that user's own name for it would be another address).
int sendFromChild(const QByteArray& line, int uid = -1, const QString& program = kFake) {
    QProcess p;
    p.setProgram(program);
    const QString name = platform::reruzozizPresenceName();
    if (uid >= 0)
        p.setArguments({QStringLiteral("sendto"), platform::presenceAddress(name), QString::fromLatin1(line)});
    else
        p.setArguments({QStringLiteral("send"), name, QString::fromLatin1(line)});
    if (uid >= 0) {
        p.setChildProcessModifier([uid] {
            if (::setgid(static_cast<gid_t>(uid)) != 0 || ::setuid(static_cast<uid_t>(uid)) != 0) ::_exit(99);
        });
    }
    p.start();
    // The event loop must turn meanwhile: the socket is served on this thread.
    if (!fmtest::spinUntil([&] { return p.state() == QProcess::NotRunning; }, 20000)) {
        p.kill();
        p.waitForFinished(5000);
        return -1;
    }
    return p.exitCode();
}

class ToolMainFrame : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        if (!fmtest::isolateNetwork()) GTEST_SKIP() << "needs a private network namespace (root)";
        ASSERT_EQ(m_app.InitInstance(m_host, ""), StartOutcome::Run);
        m_frame = m_host.mainFrame();
        ASSERT_NE(m_frame, nullptr);
        m_frame->m_ask = [this](const QString& text) {
            m_questions << text;
            return m_answer;
        };
    }
    void TearDown() override { m_app.ExitInstance(); }

    CReruzozizApp m_app;
    WindowHost m_host{m_app};
    CMainFrame* m_frame = nullptr;
    QStringList m_questions;
    bool m_answer = false;
};

TEST_F(ToolMainFrame, CloseFromAnotherUserIsIgnoredAndOursAsks) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as nobody";
    // Nobody may not reach the build folder: the stand-in runs from a copy nobody can.
    fmtest::NobodyFolder folder;
    const QString fake = folder.copyProgram(kFake);
    if (fake.isEmpty()) GTEST_SKIP() << folder.whyNot().toStdString();
    // The connection of another user is dropped before its line is read.
    EXPECT_EQ(sendFromChild("CLOSE", static_cast<int>(fmtest::kNobodyUid), fake), 0);
    EXPECT_EQ(sendFromChild("CLOSE"), 0);
    ASSERT_TRUE(fmtest::spinUntil([&] { return !m_questions.isEmpty(); }, 20000));
    EXPECT_EQ(m_questions, QStringList{QString::fromLatin1(kMsgConfirmClose)});
    EXPECT_TRUE(m_frame->isVisible());  // No keeps the tool open
}

TEST_F(ToolMainFrame, RunningScenarioAsksTheOtherQuestionAndYesCloses) {
    m_app.m_executionState = 2;
    m_answer = true;
    m_frame->close();
    m_app.m_executionState = 0;
    EXPECT_EQ(m_questions, QStringList{QString::fromLatin1(kMsgConfirmCloseRunning)});
    EXPECT_FALSE(m_frame->isVisible());
    EXPECT_TRUE(m_app.m_closing);
}

TEST_F(ToolMainFrame, SessionEndClosesWithoutQuestion) {
    m_app.m_sessionEnding = true;
    m_frame->close();
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_FALSE(m_frame->isVisible());
}

// SIGTERM while a changed scenario is open: the save question that the close asks is answered No
// (nothing saved) and so is any box after it, and the tool closes.
TEST_F(ToolMainFrame, SessionEndSignalAnswersTheSaveQuestionAndCloses) {
    CSplitterFrame* scenario = m_frame->OnFileNew();
    ASSERT_NE(scenario, nullptr);
    scenario->m_document->modified = true;
    const std::string path = scenario->m_document->path;  // the window is gone after the close
    // A box still open after 5 s is closed here, so a failure cannot hang the test.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                ADD_FAILURE() << "box left open: " << box->text().toStdString();
                box->done(QMessageBox::Cancel);
            }
    });
    guard.start(5000);
    ::raise(SIGTERM);
    EXPECT_TRUE(fmtest::spinUntil([&] { return !m_frame->isVisible(); }, 15000));
    EXPECT_TRUE(m_app.m_sessionEnding);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
}

TEST_F(ToolMainFrame, TrafficProgramMenuFollowsTheProgram) {
    m_frame->updateFmv2Menu();
    // Not installed: all grey.
    EXPECT_FALSE(m_frame->action(kIdOpenFmv2)->isEnabled());
    EXPECT_FALSE(m_frame->action(kIdCloseFmv2)->isEnabled());
    EXPECT_FALSE(m_frame->action(kIdBringFmv2ToTop)->isEnabled());
}

TEST(ToolAboutBox, ShowsTheVersionLine) {
    CAboutDlg about;
    EXPECT_EQ(about.objectName(), QStringLiteral("100"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About Automation Tool for Flowmill V2"));
    bool found = false;
    for (const QLabel* label : about.findChildren<QLabel*>())
        found = found || label->text() == QString::fromLatin1(kAboutVersionLine);
    EXPECT_TRUE(found);
}

}  // namespace

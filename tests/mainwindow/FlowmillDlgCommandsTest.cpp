// The main dialog's menus, scenario mode and close paths on a real dialog with placeholder
// pages: the Edit popups of both sides over many tab changes, the Edit menu's greying, the tab
// refused in scenario mode and the tab and menus restored after it, the close questions.
#include "mainwindow/FlowmillDlg.h"

#include "core/ContextBlock.h"
#include "core/FileCommands.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "core/ReceiverPageState.h"
#include "mainwindow/MainDialogHooks.h"
#include "pages/AddressPage.h"
#include "platform/GuiBridge.h"
#include "platform/PresenceProbe.h"
#include "platform/PresenceServer.h"
#include "widgets/ControlId.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTabBar>
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Runs the event loop until the condition holds or the limit passes. It does not report a timeout,
// so callers check the result themselves afterwards.
template <class Fn>
void spinUntil(Fn done, int limitMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// For cases with no condition to wait on, above all when something must not happen: gives queued
// events a short, bounded time to run.
void spinBriefly() {
    for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the dialog with message sinks in place of real boxes, so a question is recorded and
// answered at once and no modal window blocks the test.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The dialog is a member and is therefore built before SetUp() runs. The reset in
        // TearDown() is what gives the next test's dialog its cleared flags.
        resetState();
        SetMessageQuestionSink([this](const std::string& text, MessageIcon, MessageButtons) {
            m_questions.push_back(text);
            // Read when the question comes, so a test can change the answer between two closes.
            return m_answer;
        });
        SetMessageBoxSink([this](const std::string& text, MessageIcon) { m_boxes.push_back(text); });
        bool ready = false;
        // Connected before show(), so the signal cannot be missed; the tests need the pages in
        // place.
        QObject::connect(&m_dlg, &CFlowmillDlg::pagesReady, [&ready] { ready = true; });
        m_dlg.show();
        spinUntil([&] { return ready; });
        ASSERT_TRUE(ready);
        m_tabs = controls::findCtrl<QTabBar>(&m_dlg, 1000);
        ASSERT_NE(m_tabs, nullptr);
    }
    void TearDown() override {
        // The sinks hold a pointer to this fixture and must be gone before it is destroyed.
        SetMessageQuestionSink(nullptr);
        SetMessageBoxSink(nullptr);
        resetState();
    }
    // These flags are global and outlive a test, and they decide which menus are grey and which
    // close questions are asked.
    static void resetState() {
        theApp.m_bScenarioRunning = 0;
        theApp.m_bEndingSession = 0;
        theApp.m_bStopRequested = 0;
        theApp.m_bMultipleInstance = 0;
        theApp.m_bReruzozizPathFound = 0;
        g_ReceiverPageState.m_bReceiving = false;
        g_FileReceiverState = FileReceiverState::Stopped;
        g_Context.automaticRunning = 0;
    }

    // The user clicks tab `tab`.
    void clickTab(int tab) {
        // QTabBar signals only a change of index, so clicking the tab already shown does nothing.
        m_tabs->setCurrentIndex(tab);
        spinBriefly();
    }

    // Each Edit popup as "title: id id 0 id ..." (0 for a separator).
    std::vector<std::string> editPopups() const {
        std::vector<std::string> out;
        for (int i = 0; i < 3; ++i) {
            QMenu* popup = m_dlg.editPopup(i);
            std::string line = popup->title().toStdString() + ":";
            // The command id travels in the action's data. Separators are written as 0, so their
            // position is compared too.
            for (QAction* a : popup->actions()) line += " " + std::to_string(a->isSeparator() ? 0 : a->data().toInt());
            out.push_back(line);
        }
        return out;
    }

    bool editEnabled() const { return m_dlg.topAction(kMenuEdit)->isEnabled(); }

    CFlowmillDlg m_dlg;
    QTabBar* m_tabs = nullptr;
    // No by default, so an unexpected question keeps the dialog open and shows up in the checks.
    MessageAnswer m_answer = MessageAnswer::No;
    std::vector<std::string> m_questions;
    std::vector<std::string> m_boxes;
};

// Both sides use the same command ids; only the titles and the order of the popups differ. 32782
// stands in the first popup for the sender and in the last for the receiver.
const std::vector<std::string> kSenderPopups = {
    "Destination Parameters: IP Address or Host Name: 32782",
    "Destination Parameters: Protocol: 162 163",
    "Destination Parameters: Port: 32801 32802 0 160 161 0 158 159",
};
const std::vector<std::string> kReceiverPopups = {
    "Listening To: Port: 32801 32802 0 160 161 0 158 159",
    "Listening To: Protocol: 162 163",
    "Coming From: Remote IP Address or Host Name: 32782",
};

TEST_F(DialogTest, EditPopupsFollowTheSideOverManyTabChanges) {
    EXPECT_EQ(editPopups(), kSenderPopups);
    // Many rounds, because items left over or lost when the popups are rearranged would add up
    // with each change. ASSERT stops at the first bad round.
    for (int round = 0; round < 20; ++round) {
        clickTab(2);
        ASSERT_EQ(editPopups(), kReceiverPopups) << round;
        EXPECT_TRUE(editEnabled());
        clickTab(0);
        ASSERT_EQ(editPopups(), kSenderPopups) << round;
        EXPECT_TRUE(editEnabled());
    }
    // Opening a popup changes nothing of the arrangement.
    Q_EMIT m_dlg.editPopup(0)->aboutToShow();
    EXPECT_EQ(editPopups(), kSenderPopups);
}

TEST_F(DialogTest, EditIsGreyOnTheStatisticsAndGraphTabsAndWhileTheSideRuns) {
    struct Case {
        int tab;
        bool receiving;
        bool edit;
    };
    // Edit depends on the tab together with its own side: receiving greys it on tab 2 but not on
    // tab 0, and tabs 1 and 3 grey it without traffic.
    for (const Case c : {Case{1, false, false}, Case{3, false, false}, Case{2, false, true}, Case{2, true, false},
                         Case{0, true, true}, Case{0, false, true}}) {
        // Set before the clicks, since the menu state is worked out again when the tab changes.
        g_ReceiverPageState.m_bReceiving = c.receiving;
        // Leaves for another tab first, otherwise a case for the current tab would cause no
        // update.
        clickTab(c.tab == 0 ? 3 : 0);
        clickTab(c.tab);
        EXPECT_EQ(editEnabled(), c.edit) << c.tab << " receiving " << c.receiving;
    }
    // While traffic runs the File items that change the context are grey, Save and Exit are not.
    g_ReceiverPageState.m_bReceiving = true;
    // The state of the File items is refreshed when the menu opens, so the signal stands in for
    // the user opening it.
    Q_EMIT m_dlg.topMenu(kMenuFile)->aboutToShow();
    EXPECT_FALSE(m_dlg.commandAction(MenuId::kFileNew)->isEnabled());
    EXPECT_FALSE(m_dlg.commandAction(MenuId::kFileOpen)->isEnabled());
    EXPECT_FALSE(m_dlg.commandAction(MenuId::kGeneralParameters)->isEnabled());
    EXPECT_TRUE(m_dlg.commandAction(MenuId::kFileSave)->isEnabled());
    EXPECT_TRUE(m_dlg.commandAction(MenuId::kAppExit)->isEnabled());
    EXPECT_TRUE(m_dlg.commandAction(MenuId::kStackParameters)->isEnabled());
}

TEST_F(DialogTest, MultipleInstancesGreyFileDownloadingAndTheAutomationTool) {
    theApp.m_bMultipleInstance = 1;
    // The tab change makes the dialog look at the flag set above.
    clickTab(1);
    EXPECT_FALSE(m_dlg.topAction(kMenuFileDownloading)->isEnabled());
    EXPECT_FALSE(m_dlg.topAction(kMenuAutomationTool)->isEnabled());
    EXPECT_TRUE(m_dlg.topAction(kMenuHelp)->isEnabled());
}

// A scenario starts in two steps: the flag changes at once, while the move from tab 0 to tab 1,
// the title and the menus follow through the event loop. The end works the same way.
TEST_F(DialogTest, ScenarioRefusesTabZeroAndRestoresTheTabAndMenus) {
    // Starts at 0 so that the 1 checked after the scenario shows that its end switched it on.
    g_Context.autoCompleteOn = 0;
    PostAutomationStart();
    // The flag is set before the window's part runs.
    EXPECT_EQ(theApp.m_bScenarioRunning.load(), 1);
    spinUntil([&] { return m_dlg.currentTab() == 1; });
    EXPECT_EQ(m_dlg.currentTab(), 1);
    EXPECT_EQ(m_dlg.m_lastTab, 1);
    EXPECT_TRUE(m_dlg.windowTitle().endsWith(" - The Automation Tool is executing a scenario"))
        << m_dlg.windowTitle().toStdString();
    for (const int p : {kMenuFile, kMenuEdit, kMenuConfiguration, kMenuFileDownloading})
        EXPECT_FALSE(m_dlg.topAction(p)->isEnabled()) << p;
    EXPECT_TRUE(m_dlg.topAction(kMenuHelp)->isEnabled());

    QWidget* shown = m_dlg.shownPage();
    clickTab(0);
    // The refused click falls back to the last accepted tab, 1 here and 2 further down, and the
    // page stays the same.
    EXPECT_EQ(m_dlg.currentTab(), 1);
    EXPECT_EQ(m_dlg.shownPage(), shown);
    clickTab(2);
    EXPECT_EQ(m_dlg.m_lastTab, 2);
    clickTab(0);
    EXPECT_EQ(m_dlg.currentTab(), 2);

    PostAutomationEnd(false);
    EXPECT_EQ(theApp.m_bScenarioRunning.load(), 0);
    // Edit is the thing to wait for: the flag has already dropped, but the menus return only with
    // the window's part.
    spinUntil([&] { return editEnabled(); });
    // Tab 2 again, its page shown, the receiver arrangement and Edit enabled at once.
    EXPECT_EQ(m_dlg.currentTab(), 2);
    EXPECT_EQ(m_dlg.shownPage(), m_dlg.page(PageStep::Receiver));
    EXPECT_EQ(editPopups(), kReceiverPopups);
    EXPECT_TRUE(m_dlg.topAction(kMenuFile)->isEnabled());
    EXPECT_EQ(g_Context.autoCompleteOn, 1);
    EXPECT_EQ(m_dlg.windowTitle().toStdString().find("scenario"), std::string::npos);
}

// Edit was enabled before the scenario, yet it must follow the tab now shown rather than its
// former state.
TEST_F(DialogTest, ScenarioEndOnTheStatisticsTabLeavesEditGrey) {
    clickTab(0);
    ASSERT_TRUE(editEnabled());
    PostAutomationStart();
    spinUntil([&] { return m_dlg.currentTab() == 1; });
    PostAutomationEnd(false);
    // Waits on the File menu, because Edit is expected to stay grey and would only run into the
    // time limit.
    spinUntil([&] { return m_dlg.topAction(kMenuFile)->isEnabled(); });
    EXPECT_EQ(m_dlg.currentTab(), 1);
    EXPECT_FALSE(editEnabled());
}

// One row of the close table: the state of the program, the answer given, and what must then be
// asked, shown and closed.
struct CloseCase {
    const char* name;
    bool serving;     // a file is being served
    bool scenario;
    bool traffic;
    MessageAnswer answer;
    int question;     // asked: 0 none, else the message id
    bool closes;
    bool box151;
};

// DialogTest already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class ClosePaths : public DialogTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosePaths, AskAndCloseAsTheCaseSays) {
    const CloseCase& c = GetParam();
    g_FileReceiverState = c.serving ? FileReceiverState::Serving : FileReceiverState::Stopped;
    theApp.m_bScenarioRunning = c.scenario ? 1 : 0;
    g_ReceiverPageState.m_bReceiving = c.traffic;
    m_answer = c.answer;
    m_dlg.close();
    spinBriefly();
    std::vector<std::string> asked;
    if (c.question != 0) asked.push_back(MessageText(c.question));
    // Compares the whole list, so a second question fails as well as a wrong or missing one.
    EXPECT_EQ(m_questions, asked);
    EXPECT_EQ(!m_dlg.isVisible(), c.closes);
    EXPECT_EQ(!m_boxes.empty() && m_boxes.front() == MessageText(151), c.box151);
    // A stop is requested only when the dialog really closes; a refused close must leave the
    // program running.
    EXPECT_EQ(theApp.m_bStopRequested.load() != 0, c.closes);
}

// The rows also fix the order of the checks. A served file wins over traffic: box 151 appears,
// nothing is asked and the dialog stays open despite the Yes. A scenario with traffic asks 157
// alone, not 196 as well.
const CloseCase kCloseCases[] = {
    {"idle", false, false, false, MessageAnswer::No, 0, true, false},
    {"file served", true, false, true, MessageAnswer::Yes, 0, false, true},
    {"scenario no", false, true, false, MessageAnswer::No, 157, false, false},
    {"scenario yes", false, true, true, MessageAnswer::Yes, 157, true, false},
    {"traffic no", false, false, true, MessageAnswer::No, 196, false, false},
    {"traffic yes", false, false, true, MessageAnswer::Yes, 196, true, false},
};

// Test names accept only letters, digits and underscores, so "file served" becomes "file_served".
INSTANTIATE_TEST_SUITE_P(Table, ClosePaths, ::testing::ValuesIn(kCloseCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (ch == ' ') ch = '_';
    return n;
});

// Traffic and a scenario would each raise a question on a normal close, and the default answer No
// would keep the window open.
TEST_F(DialogTest, SessionEndClosesWithoutAQuestionWhileTrafficRuns) {
    g_ReceiverPageState.m_bReceiving = true;
    theApp.m_bScenarioRunning = 1;
    m_dlg.closeForSessionEnd();
    spinBriefly();
    EXPECT_TRUE(m_questions.empty());
    EXPECT_FALSE(m_dlg.isVisible());
    EXPECT_EQ(theApp.m_bEndingSession.load(), 1);
}

TEST_F(DialogTest, ACloseLineAsksWhileTrafficRunsThenCloses) {
    platform::PresenceServer presence;
    // The process id keeps the name apart from that of another test run at the same time.
    const QString name = QStringLiteral("fmv2-test-close-%1").arg(::getpid());
    ASSERT_TRUE(presence.listen(name));
    QObject::connect(&presence, &platform::PresenceServer::closeRequested, &m_dlg, [this] { m_dlg.OnClose(); });
    g_ReceiverPageState.m_bReceiving = true;

    m_answer = MessageAnswer::No;
    ASSERT_TRUE(platform::PresenceSend(name, "CLOSE"));
    spinUntil([&] { return !m_questions.empty(); });
    // Extra time after the first question, so that a second one or a wrong close would have
    // happened before the checks.
    spinBriefly();
    EXPECT_EQ(m_questions, std::vector<std::string>{MessageText(196)});
    EXPECT_TRUE(m_dlg.isVisible());

    m_answer = MessageAnswer::Yes;
    ASSERT_TRUE(platform::PresenceSend(name, "CLOSE"));
    spinUntil([&] { return !m_dlg.isVisible(); });
    // One question for this close: the system menu's path does not ask again.
    EXPECT_EQ(m_questions.size(), 2u);
    EXPECT_FALSE(m_dlg.isVisible());
}

// Commands with a dialog hook go to that hook and the others to the command handler. Each call is
// recorded, so the comparison covers the order and that nothing opens twice.
TEST_F(DialogTest, MenuCommandsReachTheirHooksAndTheEditCommandsTheSidePage) {
    std::vector<std::string> opened;
    mainhooks::setGeneralParametersDialog([&](QWidget*) { opened.push_back("general"); });
    mainhooks::setStackParametersDialog([&](QWidget*) { opened.push_back("stack"); });
    mainhooks::setAutoCompleteDialog([&](QWidget*) { opened.push_back("autocomplete"); });
    mainhooks::setFileDownloadingDialog([&](QWidget*) { opened.push_back("download"); });
    mainhooks::setGettingStartedAssistant([&](QWidget*) { opened.push_back("assistant"); });
    mainhooks::setAutomationInfoWindow([&](QWidget*) { opened.push_back("info"); });
    std::vector<int> handled;
    m_dlg.setCommandHandler([&](int id) { handled.push_back(id); });
    theApp.m_bReruzozizPathFound = 1;
    // Brings the menus in line with the flag set just before, ahead of the commands being
    // triggered.
    m_dlg.UpdateMenus();
    for (const int id : {MenuId::kGeneralParameters, MenuId::kStackParameters, MenuId::kAutoCompleteParameters,
                         MenuId::kFileDownloading, MenuId::kGettingStarted, MenuId::kReruzozizInfo,
                         MenuId::kOpenReruzoziz, MenuId::kAboutItem})
        m_dlg.commandAction(id)->trigger();
    spinBriefly();
    EXPECT_EQ(opened, (std::vector<std::string>{"general", "stack", "autocomplete", "download", "assistant", "info"}));
    // The About item has its own id in the menu but reaches the handler as kAbout.
    EXPECT_EQ(handled, (std::vector<int>{MenuId::kOpenReruzoziz, MenuId::kAbout}));
    // The hooks are global and refer to the local list, so they are cleared before it goes out of
    // scope.
    for (auto* set : {&mainhooks::setGeneralParametersDialog, &mainhooks::setStackParametersDialog,
                      &mainhooks::setAutoCompleteDialog, &mainhooks::setFileDownloadingDialog,
                      &mainhooks::setGettingStartedAssistant, &mainhooks::setAutomationInfoWindow})
        (*set)(nullptr);
}

}  // namespace

// The Getting Started assistant in the running program, offscreen, on loopback: a fresh
// configuration offers it at start; "Yes", one PC and "Generate Traffic" leave TCP and UDP
// receivers on one free port and both sender flows carrying data to them.
#include "FlowmillEnv.h"
#include "GuardedRun.h"
#include "flowmill/FlowmillProgram.h"

#include "EventLoopWait.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "engine/stats/RuntimeRecords.h"
#include "mainwindow/FlowmillDlg.h"
#include "mainwindow/GettingStartedDialogs.h"
#include "pages/CReceiver.h"
#include "widgets/ControlId.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Answers the assistant's dialogs from a timer while RunFlowmill holds the test's thread, then
// checks what the run left behind. answer() notes each modal dialog and presses its forward
// button; once the pages are ready a hook copies the settings into `seen`, waits for traffic and
// posts the close that lets the run return. The expectations come after that, on the copies and on
// the dialogs and message texts noted in the fixture.
class GettingStartedRun : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        // The program's settings without StartingMode: the assistant is offered.
        platform::SettingsStore store(QStringLiteral("FlowmillV2"));
        store.setValue(QStringLiteral("Settings"), QStringLiteral("RPCPort"), fmtest::freePort());
        store.setValue(QStringLiteral("Settings"), QStringLiteral("CheckNewVersion"), 0);
        store.sync();
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("assistant").c_str(), 1);
    }

    // Answers the assistant's dialogs as a user would; any other box is noted and closed.
    void answer() {
        QWidget* w = QApplication::activeModalWidget();
        // The timer fires again while a dialog is still closing; comparing with the last one keeps
        // it from being answered and noted twice.
        if (w == nullptr || w == g_pMainDlg || w == m_lastAnswered) return;
        m_lastAnswered = w;
        m_shown.push_back(w->objectName().toStdString());
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            m_boxes.push_back(box->text().toStdString());
            box->reject();
            return;
        }
        if (w->objectName() == QLatin1String("254")) {
            // One PC fixes the port field at 2009; the test gives it a free port instead.
            auto* d = static_cast<StartConnection*>(w);
            // The cast is unchecked and rests on the object name alone. The port goes in before
            // the click below, which accepts the dialog.
            d->m_edtPort->setText(QString::number(m_port));
        }
        // A dialog without this button stays open: later ticks take it as answered, so the time
        // limit of the guarded run has to reject it.
        if (auto* forward = controls::findCtrl<QPushButton>(w, kAssistantIdOk)) forward->click();
    }

    // One number serves both flows, because TCP and UDP have separate port spaces; it is typed
    // into the dialog and expected back in every port check.
    std::uint16_t m_port = fmtest::freePort();
    // Only compared, never dereferenced, so it may outlive its dialog.
    QWidget* m_lastAnswered = nullptr;
    std::vector<std::string> m_shown;
    std::vector<std::string> m_boxes;
};

TEST_F(GettingStartedRun, OnePcGeneratesTrafficToItsOwnReceivers) {
    // Protocols and tab start at -1, which no check accepts, so a run that never reaches
    // pagesReady fails instead of matching a default.
    struct Seen {
        int tab = -1;
        int receiverPort[2] = {};
        int receiverProtocol[2] = {-1, -1};
        std::string address[2];
        int port[2] = {};
        int protocol[2] = {-1, -1};
        int limitOn[2] = {};
        int limitKbps[2] = {};
        bool dataFlows = false;
        bool receiving = false;
    } seen;

    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [this] { answer(); });
    driver.start(20);
    ProgramHooks hooks;
    hooks.dialogBuilt = [this](CFlowmillDlg&) {
        // Messages sent through the sink join the texts of real message boxes, so one check covers
        // both.
        SetMessageBoxSink([this](const std::string& t, MessageIcon) { m_boxes.push_back(t); });
    };
    hooks.pagesReady = [&seen](CFlowmillDlg& dlg) {
        seen.tab = dlg.currentTab();
        for (int n = 0; n < 2; ++n) {
            seen.receiverPort[n] = g_Context.receiver[n].port;
            seen.receiverProtocol[n] = g_Context.receiver[n].protocol;
            seen.address[n] = g_Context.sender[n].address;
            seen.port[n] = g_Context.sender[n].port;
            seen.protocol[n] = g_Context.sender[n].protocol;
            seen.limitOn[n] = g_Context.sender[n].generator.limitKbpsOn;
            seen.limitKbps[n] = g_Context.sender[n].generator.limitKbps;
        }
        // If the page is not a CReceiver, `receiving` stays false and the check fails without a
        // crash.
        if (auto* receiver = qobject_cast<CReceiver*>(dlg.page(PageStep::Receiver)))
            seen.receiving = receiver->m_bReceiving.load() != 0;
        // All four counters must be above zero within 10 s, well inside the run's 30 s limit.
        seen.dataFlows = fmtest::spinUntil(
            [] {
                return g_SenderRecords[0].bytesSent.load() > 0 && g_SenderRecords[1].bytesSent.load() > 0 &&
                       g_ReceiverRecords[0].bytesReceived.load() > 0 && g_ReceiverRecords[1].bytesReceived.load() > 0;
            },
            10000);
        // Posted, so that the dialog closes on a later turn of the event loop and not inside this
        // hook.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
    };
    EXPECT_EQ(fmtest::runFlowmillGuarded(hooks, 30000), 0);
    driver.stop();

    // The exact order counts, and a message box would add its own name here too.
    EXPECT_EQ(m_shown, (std::vector<std::string>{"252", "255", "254"}));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    EXPECT_EQ(seen.tab, 1);
    EXPECT_TRUE(seen.receiving);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(seen.receiverPort[n], m_port);
        EXPECT_EQ(seen.receiverProtocol[n], n == 0 ? 0 : 1);
        EXPECT_EQ(seen.address[n], "127.0.0.1");
        EXPECT_EQ(seen.port[n], m_port);
        EXPECT_EQ(seen.protocol[n], n == 0 ? 0 : 1);
        EXPECT_EQ(seen.limitOn[n], 1);
        EXPECT_EQ(seen.limitKbps[n], n == 0 ? 200 : 100);
    }
    EXPECT_TRUE(seen.dataFlows);
    EXPECT_EQ(theApp.m_bOnePc, 1);
}

}  // namespace

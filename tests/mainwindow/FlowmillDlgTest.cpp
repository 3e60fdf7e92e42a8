// The main dialog on its own: pages made one per step in the designed order, a page that cannot
// be made stops the steps, the tabs and the designed size, and Enter and Escape leave it open.
#include "mainwindow/FlowmillDlg.h"

#include "core/FlowmillApp.h"
#include "mainwindow/MainDialogHooks.h"
#include "widgets/ControlId.h"
#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"
#include "EventLoopWait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTabBar>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fmtest::spinUntil;

TEST(FlowmillDlg, PagesComeOnePerStepInTheDesignedOrder) {
    CFlowmillDlg dlg;
    std::vector<std::string> made;
    // The factories are given in another order than the steps take: Throughput is registered
    // first, yet the receiver page (130) is made first. The expected list below therefore checks
    // the dialog's own order and not the order of registration.
    for (const PageStep step : {PageStep::Throughput, PageStep::Receiver, PageStep::SenderStatistics,
                                PageStep::SenderParameters, PageStep::AutoSenderStats, PageStep::AutoReceiverStats}) {
        // The factory is called later, when this pass of the loop is over, so step is captured by
        // value. The list is captured by reference because the test reads it after the pages are
        // made.
        dlg.setPageFactory(step, [&made, step](QWidget* parent) -> QWidget* {
            made.push_back(std::to_string(kPageDialogIds[static_cast<int>(step)]));
            return new QLabel(parent);
        });
    }
    bool ready = false;
    // Connected before show(), so the signal can't be emitted before the test listens for it.
    QObject::connect(&dlg, &CFlowmillDlg::pagesReady, [&ready] { ready = true; });
    dlg.show();
    spinUntil([&] { return ready; });
    ASSERT_TRUE(ready);
    EXPECT_EQ(made, (std::vector<std::string>{"130", "132", "230", "229", "134", "137"}));
    // Once pagesReady has come, the started flag, the pages-ready flag and the global dialog
    // pointer must be set too.
    EXPECT_EQ(theApp.m_bStarted.load(), 1);
    EXPECT_TRUE(g_bPagesReady.load());
    EXPECT_EQ(g_pMainDlg, &dlg);
    // Without start options: tab 0 with the sender parameters page.
    EXPECT_EQ(dlg.currentTab(), 0);
    EXPECT_EQ(dlg.shownPage(), dlg.page(PageStep::SenderParameters));
    // The page origin lies inside the tab control, under its tab row.
    const QWidget* page = dlg.page(PageStep::Receiver);
    EXPECT_EQ(page->pos(), QPoint(g_PageOriginX, g_PageOriginY));
}

// The file-transfer service's progress window (153) is made right after the receiver page and
// goes before any page when the dialog does.
TEST(FlowmillDlg, TransferWindowComesWithTheReceiverPageAndGoesFirst) {
    // Declared outside the dialog's scope, because the destroyed handlers still write to it while
    // the dialog is being torn down.
    std::vector<std::string> events;
    // The first hook makes the window and the second removes it. A leading "~" marks a removal in
    // the log, here and for the pages below.
    mainhooks::setFileTransferWindow([&events] { events.push_back("153"); }, [&events] { events.push_back("~153"); });
    {
        CFlowmillDlg dlg;
        for (const PageStep step : {PageStep::Receiver, PageStep::SenderParameters}) {
            const std::string id = std::to_string(kPageDialogIds[static_cast<int>(step)]);
            dlg.setPageFactory(step, [&events, id](QWidget* parent) -> QWidget* {
                events.push_back(id);
                auto* page = new QLabel(parent);
                // The signal comes from the QObject destructor, when the label part of the page is
                // already gone, so the handler uses just its captured id and the log.
                QObject::connect(page, &QObject::destroyed, [&events, id] { events.push_back("~" + id); });
                return page;
            });
        }
        bool ready = false;
        QObject::connect(&dlg, &CFlowmillDlg::pagesReady, [&ready] { ready = true; });
        dlg.show();
        spinUntil([&] { return ready; });
        ASSERT_TRUE(ready);
        EXPECT_EQ(events, (std::vector<std::string>{"130", "153", "132"}));
        // Emptied here so that the list checked after the scope holds removals alone.
        events.clear();
    }
    // The hooks outlive the dialog and hold a reference to the local log, so they are taken out
    // before the test ends.
    mainhooks::setFileTransferWindow(nullptr, nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"~153", "~130", "~132"}));
}

TEST(FlowmillDlg, APageThatCannotBeMadeStopsTheSteps) {
    CFlowmillDlg dlg;
    // A null page is the failure. This is the third step, after the receiver and sender parameters
    // pages, and it counts as run: 2 pages made and 1 refused give the 3 expected below.
    dlg.setPageFactory(PageStep::AutoReceiverStats, [](QWidget*) -> QWidget* { return nullptr; });
    bool ready = false;
    QObject::connect(&dlg, &CFlowmillDlg::pagesReady, [&ready] { ready = true; });
    dlg.show();
    spinUntil([&] { return dlg.creationStepsRun() >= 3; });
    // More turns of the loop bring no further step.
    for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dlg.creationStepsRun(), 3);
    EXPECT_NE(dlg.page(PageStep::SenderParameters), nullptr);
    EXPECT_EQ(dlg.page(PageStep::AutoReceiverStats), nullptr);
    // Null because its step is not reached, whereas the automatic receiver page is null because
    // its factory refused.
    EXPECT_EQ(dlg.page(PageStep::Throughput), nullptr);
    EXPECT_FALSE(ready);
}

TEST(FlowmillDlg, TabsControlsAndDesignedSize) {
    CFlowmillDlg dlg;
    dlg.show();
    spinUntil([&] { return dlg.creationStepsRun() >= 6; });
    const auto* tabs = controls::findCtrl<QTabBar>(&dlg, 1000);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "Sender - Parameters");
    EXPECT_EQ(tabs->tabText(1), "Sender - Traffic + Statistics");
    EXPECT_EQ(tabs->tabText(2), "Receiver - Traffic + Statistics");
    EXPECT_EQ(tabs->tabText(3), "Throughput Graphics");
    for (const int id : {1002, 1001, 1500, 1501, 15073, 15093, 1928, 15113, 15173, 15193, 1929, 1849, 1996})
        EXPECT_NE(controls::findCtrl(&dlg, id), nullptr) << id;
    // The design gives sizes in dialog units, which depend on the font, so the expected pixels are
    // worked out with Arial 9 and not written as fixed numbers.
    const controls::DialogUnits du(controls::designFont(QStringLiteral("Arial"), 9));
    EXPECT_EQ(dlg.width(), du.x(CFlowmillDlg::kWidthDu));
    EXPECT_GE(dlg.height(), du.y(CFlowmillDlg::kHeightDu));
    EXPECT_EQ(dlg.windowTitle(), "Flowmill V2");
}

TEST(FlowmillDlg, EnterAndEscapeLeaveItOpen) {
    CFlowmillDlg dlg;
    dlg.show();
    spinUntil([&] { return dlg.creationStepsRun() >= 6; });
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // sendEvent delivers at once and doesn't take ownership, so the event can live on the
        // stack and the dialog needs no keyboard focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &press);
        QApplication::processEvents();
        EXPECT_TRUE(dlg.isVisible()) << key;
    }
    // Called directly as well, since QDialog's own reject() and accept() would hide the dialog
    // whichever way they were reached.
    dlg.reject();
    dlg.accept();
    EXPECT_TRUE(dlg.isVisible());
}

}  // namespace

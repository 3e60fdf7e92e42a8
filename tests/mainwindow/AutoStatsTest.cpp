// The scenario-mode views over the real pages: what each row shows, the receiver fields greyed
// while receiving, row updates from many threads while the GUI refills, the sweep only while
// shown, and Enter and Escape inert.
#include "mainwindow/CAutoReceiverStats.h"
#include "mainwindow/CAutoSenderStats.h"

#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "core/AddressRowState.h"
#include "core/Context.h"
#include "core/ReceiverPageState.h"
#include "engine/receiver/ReceiveThreads.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/RuntimeRecords.h"
#include "EventLoopWait.h"
#include "TestPorts.h"
#include "mainwindow/AutoStatsLayout.h"
#include "mainwindow/AutoStatsRows.h"
#include "mainwindow/FlowmillDlg.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/ConnectionPages.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

// These are the codes kept in ConnectionConfig::protocol. The views have a text for the first
// three; 3 stands in the tests for a code they show as an empty field.
constexpr std::int32_t kTcp = 0;
constexpr std::int32_t kUdp = 1;
constexpr std::int32_t kIcmp = 2;
constexpr std::int32_t kSctp = 3;

// The field is zeroed first and at most size - 1 bytes are copied, so the last byte stays zero and
// longer text is cut. Callers pass sizeof of the array itself, which would give the wrong size for
// a pointer.
void setText(char* field, std::size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

// Only the configuration in g_Context changes. A page or view built earlier shows the new values
// after its own refresh, which is what the update tests rely on.
void sender(int n, const char* address, int port, std::int32_t protocol, std::int32_t generatorType) {
    ConnectionConfig& c = g_Context.sender[n];
    setText(c.address, sizeof c.address, address);
    c.port = port;
    c.protocol = protocol;
    c.generator.type = generatorType;
}

using fmtest::spinUntil;

std::string text(const CMyEdit* f) { return f->text().toStdString(); }

struct RedCase {
    const char* name;
    const char* address;
    bool invalidShown;
    bool unusable;
    bool red;
};

class SenderAddressRed : public ::testing::TestWithParam<RedCase> {};

// The table fixes the rule: an address is red only if it is marked invalid, so unusable alone
// changes nothing. The placeholder NO_ADDRESS needs both marks: with invalidShown alone it stays
// as it is, with unusable as well it turns red.
TEST_P(SenderAddressRed, FollowsThePagesMarks) {
    const RedCase& c = GetParam();
    ConnectionConfig cfg{};
    setText(cfg.address, sizeof cfg.address, c.address);
    EXPECT_EQ(senderViewAddressRed(cfg, c.invalidShown, c.unusable), c.red);
}

INSTANTIATE_TEST_SUITE_P(Marks, SenderAddressRed,
                         ::testing::Values(RedCase{"unmarked", "nohost.invalid", false, true, false},
                                           RedCase{"marked_address", "nohost.invalid", true, false, true},
                                           RedCase{"marked_placeholder", "NO_ADDRESS", true, false, false},
                                           RedCase{"marked_placeholder_unusable", "NO_ADDRESS", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With every byte set to 'a', a copy that looked for a terminator would run on past the array. The
// result must therefore be bounded by length, at 89 characters.
TEST(AutoStatsRows, AddressIsCopiedWithin89Bytes) {
    ConnectionConfig c{};
    std::memset(c.address, 'a', sizeof c.address);  // no terminating zero at all
    EXPECT_EQ(viewAddressText(c), std::string(89, 'a'));
}

// The bar rests on its end position for one step before it starts again: 99 goes to 100, and only
// the next step goes to 0.
TEST(AutoStatsRows, SweepReturnsToZeroAfterTheEnd) {
    CGradientProgressCtrl bar;
    bar.SetRange(0, 100);
    bar.SetPos(99);
    autostats::sweep(bar);
    EXPECT_EQ(bar.m_nPosition, 100);
    autostats::sweep(bar);
    EXPECT_EQ(bar.m_nPosition, 0);
}

// The configuration, records and address rows are globals shared with other tests, so SetUp resets
// them before filling rows 0, 3, 5 and 6, which between them cover four protocols and four
// generator types. The configuration has to be complete before UpdateFromConfig, because the page
// takes its rows from it.
class SenderView : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
        for (AddressRowState& r : g_SenderAddressRows) r.reset();
        sender(0, "127.0.0.1", 5001, kUdp, 0);
        sender(3, "127.0.0.1", 7, kIcmp, 1);
        sender(5, "127.0.0.1", 5005, kSctp, 7);
        sender(6, "127.0.0.1", 5006, kTcp, 2);
        page = std::make_unique<CSenderParameters>();
        g_pSenderParameters = page.get();
        page->UpdateFromConfig();
        view = std::make_unique<CAutoSenderStats>();
    }
    // Teardown goes backwards: the view first, then the global pointer, then the page, so
    // g_pSenderParameters never points to a destroyed page.
    void TearDown() override {
        view.reset();
        g_pSenderParameters = nullptr;
        page.reset();
    }
    std::unique_ptr<CSenderParameters> page;
    std::unique_ptr<CAutoSenderStats> view;
};

// Generator types 0, 1 and 2 read "Law", "Generator" and "File". Row 3 has port 7 in the
// configuration but shows "N/A", as ICMP has no ports. Row 5 has an unknown protocol and an
// unknown type, which are treated differently: the protocol field is emptied, the mode field keeps
// its text.
TEST_F(SenderView, FillDialogCopiesEveryRow) {
    view->FillDialog();
    EXPECT_EQ(text(view->m_edtAddress[0]), "127.0.0.1");
    EXPECT_EQ(text(view->m_edtPort[0]), "5001");
    EXPECT_EQ(text(view->m_edtProtocol[0]), "UDP");
    EXPECT_EQ(text(view->m_edtMode[0]), "Law");
    EXPECT_EQ(text(view->m_edtPort[3]), "N/A");
    EXPECT_EQ(text(view->m_edtProtocol[3]), "ICMP");
    EXPECT_EQ(text(view->m_edtMode[3]), "Generator");
    EXPECT_EQ(text(view->m_edtProtocol[5]), "");  // a code the view does not name
    EXPECT_EQ(text(view->m_edtProtocol[6]), "TCP");
    EXPECT_EQ(text(view->m_edtMode[6]), "File");
    // A generator type it does not know leaves the field as it was.
    view->m_edtMode[5]->setText(QStringLiteral("Law"));
    view->FillDialog();
    EXPECT_EQ(text(view->m_edtMode[5]), "Law");
    // The connection label's tooltip is the parameters page's row tooltip.
    const std::string tip = g_SenderAddressRows[0].parts().m_ToolTipText;
    EXPECT_FALSE(tip.empty());
    EXPECT_EQ(view->m_lblConnection[0]->toolTip().toStdString(), tip);
    // The view only displays: its fields take no input, offer no context menu and show the arrow
    // cursor instead of the text one.
    for (const CMyEdit* f : {view->m_edtAddress[0], view->m_edtPort[0], view->m_edtProtocol[0], view->m_edtMode[0]}) {
        EXPECT_TRUE(f->isReadOnly());
        EXPECT_EQ(f->m_bNavyText, 1);
        EXPECT_EQ(f->m_bArrowCursor, 1);
        EXPECT_EQ(f->m_bContextMenuOn, 0);
    }
}

// The changed configuration reaches the fields only through UpdateConnectionRow. Valid rows are 0
// to 15, so 16 is the first index outside. Row 3 keeps "N/A" although its port is now 9.
TEST_F(SenderView, UpdateConnectionRowCopiesAddressAndPort) {
    view->FillDialog();
    sender(3, "::1", 9, kIcmp, 1);
    sender(0, "localhost", 6001, kUdp, 0);
    view->UpdateConnectionRow(3);
    view->UpdateConnectionRow(0);
    view->UpdateConnectionRow(16);  // outside the rows: nothing
    EXPECT_EQ(text(view->m_edtAddress[3]), "::1");
    EXPECT_EQ(text(view->m_edtPort[3]), "N/A");
    EXPECT_EQ(text(view->m_edtAddress[0]), "localhost");
    EXPECT_EQ(text(view->m_edtPort[0]), "6001");
}

// The colour follows m_bInvalidShown of the address row, not the address text, which stays the
// same here. Both refresh paths apply it: the single-row update turns the field red and the full
// fill turns it navy again.
TEST_F(SenderView, AnInvalidAddressIsRed) {
    view->FillDialog();
    EXPECT_EQ(view->m_edtAddress[6]->currentColors().text, controls::kNavy);
    g_SenderAddressRows[6].m_bInvalidShown = 1;
    view->UpdateConnectionRow(6);
    EXPECT_EQ(view->m_edtAddress[6]->currentColors().text, controls::kRed);
    g_SenderAddressRows[6].m_bInvalidShown = 0;
    view->FillDialog();
    EXPECT_EQ(view->m_edtAddress[6]->currentColors().text, controls::kNavy);
}

// A slot holds a column number: 10 gives "RTT", with a line break before it that belongs to the
// heading. Both -1 and the out-of-range 42 must give an empty heading, so 42 must not be used as
// an index.
TEST_F(SenderView, HeadingsFollowTheColumnSlots) {
    g_Context.senderColumns[0] = 10;
    g_Context.senderColumns[1] = -1;
    g_Context.senderColumns[2] = 42;  // damaged: an empty heading
    view->FillDialog();
    EXPECT_EQ(view->m_lblHeading[0]->text(), QStringLiteral("\nRTT"));
    EXPECT_EQ(view->m_lblHeading[1]->text(), QString());
    EXPECT_EQ(view->m_lblHeading[2]->text(), QString());
}

TEST_F(SenderView, RowUpdatesFromManyThreadsWhileTheGuiFills) {
    for (int n = 0; n < 16; ++n) {
        const std::string address = "10.0.0." + std::to_string(n + 1);
        sender(n, address.c_str(), 6000 + n, n % 4 == 3 ? kIcmp : kUdp, 1);
    }
    // 17 is the sixteen workers plus this GUI thread. Nobody passes the latch before all have
    // arrived, so the updates really overlap.
    std::latch start(17);
    std::vector<std::thread> threads;
    for (int n = 0; n < 16; ++n) {
        // n is captured by value because the loop changes it while earlier threads run; the latch
        // is shared by reference and outlives them, as they are joined below.
        threads.emplace_back([this, n, &start] {
            start.arrive_and_wait();
            for (int k = 0; k < 20; ++k) view->UpdateConnectionRow(n);
            view->FillDialog();
        });
    }
    start.arrive_and_wait();
    // Handling events between the fills lets updates queued by the workers run in the middle of
    // the GUI's own refills.
    for (int k = 0; k < 20; ++k) {
        view->FillDialog();
        QApplication::processEvents();
    }
    // join handles no events, so a worker that waited for the GUI thread inside a row update would
    // hang the test here. Updates from other threads must be queued without waiting.
    for (std::thread& t : threads) t.join();
    // After the join no worker can queue anything more. The first pass delivers what is waiting,
    // the second what that work may have queued in turn.
    QApplication::processEvents();
    QApplication::processEvents();
    for (int n = 0; n < 16; ++n) {
        const auto i = static_cast<std::size_t>(n);
        EXPECT_EQ(text(view->m_edtAddress[i]), "10.0.0." + std::to_string(n + 1)) << n;
        // Rows 3, 7, 11 and 15 are ICMP and show no port; the others show 6000 + n.
        EXPECT_EQ(text(view->m_edtPort[i]), n % 4 == 3 ? "N/A" : std::to_string(6000 + n)) << n;
        EXPECT_EQ(text(view->m_edtMode[i]), "Generator") << n;
    }
}

// The timer is tied to show and hide, so a hidden view costs no ticks. The test waits for any
// change of position instead of a given value, as the number of ticks by then is not fixed.
TEST_F(SenderView, SweepsOnlyWhileShown) {
    EXPECT_FALSE(view->m_timer->isActive());
    view->show();
    EXPECT_TRUE(view->m_timer->isActive());
    const int before = view->m_Progress->m_nPosition;
    EXPECT_TRUE(spinUntil([&] { return view->m_Progress->m_nPosition != before; }));
    view->hide();
    EXPECT_FALSE(view->m_timer->isActive());
}

// A key press that a child widget does not accept passes to its parent, and a QDialog closes on
// Escape. The view must therefore take these keys itself, and the surrounding dialog shows whether
// it did.
TEST_F(SenderView, EnterAndEscapeLeaveTheDialogOpen) {
    QDialog dlg;
    view->setParent(&dlg);
    dlg.show();
    view->show();
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &press);
        EXPECT_TRUE(dlg.isVisible()) << key;
        EXPECT_TRUE(view->isVisible()) << key;
    }
    // The view belongs to the fixture's unique_ptr. Left as a child of dlg, it would be deleted
    // with the dialog and then a second time in TearDown.
    view->setParent(nullptr);
}

// Every row is set to Disable first, so row 2 is the only one left for the start of receiving to
// open. Row 4 merely carries a protocol code that the view has no text for.
class ReceiverView : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        for (int n = 0; n < kConnectionCount; ++n) {
            g_Context.receiver[n].receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Disable);
            g_ReceiverRecords[static_cast<std::size_t>(n)].clear();
            g_ReceiverAddressRows[static_cast<std::size_t>(n)].reset();
        }
        ConnectionConfig& r2 = g_Context.receiver[2];
        r2.port = fmtest::freePort();  // the receiver's start listens on it
        r2.protocol = kUdp;
        r2.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Echoer);
        setText(r2.address, sizeof r2.address, "192.0.2.7");
        g_Context.receiver[4].protocol = kSctp;
        page = std::make_unique<CReceiver>();
        g_pReceiver = page.get();
        page->UpdateFromConfig();
        view = std::make_unique<CAutoReceiverStats>();
    }
    // Receiving is stopped and the running flag cleared before the join, so that the threads have
    // been told to end when it waits for them. The page and its global pointer go last, when no
    // receive thread is left to use them.
    void TearDown() override {
        view.reset();
        if (page->m_bReceiving) page->OnStopReceiving();
        g_bReceiverRunning = 0;
        JoinReceiveThreads();
        g_pReceiver = nullptr;
        page.reset();
    }
    std::unique_ptr<CReceiver> page;
    std::unique_ptr<CAutoReceiverStats> view;
};

TEST_F(ReceiverView, FillDialogCopiesEveryRow) {
    view->FillDialog();
    EXPECT_EQ(text(view->m_edtPort[2]), std::to_string(g_Context.receiver[2].port));
    EXPECT_EQ(text(view->m_edtProtocol[2]), "UDP");
    EXPECT_EQ(text(view->m_edtAddress[2]), "192.0.2.7");
    EXPECT_EQ(text(view->m_edtMode[2]), "Echoer");  // the page's mode choice
    EXPECT_EQ(text(view->m_edtMode[0]), "Disable");
    EXPECT_EQ(text(view->m_edtProtocol[0]), "TCP");
    EXPECT_EQ(text(view->m_edtProtocol[4]), "");  // protocol code 3
    EXPECT_EQ(view->m_lblConnection[2]->toolTip().toStdString(), g_ReceiverAddressRows[2].parts().m_ToolTipText);
}

// The fields are greyed by a call on the GUI thread, which must take effect before it returns.
// They are enabled again by a call from another thread, which only queues the change.
TEST_F(ReceiverView, ReceivingGreysEveryFieldAndStoppingEnablesThem) {
    view->FillDialog();
    page->OnStartReceiving();
    ASSERT_TRUE(page->m_bReceiving.load());
    view->UpdateRowState(7);  // whatever the row, all 16 rows follow
    for (std::size_t i = 0; i < 16; ++i) {
        for (const CMyEdit* f : {view->m_edtPort[i], view->m_edtAddress[i], view->m_edtProtocol[i], view->m_edtMode[i]})
            EXPECT_FALSE(f->isEnabled()) << i;
    }
    page->OnStopReceiving();
    std::thread([this] { view->UpdateRowStates(); }).join();  // queued from another thread
    // The thread has ended by now, but its change still waits in the event queue, so the test runs
    // events until it arrives. One field is enough to wait on; the loop below checks all 64.
    EXPECT_TRUE(spinUntil([&] { return view->m_edtMode[15]->isEnabled(); }));
    for (std::size_t i = 0; i < 16; ++i) {
        for (const CMyEdit* f : {view->m_edtPort[i], view->m_edtAddress[i], view->m_edtProtocol[i], view->m_edtMode[i]})
            EXPECT_TRUE(f->isEnabled()) << i;
    }
}

// No page and no receiver is started: the test sets the configuration, the global view pointers
// and the receiving flag directly. Neither view has been filled, so the texts and the grey state
// can only come from the calls through MainWindowLink.
TEST(ScenarioViews, TheMainWindowPassesThePagesRowRefreshesOn) {
    g_Context = MakeDefaultContext();
    sender(2, "192.0.2.9", 7001, kUdp, 1);
    CAutoSenderStats senderView;
    CAutoReceiverStats receiverView;
    pCAutoSenderStats = &senderView;
    pCAutoReceiverStats = &receiverView;
    {
        CFlowmillDlg dlg;
        MainWindowLink& link = dlg;
        link.updateAutomationSenderRow(2);
        EXPECT_EQ(text(senderView.m_edtAddress[2]), "192.0.2.9");
        EXPECT_EQ(text(senderView.m_edtPort[2]), "7001");
        // The receiver row passed is 3, yet rows 0 and 15 are checked: a refresh of one row
        // carries the receiving state to all of them.
        g_ReceiverPageState.m_bReceiving = true;
        link.updateAutomationReceiverRow(3);
        EXPECT_FALSE(receiverView.m_edtPort[0]->isEnabled());
        EXPECT_FALSE(receiverView.m_edtMode[15]->isEnabled());
        // The flag and the two pointers are globals that outlive this test. They are put back
        // while the window still exists, and the pointers must not be left on views that live on
        // this stack.
        g_ReceiverPageState.m_bReceiving = false;
        pCAutoSenderStats = nullptr;
        pCAutoReceiverStats = nullptr;
        link.updateAutomationSenderRow(2);  // without the views: nothing
        link.updateAutomationReceiverRow(2);
    }
}

}  // namespace

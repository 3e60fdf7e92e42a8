// The sender parameters page: what a row shows from its lock, protocol and mode, offscreen, and
// the row lock driven from many threads at once.
#include "pages/CSenderParameters.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "BrowseChoices.h"
#include "controls/ACEdit.h"
#include "controls/MyButton.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "core/FlowmillApp.h"
#include "core/SenderPageState.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/SenderRowView.h"

namespace {

constexpr std::int32_t kTcp = 0;
constexpr std::int32_t kUdp = 1;
constexpr std::int32_t kIcmp = 2;
// One past the end of the page's three-entry protocol list, so only the bare row computation is
// given this value. The other three double as list indexes, which lets chooseProtocol pass them to
// setCurrentIndex.
constexpr std::int32_t kSctp = 3;

struct RowCase {
    const char* name;
    // Filled by position in the matrix: row unlocked, protocol, generator type, unitary mode. The
    // two bools have the same type, so swapping them still compiles.
    SenderRowInputs in;
    // address protocol port file browse interface onOff parameters generator
    std::array<bool, 9> want;
    const char* text;
};

class SenderRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SenderRows, ShowsTheRow) {
    const RowCase& c = GetParam();
    const SenderRowView v = computeSenderRow(c.in);
    // The order must match that of want. All nine entries are bool, so a misplaced one would
    // compile and compare the wrong controls. Comparing whole arrays prints the full row when a
    // case fails.
    const std::array<bool, 9> got{v.address, v.protocol,  v.port,       v.fileName, v.browse,
                                  v.interfaceButton, v.onOff, v.parameters, v.generator};
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(v.generatorText, c.text);
}

// Going from unitary to automatic on an idle UDP row flips the last three flags from 0, 1, 1 to 1,
// 0, 0: On/Off replaces the parameters button and the generator field. A locked row turns all nine
// off but keeps its text, which comes from the type: 0 Law, 1 Generator, 2 File. ICMP shows Ping
// although its type is 1. The case name becomes the test name, so it must be unique and hold no
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Matrix, SenderRows,
    ::testing::Values(
        RowCase{"idle_udp_unitary", {true, kUdp, 1, true}, {1, 1, 1, 1, 1, 1, 0, 1, 1}, "Generator"},
        RowCase{"idle_udp_automatic", {true, kUdp, 1, false}, {1, 1, 1, 1, 1, 1, 1, 0, 0}, "Generator"},
        RowCase{"running_unitary", {false, kTcp, 0, true}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "Law"},
        RowCase{"running_automatic", {false, kTcp, 2, false}, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "File"},
        RowCase{"icmp_locks_port_and_file", {true, kIcmp, 1, true}, {1, 1, 0, 0, 0, 1, 0, 1, 1}, "Ping"},
        RowCase{"sctp_keeps_file_and_interface_off", {true, kSctp, 1, true}, {1, 1, 1, 0, 0, 0, 0, 1, 1},
                "Generator"},
        RowCase{"law_row_reads_law", {true, kTcp, 0, true}, {1, 1, 1, 1, 1, 1, 0, 1, 1}, "Law"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SenderMode, IcmpRowTurnsAutomaticModeOff) {
    // Only the third input, the presence of an ICMP row, differs between this call and the next,
    // so it alone decides whether automatic mode can be chosen.
    EXPECT_FALSE(computeSenderMode({true, true, true}).automaticRadio);
    EXPECT_TRUE(computeSenderMode({true, true, false}).automaticRadio);
    EXPECT_TRUE(computeSenderMode({true, true, true}).unitaryRadio);
    // There is no ICMP row here, so it is the first input being false that turns off all three
    // controls.
    const SenderModeView off = computeSenderMode({false, false, false});
    EXPECT_FALSE(off.autoParameters);
    EXPECT_FALSE(off.unitaryRadio);
    EXPECT_FALSE(off.automaticRadio);
}

class SenderParametersPage : public ::testing::Test {
protected:
    void SetUp() override {
        // The context and the runtime records are globals that outlive a test. They are reset
        // before the page is built, so that neither the constructor nor UpdateFromConfig sees
        // values left by the previous test.
        g_Context = MakeDefaultContext();
        for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
        page = std::make_unique<CSenderParameters>();
        page->UpdateFromConfig();
    }
    void TearDown() override { page.reset(); }

    // The handler receives only the row number, so the list must already show the new choice when
    // it is called.
    void chooseProtocol(int n, int index) {
        page->m_cboProtocol[static_cast<std::size_t>(n)]->setCurrentIndex(index);
        page->OnProtocolChanged(n);
    }

    std::unique_ptr<CSenderParameters> page;
};

// A browsed destination file is taken whole when the record holds it (259 bytes), else refused
// with a box, counted in bytes: field and record keep their name.
TEST_F(SenderParametersPage, BrowsedFileLongerThanTheRecordHoldsIsRefused) {
    EXPECT_EQ(fmtest::browseFittingThenLong([&] { page->BrowseReceivedDataFile(1); }).size(), 1u);
    EXPECT_EQ(std::string(g_Context.sender[1].fileName), fmtest::kFittingFile);
    EXPECT_EQ(page->m_edtFileName[1]->text().toStdString(), fmtest::kFittingFile);
}

TEST_F(SenderParametersPage, EveryProtocolListOffersTcpUdpIcmp) {
    for (CMyComboBox* box : page->m_cboProtocol) {
        // Position matters as well as text, because the selected index is what ends up in the
        // record's protocol. The count is asserted first so that the item checks run on a list of
        // the expected length.
        ASSERT_EQ(box->count(), 3);
        EXPECT_EQ(box->itemText(0), "TCP");
        EXPECT_EQ(box->itemText(1), "UDP");
        EXPECT_EQ(box->itemText(2), "ICMP");
    }
}

TEST_F(SenderParametersPage, IcmpShowsPingAndLocksThenUdpUnlocks) {
    chooseProtocol(4, kIcmp);
    EXPECT_EQ(g_Context.sender[4].protocol, kIcmp);
    EXPECT_EQ(page->m_edtGenerator[4]->text(), "Ping");
    EXPECT_FALSE(page->m_edtPort[4]->isEnabled());
    EXPECT_FALSE(page->m_edtFileName[4]->isEnabled());
    EXPECT_FALSE(page->m_btnBrowse[4]->isEnabled());
    // This radio belongs to the whole page, not to row 4: a single ICMP row is enough to block
    // automatic mode.
    EXPECT_FALSE(page->m_radAutomatic->isEnabled());

    // Row 4 was the only ICMP row, so changing it releases the page's automatic radio along with
    // the row's own fields.
    chooseProtocol(4, kUdp);
    EXPECT_EQ(page->m_edtGenerator[4]->text(), "Generator");  // the record's packets generator
    EXPECT_TRUE(page->m_edtPort[4]->isEnabled());
    EXPECT_TRUE(page->m_edtFileName[4]->isEnabled());
    EXPECT_TRUE(page->m_btnBrowse[4]->isEnabled());
    EXPECT_TRUE(page->m_radAutomatic->isEnabled());
}

TEST_F(SenderParametersPage, LeavingPingShowsTheGeneratorType) {
    // Ping is only displayed and does not replace the stored type. Type 0 therefore survives the
    // stay in ICMP, and the field can read Law again afterwards.
    g_Context.sender[2].generator.type = 0;
    chooseProtocol(2, kIcmp);
    chooseProtocol(2, kTcp);
    EXPECT_EQ(page->m_edtGenerator[2]->text(), "Law");
}

TEST_F(SenderParametersPage, ModesSwapOnOffAgainstParameters) {
    page->OnAutomaticMode();
    // Runs whatever widget updates are still queued, so the checks below see the final state.
    QApplication::processEvents();
    EXPECT_EQ(g_Context.unitaryMode, 0);
    EXPECT_TRUE(page->m_cboOnOff[0]->isEnabled());
    EXPECT_FALSE(page->m_btnParameters[0]->isEnabled());
    EXPECT_FALSE(page->m_edtGenerator[0]->isEnabled());
    EXPECT_TRUE(page->m_btnAutoParameters->isEnabled());
    EXPECT_TRUE(page->m_radAutomatic->isChecked());

    page->OnUnitaryMode();
    QApplication::processEvents();
    EXPECT_EQ(g_Context.unitaryMode, 1);
    EXPECT_FALSE(page->m_cboOnOff[0]->isEnabled());
    EXPECT_TRUE(page->m_btnParameters[0]->isEnabled());
    EXPECT_FALSE(page->m_btnAutoParameters->isEnabled());
    EXPECT_TRUE(page->m_radUnitary->isChecked());
}

TEST_F(SenderParametersPage, OffIsStoredAndCopiedForOtherThreads) {
    // Index 1 is Off, and the record stores that same number in senderOff.
    page->m_cboOnOff[6]->setCurrentIndex(1);
    page->OnOnOffChanged(6);
    EXPECT_EQ(g_Context.sender[6].senderOff, 1);
    EXPECT_EQ(g_SenderPageState.m_OnOffSelection[6].load(), 1);
}

TEST_F(SenderParametersPage, RowLockFromSixteenThreadsEndsOnTheLastState) {
    constexpr int kCalls = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        // The row number is captured by value because the loop changes t while the threads run.
        // Each thread drives a row of its own, so the final state of a row does not depend on how
        // the threads interleave.
        threads.emplace_back([this, t] {
            // Each thread ends on "locked" for even rows and "unlocked" for odd ones.
            for (int k = 0; k < kCalls; ++k) page->EnableConnectionRow(t, (k + t) % 2 == 0);
            // The last loop call has k = 999 and passes (999 + t) % 2 == 0, which is true for odd
            // t. This call therefore repeats the state the loop ended on: row 3 enabled, row 4
            // locked.
            page->EnableConnectionRow(t, t % 2 == 1);
        });
    }
    // The GUI thread is blocked here and handles no events, so EnableConnectionRow must not wait
    // for it when called from a worker; otherwise the joins would never return. The widgets are
    // read only after the event loop has been turned.
    for (std::thread& th : threads) th.join();
    QApplication::processEvents();
    for (int n = 0; n < 16; ++n) {
        const bool enabled = n % 2 == 1;
        const auto i = static_cast<std::size_t>(n);
        EXPECT_EQ(page->addressField(n)->isEnabled(), enabled) << n;
        EXPECT_EQ(page->m_edtPort[i]->isEnabled(), enabled) << n;
        EXPECT_EQ(page->m_cboProtocol[i]->isEnabled(), enabled) << n;
        // An unlocked row enables this button only in unitary mode, so the check relies on the
        // default context starting in that mode.
        EXPECT_EQ(page->m_btnParameters[i]->isEnabled(), enabled) << n;
    }
}

TEST_F(SenderParametersPage, IdleRowsFollowTheModeButRunningRowsStayLocked) {
    g_SenderRecords[3].running = 1;
    page->EnableConnectionRow(3, false);
    g_Context.unitaryMode = 0;
    // False goes with automatic mode here and does not mean disable: row 2 gets its On/Off list
    // enabled by this very call. Row 3 is passed over because its runtime record says it is
    // running.
    page->EnableIdleRows(false);
    QApplication::processEvents();
    EXPECT_TRUE(page->m_cboOnOff[2]->isEnabled());
    EXPECT_FALSE(page->m_cboOnOff[3]->isEnabled());
    EXPECT_FALSE(page->m_btnParameters[3]->isEnabled());
    EXPECT_TRUE(page->m_btnAutoParameters->isEnabled());
}

TEST_F(SenderParametersPage, AutomaticRunLeavesParametersButtonAlone) {
    g_Context.unitaryMode = 0;
    // The button is switched off before the call because EnableIdleRows(false) would otherwise
    // turn it on, as the previous test shows. Only from the off state can the effect of
    // automaticRunning be seen.
    page->enableAutoParameters(false);
    g_Context.automaticRunning = 1;
    page->EnableIdleRows(false);
    QApplication::processEvents();
    EXPECT_FALSE(page->m_btnAutoParameters->isEnabled());
    g_Context.automaticRunning = 0;
}

TEST_F(SenderParametersPage, AStopRequestLeavesTheRowAsItIs) {
    theApp.m_bStopRequested = 1;
    page->EnableConnectionRow(0, false);
    QApplication::processEvents();
    EXPECT_TRUE(page->addressField(0)->isEnabled());
    // SetUp does not reset theApp, so a flag left set would make later tests' row locks do
    // nothing. The check above is an EXPECT, so this line is reached even when it fails.
    theApp.m_bStopRequested = 0;
}

// An ICMP row's locked port field is out of range; Select UDP for All unlocks it: red, and the row
// refuses to start until the port is mended.
TEST_F(SenderParametersPage, SelectUdpForAllJudgesThePortItUnlocks) {
    g_Context.sender[4].protocol = kIcmp;
    g_Context.sender[4].port = 0;
    page->UpdateFromConfig();
    // If the field were already enabled, the command would have nothing to unlock and the checks
    // below would prove nothing.
    ASSERT_FALSE(page->m_edtPort[4]->isEnabled());
    page->OnEditCommand(editcmd::kSelectUdpForAll);
    EXPECT_TRUE(page->m_edtPort[4]->isEnabled());
    // The mark on the field and the flag in the record are separate, so both are checked.
    EXPECT_EQ(page->m_edtPort[4]->m_bInvalidShown, 1);
    EXPECT_EQ(g_Context.sender[4].portInvalid, 1);
}

TEST_F(SenderParametersPage, PortCommandsRewriteTheFields) {
    // Rows 0, 2 and 3 are TCP. The UDP row 1 leaves a gap that shows whether a skipped row uses up
    // a port number.
    for (int n = 0; n < 16; ++n) g_Context.sender[n].protocol = n == 0 || n == 2 || n == 3 ? kTcp : kUdp;
    g_Context.sender[0].port = 3000;
    page->UpdateFromConfig();
    page->OnEditCommand(editcmd::kDecreaseTcpPorts);
    // From 3000, rows 2 and 3 get 2998 and 2997, which is 3000 minus the row number, so the gap at
    // row 1 counts. The increase below gives the same rows 3001 and 3002, one step per TCP row, so
    // there the gap does not count.
    EXPECT_EQ(g_Context.sender[2].port, 2998);
    EXPECT_EQ(g_Context.sender[3].port, 2997);
    EXPECT_EQ(page->m_edtPort[3]->text(), "2997");
    page->OnEditCommand(editcmd::kIncreaseTcpPorts);
    EXPECT_EQ(page->m_edtPort[2]->text(), "3001");
    EXPECT_EQ(page->m_edtPort[3]->text(), "3002");
}

}  // namespace

namespace {

TEST(SenderParametersRecords, PageAndRowLocksLeaveThePortsAlone) {
    g_Context = MakeDefaultContext();
    for (int n = 0; n < 16; ++n) g_Context.sender[n].port = 6000 + n;
    g_Context.sender[3].protocol = kIcmp;
    CSenderParameters page;
    // The locks run before UpdateFromConfig has loaded the fields. If building the page or locking
    // a row wrote fields back, the records would lose their ports. Each row has a different port,
    // so a value stored in the wrong row shows too.
    page.EnableConnectionRow(5, false);
    page.EnableConnectionRow(5, true);
    QApplication::processEvents();
    for (int n = 0; n < 16; ++n) EXPECT_EQ(g_Context.sender[n].port, 6000 + n) << n;
    page.UpdateFromConfig();
    EXPECT_EQ(page.m_edtPort[7]->text(), "6007");
    // A locked ICMP port field still displays the stored port, here 6000 + 3.
    EXPECT_EQ(page.m_edtPort[3]->text(), "6003");
}

}  // namespace

// The connection pages' port fields in the running program (in this process, offscreen, temporary
// settings): a context named on the command line with out-of-range ports shows them red and their
// rows refuse to start or to be copied; a row copy mends a sender row and New mends the receiver's.
// Each case is its own test process under CTest (the application object is the program's one global).
#include "FlowmillEnv.h"
#include "GuardedRun.h"
#include "flowmill/FlowmillProgram.h"

#include "controls/MyEdit.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "engine/StartabilityChecks.h"
#include "mainwindow/FlowmillDlg.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What row 6's port field of a page showed at one moment.
struct PortSeen {
    std::string text;
    bool red = false;
    // Starts at -1, a value no check below expects, so a snapshot that was never taken cannot pass
    // for a real one.
    int portInvalid = -1;
    bool mayStart = false;
};

bool operator==(const PortSeen& a, const PortSeen& b) {
    return a.text == b.text && a.red == b.red && a.portInvalid == b.portInvalid && a.mayStart == b.mayStart;
}

// GoogleTest finds this by argument lookup and prints both snapshots field by field when an
// EXPECT_EQ fails.
void PrintTo(const PortSeen& s, std::ostream* os) {
    *os << '"' << s.text << "\" red " << s.red << " portInvalid " << s.portInvalid << " mayStart " << s.mayStart;
}

// Zero-based, and the same index serves the page's fields and g_Context. It must differ from row
// 0, the source of the sender copy.
constexpr int kRow = 6;

// Pairs what the widget shows with what g_Context holds, so a field and a context that disagree
// show up in one comparison. Call it while the dialog is alive.
PortSeen senderRow(const CSenderParameters& page) {
    const CMyEdit* field = page.m_edtPort[kRow];
    return {field->text().toStdString(), field->m_bInvalidShown != 0, g_Context.sender[kRow].portInvalid,
            IsSenderCnxStartable(kRow)};
}

PortSeen receiverRow(const CReceiver& page) {
    const CMyEdit* field = page.m_edtPort[kRow];
    // The check needs somewhere to put its reason; only its verdict is kept.
    int reason = 0;
    return {field->text().toStdString(), field->m_bInvalidShown != 0, g_Context.receiver[kRow].portInvalid,
            IsReceiverCnxStartable(kRow, &reason)};
}

// Calls the page's press handler directly with the centre of the row's label, so no real mouse
// event or visible window is needed.
void click(AddressPage& page, int row) {
    page.OnLButtonDown(Qt::LeftButton, Qt::NoModifier, page.rowLabel(row)->geometry().center());
}

class PortFieldsRun : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        fmtest::writeProgramSettings(fmtest::freePort());
        ::setenv("FLOWMILL_PRESENCE_NAME", fmtest::ownPresenceName("ports").c_str(), 1);
    }

    std::string saveContext(const ContextBlock& b) {
        const std::string path = m_env.file("ports.Ctx");
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(SaveContextFile(path, b, error)) << error;
        return path;
    }
};

TEST_F(PortFieldsRun, LoadedOutOfRangePortsShowRedUntilACopyOrNewMendsThem) {
    const std::uint16_t port = fmtest::freePort();
    ContextBlock b = MakeLoopbackContext(port);
    ConnectionConfig& sender = b.sender[kRow];
    std::strcpy(sender.address, "127.0.0.1");
    sender.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    // Above 65535, the highest port, but it still fits the context's field, so the file can carry
    // it.
    sender.port = 70000;
    sender.portInvalid = 0;  // what the file says; the field decides
    ConnectionConfig& receiver = b.receiver[kRow];
    std::strcpy(receiver.address, "ANY_ADDRESS");
    receiver.protocol = static_cast<std::int32_t>(TrafficProtocol::Udp);
    receiver.receiverMode = static_cast<std::int32_t>(ReceiverWorkingMode::Absorber);
    receiver.port = 99999;
    receiver.portInvalid = 0;
    const std::string path = saveContext(b);

    // Filled inside the hook and checked after the run, when the dialog is gone. If the pages are
    // not found the defaults stay, and they fail the checks: receiverSourceWhileRed stays 0 where
    // -1 is expected.
    struct {
        PortSeen senderLoaded, senderCopied, receiverLoaded, receiverAfterNew;
        bool senderRow0MayStart = false;
        int receiverSourceWhileRed = 0;
        int receiverSourceAfterNew = 0;
        std::string newPort;
    } seen;
    std::vector<std::string> boxes;
    ProgramHooks hooks;
    hooks.dialogBuilt = [&boxes](CFlowmillDlg&) {
        SetMessageBoxSink([&boxes](const std::string& t, MessageIcon) { boxes.push_back(t); });
    };
    hooks.pagesReady = [&seen](CFlowmillDlg& dlg) {
        auto* senderPage = qobject_cast<CSenderParameters*>(dlg.page(PageStep::SenderParameters));
        auto* receiverPage = qobject_cast<CReceiver*>(dlg.page(PageStep::Receiver));
        if (senderPage != nullptr && receiverPage != nullptr) {
            seen.senderLoaded = senderRow(*senderPage);
            seen.senderRow0MayStart = IsSenderCnxStartable(0);
            // The first click picks row 0 as the source, the second drops its settings on row 6.
            // The loaded state has to be read before this, as the copy overwrites it.
            click(*senderPage, 0);
            click(*senderPage, kRow);
            seen.senderCopied = senderRow(*senderPage);

            seen.receiverLoaded = receiverRow(*receiverPage);
            click(*receiverPage, kRow);
            seen.receiverSourceWhileRed = receiverPage->m_DragSourceLabel;
            // Clears the source by hand, so the click after New counts as a first click even if
            // the red row was wrongly picked.
            receiverPage->m_DragSourceLabel = -1;
            theApp.m_bNoSavePrompt = 1;
            theApp.OnFileNew();
            seen.receiverAfterNew = receiverRow(*receiverPage);
            // Read from the context because the test does not fix which port New gives the row.
            seen.newPort = std::to_string(g_Context.receiver[kRow].port);
            click(*receiverPage, kRow);
            seen.receiverSourceAfterNew = receiverPage->m_DragSourceLabel;
        }
        // Queued so that the close runs from the event loop after this hook returns. It is outside
        // the page check, so the program ends even when a page is missing.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.closeForSessionEnd(); });
    };
    EXPECT_EQ(fmtest::runFlowmillGuarded(hooks, 30000, {"-CONTEXT:" + path}), 0);
    // The sink refers to the local boxes, so it must be removed before the test returns.
    SetMessageBoxSink(nullptr);

    // The file said portInvalid 0; the 1 here shows that loading 70000 into the field set it
    // again.
    EXPECT_EQ(seen.senderLoaded, (PortSeen{"70000", true, 1, false}));
    EXPECT_TRUE(seen.senderRow0MayStart);
    // Row 6 now carries row 0's port, the one given to MakeLoopbackContext, and may start.
    EXPECT_EQ(seen.senderCopied, (PortSeen{std::to_string(port), false, 0, true}));
    EXPECT_EQ(seen.receiverLoaded, (PortSeen{"99999", true, 1, false}));
    EXPECT_EQ(seen.receiverSourceWhileRed, -1);
    EXPECT_EQ(seen.receiverAfterNew.text, seen.newPort);
    EXPECT_FALSE(seen.receiverAfterNew.red);
    EXPECT_EQ(seen.receiverAfterNew.portInvalid, 0);
    // A picked row is recorded as 1740 plus its index, here 1746; -1 above means that nothing was
    // picked.
    EXPECT_EQ(seen.receiverSourceAfterNew, 1740 + kRow);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace

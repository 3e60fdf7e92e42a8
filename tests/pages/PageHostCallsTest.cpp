// The Qt engine host's calls into the receiver page and the sender parameters page, made from a
// worker thread as the engine makes them.
#include "pages/QtEngineHost.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "TempEnv.h"
#include "controls/ACEdit.h"
#include "controls/MyButton.h"
#include "controls/MyEdit.h"
#include "core/Context.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CReceiver.h"
#include "pages/CSenderParameters.h"
#include "pages/ConnectionPages.h"

namespace {

// Checks that calls made on the engine host from a worker thread reach the receiver page and the
// sender parameters page once the GUI thread turns its event loop. Each test registers fresh pages
// in the global page pointers, makes host calls through the worker helper, then reads widgets,
// page state or the export file. Run generations tie a call to one run of a row, so the tests pass
// current and outdated ones.
class PageHostCalls : public fmtest::TempEnvTest {
protected:
    void SetUp() override {
        g_Context = MakeDefaultContext();
        for (ReceiverRuntimeRecord& r : g_ReceiverRecords) r.clear();
        for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
        receiver = std::make_unique<CReceiver>();
        sender = std::make_unique<CSenderParameters>();
        g_pReceiver = receiver.get();
        g_pSenderParameters = sender.get();
        host = std::make_unique<QtEngineHost>();
    }
    void TearDown() override {
        // The host goes first and the global pointers are cleared before the pages are destroyed,
        // so neither pointer is left dangling.
        host.reset();
        g_pReceiver = nullptr;
        g_pSenderParameters = nullptr;
        sender.reset();
        receiver.reset();
    }

    // Runs `call` on a thread of its own, as a worker would, then lets the GUI take the posts.
    template <class Call>
    void fromWorker(Call call) {
        // The thread is joined before any event is processed, so everything in `call` has happened
        // before the GUI sees a post. A host call that waited for the GUI thread would hang here.
        std::thread t(call);
        t.join();
        for (int k = 0; k < 5; ++k) QApplication::processEvents();
    }

    std::unique_ptr<CReceiver> receiver;
    std::unique_ptr<CSenderParameters> sender;
    std::unique_ptr<QtEngineHost> host;
};

TEST_F(PageHostCalls, AcceptedAndEndedCallStillGivesStartAndEndLines) {
    const std::string path = m_env.file("receiver-export.txt");
    ExportSettings& e = g_Context.receiverExport;
    e.defined = 1;
    e.enabled = 1;
    std::strncpy(e.fileName, path.c_str(), sizeof e.fileName - 1);
    e.connection[4] = 1;
    e.maxSizeMB = 10;
    receiver->OnExportStart();
    ASSERT_EQ(receiver->m_bExporting.load(), 1);
    g_Context.receiver[4].protocol = static_cast<std::int32_t>(TrafficProtocol::Tcp);
    const std::uint32_t g = BeginReceiverRun(4);
    // The call is accepted and ends again before the GUI thread runs either refresh.
    fromWorker([&] {
        // By the time the GUI thread runs, callAccepted is back to 0, so the START line cannot
        // depend on reading the record at that point.
        g_ReceiverRecords[4].callAccepted = 1;
        host->refreshReceiverConnection(4, g);
        g_ReceiverRecords[4].callAccepted = 0;
        host->refreshReceiverConnection(4, g);
    });
    receiver->OnExportStop();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find(" START"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" END"), std::string::npos) << text.str();
}

TEST_F(PageHostCalls, RowLockFromAnEarlierRunIsDropped) {
    // The second BeginSenderRun makes `old` outdated: the first lock must leave row 2 enabled,
    // while the same call with the current generation disables it.
    const std::uint32_t old = BeginSenderRun(2);
    BeginSenderRun(2);
    fromWorker([&] { host->enableConnectionRow(2, false, 2, old); });
    EXPECT_TRUE(sender->addressField(2)->isEnabled());
    fromWorker([&] { host->enableConnectionRow(2, false, 2, SenderRunGeneration(2)); });
    EXPECT_FALSE(sender->addressField(2)->isEnabled());
    fromWorker([&] { host->enableConnectionRow(2, true, -1, 0); });  // the scheduler is always current
    EXPECT_TRUE(sender->addressField(2)->isEnabled());
}

TEST_F(PageHostCalls, SchedulerEndGivesTheModeControlsBack) {
    sender->enableModeRadios(false);
    sender->enableAutoParameters(false);
    QApplication::processEvents();
    EXPECT_FALSE(sender->m_radUnitary->isEnabled());
    // Connection -1 with generation 0 stands for the scheduler, which belongs to no row's run.
    fromWorker([&] { host->enableAutomaticControls(true, -1, 0); });
    EXPECT_TRUE(sender->m_radUnitary->isEnabled());
    EXPECT_TRUE(sender->m_btnAutoParameters->isEnabled());
}

TEST_F(PageHostCalls, ExportStateRunningOnlyWhileExporting) {
    const std::uint32_t g = BeginReceiverRun(1);
    // The first argument is the state: 2 must leave m_ExportState at 0, and 1 must set it, both
    // under row 1's current generation.
    fromWorker([&] { host->setReceiverExportState(2, 1, g); });
    EXPECT_EQ(receiver->m_ExportState.load(), 0);
    fromWorker([&] { host->setReceiverExportState(1, 1, g); });
    EXPECT_EQ(receiver->m_ExportState.load(), 1);
    EXPECT_EQ(receiver->m_ExportStatus->text(), "Export is enabled");
}

}  // namespace

// The sender statistics page: starts and stops with an injected thread maker and clock, then
// with the real engine against loopback sockets and a real export file.
#include "PageFixture.h"

#include <QCheckBox>
#include <QThread>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "controls/CxSkinButton.h"
#include "controls/MyEdit.h"
#include "engine/StartabilityChecks.h"
#include "platform/GuiBridge.h"

namespace {

using SenderStatisticsPage = PageFixture;

// Binary mode keeps the bytes as they were written. A file that does not exist yet reads as an
// empty string, so a test can poll for its content.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(SenderStatisticsPage, AcknowledgedStartLocksTheRowAndShowsStop) {
    udpRow(0, 5001);
    // The page's wait for the acknowledgement sleeps through the injected clock, so this hook
    // plays the sending thread. The unsigned difference is the time elapsed since the clock's
    // start value.
    m_clock.onSleep = [this] {
        if (m_clock.ms - 0xFFFFF000u >= 30) g_SenderRecords[0].running = 1;  // ack at 30 ms, across the wrap
    };
    int made = 0;
    // The starter creates no thread. It only opens a new run with BeginSenderRun, as an engine
    // start would, and reports success.
    CSenderStatistics& page = makePage(fakeStarter([&](int n) {
        ++made;
        BeginSenderRun(n);
        return true;
    }));
    EXPECT_EQ(page.StartStopConnection(0), 0);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(page.startButton(0)->text(), "Stop #01");
    // The parameters double records the calls it receives. In "row 0 0" the last figure is the
    // enabled state: the row is locked while it runs and freed by "row 0 1" after the reset.
    EXPECT_TRUE(m_params.saw("check 0 1"));
    EXPECT_TRUE(m_params.saw("row 0 0"));
    EXPECT_TRUE(m_params.saw("radios -1 0"));
    EXPECT_TRUE(m_main.summary);
    EXPECT_FALSE(page.resetDisplayButton()->isEnabled());
    EXPECT_TRUE(page.stopAllButton()->isEnabled());
    EXPECT_EQ(g_SenderAddressRows[0].m_bSkipNextAutoComplete, 0);

    // The stop: running cleared at once, the caption waits for the thread's end.
    EXPECT_EQ(page.StartStopConnection(0), 0);
    EXPECT_EQ(g_SenderRecords[0].running, 0);
    EXPECT_EQ(page.startButton(0)->text(), "Stop #01");
    // Stands in for the ending thread. Until this call the row still counts as stopping, which is
    // why the caption stayed at Stop.
    page.ResetStartButton(0);
    EXPECT_EQ(page.startButton(0)->text(), "Start #01");
    EXPECT_TRUE(m_params.saw("row 0 1"));
    EXPECT_FALSE(page.stopAllButton()->isEnabled());
}

TEST_F(SenderStatisticsPage, AnEarlierRunsThreadEndDoesNotResetARestartedRow) {
    udpRow(0, 5001);
    CSenderStatistics& page = makePage(fakeStarter([](int n) {
        BeginSenderRun(n);
        g_SenderRecords[n].running = 1;
        return true;
    }));
    // The generation is read before the start and again after it; BeginSenderRun in the starter
    // moved it on. The pair lets a late message of the old run be told from one of the current
    // run.
    const std::uint32_t earlier = SenderRunGeneration(0);
    ASSERT_EQ(page.StartStopConnection(0), 0);
    const std::uint32_t current = SenderRunGeneration(0);
    ASSERT_NE(earlier, current);
    std::atomic<bool> behind{false};
    // The reset is requested from a worker, as a sending thread would do, so it reaches the page
    // as a job queued for the GUI thread.
    std::thread worker([&] {
        m_host.resetSenderStartButton(0, earlier);
        platform::PostToGui([&] { behind = true; });  // runs after the stale job
    });
    worker.join();
    // Waiting for the marker proves that the stale job ahead of it has been handled. Without it
    // the two checks below could pass merely because nothing had run yet.
    ASSERT_TRUE(pumpUntil([&] { return behind.load(); }, 5000));
    EXPECT_EQ(page.startButton(0)->text(), "Stop #01");
    EXPECT_EQ(g_SenderRecords[0].running, 1);
    // The same request with the current generation is honoured: it restores the caption and clears
    // running.
    std::thread ending([&] { m_host.resetSenderStartButton(0, current); });
    ending.join();
    EXPECT_TRUE(pumpUntil([&] { return page.startButton(0)->text() == "Start #01"; }, 5000));
    EXPECT_EQ(g_SenderRecords[0].running, 0);
}

TEST_F(SenderStatisticsPage, SecondStartOfARowBeingStartedIsRefused) {
    udpRow(0, 5001);
    int made = 0;
    // -1 means that the nested call has not been made. Its refusal returns 0, so the start value
    // must be something else.
    int inner = -1;
    CSenderStatistics* pagePtr = nullptr;
    m_clock.onSleep = [&] {
        // The nested start comes while the outer one waits for its acknowledgement. It has to
        // return without sleeping itself, because inner is set only after it returns and the hook
        // would otherwise recurse.
        if (inner < 0) inner = pagePtr->StartStopConnection(0);  // e.g. an automation call meanwhile
        g_SenderRecords[0].running = 1;
    };
    CSenderStatistics& page = makePage(fakeStarter([&](int) {
        ++made;
        return true;
    }));
    // The hook needs the page but is installed before the page exists, so the pointer must be set
    // before the start below.
    pagePtr = &page;
    EXPECT_EQ(page.StartStopConnection(0), 0);
    EXPECT_EQ(inner, 0);
    // A refused start returns 0 just as a successful one does, so the count of threads made is
    // what shows the refusal. That running is still 1 shows the nested call was not taken for a
    // stop either.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(g_SenderRecords[0].running, 1);
}

TEST_F(SenderStatisticsPage, NoThreadGives28AndABoxOnlyOutsideAScenario) {
    udpRow(0, 5001);
    CSenderStatistics& page = makePage(fakeStarter([](int) { return false; }));
    EXPECT_EQ(page.StartStopConnection(0), 28);
    EXPECT_EQ(g_SenderRecords[0].running, 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "The system can't provide resource to generate the connection.");
    // During a scenario the same failure returns the same code but shows no box, so the count
    // stays at 1.
    theApp.m_bScenarioRunning = 1;
    EXPECT_EQ(page.StartStopConnection(0), 28);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(SenderStatisticsPage, NoAcknowledgementGives27AndALateAcknowledgementSendsNothing) {
    const std::uint16_t port = fmtest::freePort();
    ASSERT_NE(port, 0);
    UdpSink sink(port);
    ASSERT_TRUE(sink.bound());
    udpRow(0, port);
    std::atomic<bool> release{false};
    std::thread late;
    CSenderStatistics& page = makePage(fakeStarter([&](int n) {
        const std::uint32_t generation = BeginSenderRun(n);
        // The thread holds its generation but enters SendThread only after the page has given up.
        // The loop ends after 2000 * 5 ms = 10 s even if it is never released.
        late = std::thread([&release, n, generation] {
            for (int i = 0; i < 2000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            SendThread(n, generation);
        });
        return true;
    }));
    const std::uint32_t before = SenderRunGeneration(0);
    EXPECT_EQ(page.StartStopConnection(0), 27);
    EXPECT_NE(SenderRunGeneration(0), before);
    EXPECT_EQ(page.startButton(0)->text(), "Start #01");
    // Released only now, the thread runs with the generation of an abandoned start. SendThread
    // must notice that and return without setting running or sending a datagram.
    release = true;
    late.join();
    EXPECT_TRUE(sink.receive(300).empty());
    EXPECT_EQ(g_SenderRecords[0].running, 0);
    EXPECT_EQ(g_SenderRecords[0].bytesSent, 0u);
}

TEST_F(SenderStatisticsPage, StartAllSkipsRunningUnstartableAndBusyRows) {
    for (int n = 0; n < 6; ++n) udpRow(n, static_cast<std::uint16_t>(5001 + n));
    g_SenderRecords[1].running = 1;                  // runs
    std::strcpy(g_Context.sender[2].address, "NO_ADDRESS");  // not startable
    g_SenderRecords[3].status = 4;                   // still waiting for its echo
    g_Context.sender[4].port = 0;                    // not startable
    std::vector<int> started;
    CSenderStatistics& page = makePage(fakeStarter([&](int n) {
        started.push_back(n);
        // Acknowledging inside the starter lets each row's start complete without any waiting.
        g_SenderRecords[n].running = 1;  // acknowledges at once
        return true;
    }));
    page.OnStartAll();
    // Rows 0 and 5 are the only ones with nothing against them, and they start in row order.
    // Having one at each end shows that a skipped row does not end the loop.
    EXPECT_EQ(started, (std::vector<int>{0, 5}));
}

TEST_F(SenderStatisticsPage, AutomaticModeStartIsRefusedWhileNoAutomaticRunIsInProgress) {
    udpRow(0, 5001);
    g_Context.unitaryMode = 0;
    g_Context.automaticRunning = 0;
    int made = 0;
    CSenderStatistics& page = makePage(fakeStarter([&](int) { return ++made, true; }));
    // The refusal returns 0 and not an error code; only the untouched counter shows that no thread
    // was made.
    EXPECT_EQ(page.StartStopConnection(0), 0);
    EXPECT_EQ(made, 0);
    // Rows run from 0 to 15. The numbers just outside are ignored with the same result of 0.
    EXPECT_EQ(page.StartStopConnection(16), 0);
    EXPECT_EQ(page.StartStopConnection(-1), 0);
}

TEST_F(SenderStatisticsPage, AutomationThreadBeginsAndFinishesOnTheGuiAndWaitsOnItsOwn) {
    udpRow(0, 5001);
    std::thread ack;
    bool onGui = false;
    SenderStarter starter;
    // Records which thread the page uses for the start. The call comes from the automation thread,
    // but the start has to be carried over to the GUI thread.
    starter.startThread = [&](int n) {
        onGui = QThread::currentThread() == qApp->thread();
        BeginSenderRun(n);
        // A third thread acknowledges after 30 ms, so the automation thread really has to wait
        // while the GUI thread stays free to handle events.
        ack = std::thread([n] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            g_SenderRecords[n].running = 1;
        });
        return true;
    };
    CSenderStatistics& page = makePage(starter);
    std::atomic<int> result{-1};
    std::thread automation([&] { result = page.StartStopConnection(0); });
    // Events must be pumped before the join. The automation thread needs the GUI thread for the
    // start and the finish, so joining first would deadlock.
    EXPECT_TRUE(pumpUntil([&] { return result != -1; }));
    automation.join();
    ack.join();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(onGui);
    EXPECT_EQ(page.startButton(0)->text(), "Stop #01");
    EXPECT_TRUE(m_params.saw("row 0 0"));
}

TEST_F(SenderStatisticsPage, SchedulerStartIsFinishedByTheGuiWhileTheSchedulerWaits) {
    udpRow(1, 5002);
    g_Context.unitaryMode = 0;
    g_Context.automaticRunning = 1;
    CSenderStatistics& page = makePage(fakeStarter([](int n) {
        BeginSenderRun(n);
        return true;
    }));
    std::thread scheduler([this] { m_host.startStopSenderConnection(1, -1, 0); });
    // The join comes before any pumping, so the scheduler's call must return without the GUI
    // thread having done anything; the start itself is still queued at this point.
    scheduler.join();
    // The caption changes before the acknowledgement exists. Setting running afterwards lets the
    // page finish the start by locking the row.
    EXPECT_TRUE(pumpUntil([&] { return page.startButton(1)->text() == "Stop #02"; }, 5000));
    g_SenderRecords[1].running = 1;  // the thread's acknowledgement
    EXPECT_TRUE(pumpUntil([&] { return m_params.saw("row 1 0"); }, 5000));
    g_Context.automaticRunning = 0;
}

struct DurationCase {
    const char* name;
    std::int64_t startSecond;
};
// PageFixture is already a gtest fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class RunDurationStop : public PageFixture, public ::testing::WithParamInterface<DurationCase> {};

TEST_P(RunDurationStop, StopsOnceTheWholeSecondsExceedTheLimit) {
    udpRow(0, 5001);
    m_clock.seconds = GetParam().startSecond;
    CSenderStatistics& page = makePage(fakeStarter([](int n) {
        g_SenderRecords[n].running = 1;
        return true;
    }));
    page.m_RunDuration[0].seconds = 3;
    ASSERT_EQ(page.StartStopConnection(0), 0);
    // With a limit of 3 the seconds 0 to 3 still run, since an elapsed time equal to the limit
    // does not exceed it. The stop comes at 4.
    for (int s = 0; s <= 3; ++s) {
        m_clock.seconds = GetParam().startSecond + s;
        page.OnTimer();
        EXPECT_EQ(g_SenderRecords[0].running, 1) << "second " << s;
    }
    m_clock.seconds = GetParam().startSecond + 4;
    page.OnTimer();
    EXPECT_EQ(g_SenderRecords[0].running, 0);
    // The limit serves one run: it is back at 0 after the stop.
    EXPECT_EQ(page.m_RunDuration[0].seconds, 0);
}

// A start second of 0 must not be taken for no start. 4,294,966 s is 1,296 ms short of 2^32 ms, so
// a 32-bit millisecond count would wrap between seconds 1 and 2 of the run. 9,000,000,000 does not
// fit in 32 bits even as seconds.
INSTANTIATE_TEST_SUITE_P(Cases, RunDurationStop, ::testing::Values(
    DurationCase{"zero_start_second", 0},
    DurationCase{"across_the_32_bit_millisecond_wrap", 4'294'966},
    DurationCase{"far_on", 9'000'000'000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SenderStatisticsPage, ExportStatesShowTheirTexts) {
    CSenderStatistics& page = makePage();
    page.SetExportState(0);
    EXPECT_EQ(page.exportStatus()->text(), "Export is disabled");
    EXPECT_EQ(page.exportStatus()->m_bBlackText, 1);
    page.SetExportState(2);  // not exporting: changes nothing
    EXPECT_EQ(page.exportStatus()->text(), "Export is disabled");
    page.SetExportState(3);
    EXPECT_EQ(page.exportStatus()->text(), "Export is stopped");
    EXPECT_EQ(page.exportStatus()->m_bRedText, 1);
    EXPECT_FALSE(page.exportParametersButton()->isEnabled());
    page.SetExportState(1);
    EXPECT_EQ(page.exportStatus()->text(), "Export is enabled");
    EXPECT_TRUE(page.exportParametersButton()->isEnabled());
}

TEST_F(SenderStatisticsPage, ResetDisplayBlanksTheRatesAndClearOnStopZeroes) {
    CSenderStatistics& page = makePage();
    g_SenderRecords[5].bytesSent = 77;
    g_SenderRecords[5].txBitRate = 5.0;
    page.OnResetDisplay();
    EXPECT_EQ(g_SenderRecords[5].bytesSent, 0u);
    // -1 marks a rate as blank, while the byte counter goes to a plain 0.
    EXPECT_EQ(g_SenderRecords[5].txBitRate, -1.0);
    EXPECT_EQ(g_SenderRecords[5].rttMean, -1.0);
    page.clearOnStopBox()->setChecked(true);
    page.OnClearOnStop();
    EXPECT_EQ(g_Context.clearOnStop, 1);
    EXPECT_FALSE(page.resetDisplayButton()->isEnabled());
    page.clearOnStopBox()->setChecked(false);
    page.OnClearOnStop();
    // Switching the option off again turns the blank -1 into a real 0.0 and gives the reset button
    // back.
    EXPECT_EQ(g_SenderRecords[5].txBitRate, 0.0);
    EXPECT_TRUE(page.resetDisplayButton()->isEnabled());
}

// ---- The real engine on loopback ----

TEST_F(SenderStatisticsPage, StartSendsTheRowsDatagramsAndStopResetsTheButton) {
    const std::uint16_t port = fmtest::freePort();
    ASSERT_NE(port, 0);
    UdpSink sink(port);
    ASSERT_TRUE(sink.bound());
    udpRow(0, port);
    // Without a starter argument the page uses the real engine, so the button and status below are
    // driven by a real sending thread.
    CSenderStatistics& page = makePage();
    page.show();
    ASSERT_EQ(page.StartStopConnection(0), 0);
    EXPECT_EQ(page.startButton(0)->text(), "Stop #01");
    for (int i = 0; i < 3; ++i) {
        const std::vector<unsigned char> d = sink.receive(5000);
        ASSERT_EQ(d.size(), 1460u);
        EXPECT_EQ(std::count(d.begin(), d.end(), 0x5A), 1460);
    }
    ASSERT_EQ(page.StartStopConnection(0), 0);
    // The thread's end and the button's reset are separate events, the latter a job for the GUI
    // thread, so both are awaited while events are pumped.
    EXPECT_TRUE(pumpUntil([&] { return !IsSendThreadAlive(0) && page.startButton(0)->text() == "Start #01"; }));
    EXPECT_EQ(g_SenderRecords[0].threadActive, 0);
    EXPECT_TRUE(m_params.saw("row 0 1"));
}

TEST_F(SenderStatisticsPage, ShortRunWritesStartAndEndToTheExportFile) {
    const std::uint16_t port = fmtest::freePort();
    ASSERT_NE(port, 0);
    UdpSink sink(port);
    udpRow(0, port);
    ExportSettings& ex = g_Context.senderExport;
    const std::string path = m_env.file("sender-export.txt");
    std::strcpy(ex.fileName, path.c_str());
    ex.defined = 1;
    ex.enabled = 1;
    ex.connection[0] = 1;
    ex.maxSizeMB = 10;
    CSenderStatistics& page = makePage();
    ASSERT_EQ(page.StartStopConnection(0), 0);
    // OnExportStart was not called: with an enabled and defined export that includes the row,
    // starting the connection starts the export too.
    EXPECT_EQ(page.m_bExporting, 1);
    EXPECT_EQ(page.m_LastExportResult, 0);
    // Waiting for one datagram makes sure the run really sent something before it is stopped.
    ASSERT_FALSE(sink.receive(5000).empty());
    ASSERT_EQ(page.StartStopConnection(0), 0);
    // The file is read only once the thread is gone and its reset has been handled.
    ASSERT_TRUE(pumpUntil([&] { return !IsSendThreadAlive(0) && page.startButton(0)->text() == "Start #01"; }));
    const std::string text = readFile(path);
    const std::size_t start = text.find("Connection #01 (UDP) START\t");
    const std::size_t end = text.find("Connection #01 (UDP) END\t");
    EXPECT_NE(start, std::string::npos) << text;
    EXPECT_NE(end, std::string::npos) << text;
    EXPECT_LT(start, end);
    page.OnExportStop();
    EXPECT_EQ(page.m_bExporting, 0);
}

TEST_F(SenderStatisticsPage, QuickRunSeenByTheWorkerStillWritesStartAndEnd) {
    // The live status is already back to 0 when the queued refreshes run: each carries its own.
    ExportSettings& ex = g_Context.senderExport;
    const std::string path = m_env.file("quick.txt");
    std::strcpy(ex.fileName, path.c_str());
    ex.defined = 1;
    ex.enabled = 1;
    ex.connection[2] = 1;
    ex.maxSizeMB = 10;
    udpRow(2, 5001);
    CSenderStatistics& page = makePage();
    page.OnExportStart();
    ASSERT_EQ(page.m_bExporting, 1);
    // No thread is started here. The test sets the record's fields itself, which fixes the order
    // of status changes and refreshes exactly.
    const std::uint32_t generation = BeginSenderRun(2);
    g_SenderRecords[2].running = 1;
    g_SenderRecords[2].status = 1;
    m_host.refreshSenderConnection(2, generation);
    // The status drops before events are pumped. A refresh that read the live value when handled
    // would see 0 both times and miss the START.
    g_SenderRecords[2].status = 0;
    m_host.refreshSenderConnection(2, generation);
    m_host.refreshSenderConnection(2, generation - 1);  // an earlier run's: dropped
    ASSERT_TRUE(pumpUntil([&] { return readFile(path).find(" END\t") != std::string::npos; }, 5000));
    const std::string text = readFile(path);
    EXPECT_NE(text.find("Connection #03 (UDP) START\t"), std::string::npos);
    // The first and last matches are at the same place, so END was written exactly once.
    EXPECT_EQ(text.find("END\t"), text.rfind("END\t"));
    // No engine thread exists to end this run, so the test clears running itself.
    g_SenderRecords[2].running = 0;
}

}  // namespace

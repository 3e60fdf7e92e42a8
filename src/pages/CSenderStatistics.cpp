/*
 * Starts and stops sender connections and keeps the page's buttons, lists, export and summary in
 * step with the runtime records. A start runs in three stages: beginStartStop checks and launches
 * the row, a wait looks for the acknowledgement, and finishStart completes or abandons the run.
 * The wait blocks on a worker thread, processes events on the GUI thread, or becomes timer polls
 * for the scheduler. ResetStartButton brings a row back to idle and frees the page-wide controls
 * once no sender is active. RefreshConnection works out the controls from the records again, so
 * the stages call it freely.
 */
#include "pages/CSenderStatistics.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "controls/CxSkinButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "core/AddressRowState.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Formatting.h"
#include "core/Messages.h"
#include "engine/CnxThread.h"
#include "engine/StartabilityChecks.h"
#include "engine/export/StatisticsExport.h"
#include "engine/interfaces/InterfaceLists.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStatisticsRows.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "pages/SenderParametersLink.h"
#include "platform/GuiBridge.h"
#include "widgets/ColorRef.h"
#include "widgets/SystemColors.h"

using namespace controls;

namespace {

constexpr ColorRef kActiveFace = rgb(248, 252, 252);
constexpr ColorRef kActiveCaption = rgb(0, 0, 128);

QString rowText(const char* format, int cnx) {
    char text[32];
    // The row is counted from one and padded to two digits, so "Stop #%2.2d" with cnx 4 gives
    // "Stop #05". snprintf cuts a longer text to fit the buffer.
    std::snprintf(text, sizeof text, format, cnx + 1);
    return QString::fromLatin1(text);
}

const char* protocolLine(std::int32_t protocol) {
    switch (static_cast<TrafficProtocol>(protocol)) {
    case TrafficProtocol::Tcp: return "\nProtocol: TCP";
    case TrafficProtocol::Udp: return "\nProtocol: UDP";
    case TrafficProtocol::Sctp: return "\nProtocol: SCTP";
    // Every value other than the three above ends here, not just the ICMP one.
    default: return "\nProtocol: ICMP";
    }
}

// The Start button's tooltip: the row's description, its protocol and its counters.
QString startButtonToolTip(int cnx, const SenderRuntimeRecord& rec) {
    const ConnectionConfig& c = g_Context.sender[cnx];
    const bool udp = c.protocol == static_cast<std::int32_t>(TrafficProtocol::Udp);
    std::string text = g_SenderAddressRows[static_cast<std::size_t>(cnx)].parts().m_ToolTipText;
    text += protocolLine(c.protocol);
    // Packet counts are given for UDP only; the other protocols show N/A beside their byte counts.
    const std::string txPackets = udp ? FormatThousands(static_cast<std::int64_t>(rec.packetsSent.load())) : "N/A";
    const std::string rxPackets = udp ? FormatThousands(static_cast<std::int64_t>(rec.packetsReceived.load())) : "N/A";
    text += "\nTx Pkts=" + txPackets + " Bytes=" + FormatThousands(static_cast<std::int64_t>(rec.bytesSent.load()));
    text += "\nRx Pkts=" + rxPackets + " Bytes=" + FormatThousands(static_cast<std::int64_t>(rec.bytesReceived.load()));
    return QString::fromStdString(text);
}

}  // namespace

bool CSenderStatistics::unitary() { return g_Context.unitaryMode != 0; }

std::atomic_ref<std::uint8_t> CSenderStatistics::automaticRunning() {
    // The context holds a plain byte that several threads use. While such references exist, every
    // access to the byte has to go through one.
    return std::atomic_ref<std::uint8_t>(g_Context.automaticRunning);
}

void CSenderStatistics::updateMainButtons() {
    if (CxSkinButton* b = CxSkinButton::mainStartButton()) b->EnableButton(true);
}

void CSenderStatistics::stopBox(int id) {
    // No box appears while a scenario runs; the caller still has its result code to go by.
    if (theApp.m_bScenarioRunning.load() == 0)
        DeliverMessage(MessageRoute::Box, MessageText(id), MessageIcon::Error, true);
}

CSenderStatistics::ExportParametersDialog CSenderStatistics::s_exportParametersDialog;

CSenderStatistics::CSenderStatistics(QWidget* parent, SenderStarter starter)
    : QWidget(parent), m_starter(std::move(starter)), m_rows(std::make_unique<RuntimeStatisticsRows>()) {
    build();
    m_bExporting = 0;
    for (RunDuration& d : m_RunDuration) d.clear();
    UpdateExportButtons();
    m_StatsList->SetupColumns();
    m_DestinationList->SetupRows();
    showModeLabel();
    // Started last, when the durations and the widgets that OnTimer works on are ready.
    m_timer->start();
}

CSenderStatistics::~CSenderStatistics() {
    // The heading labels go with the page; the table skips destroyed labels.
    if (g_pSenderStatistics == this) g_pSenderStatistics = nullptr;
}

void CSenderStatistics::setExportParametersDialog(ExportParametersDialog dialog) {
    s_exportParametersDialog = std::move(dialog);
}

void CSenderStatistics::keyPressEvent(QKeyEvent* e) {
    // Enter and Escape do nothing on the page.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: e->accept(); return;
    default: QWidget::keyPressEvent(e);
    }
}

void CSenderStatistics::showModeLabel() {
    m_lblUnitaryMode->setVisible(unitary());
    m_lblAutomaticMode->setVisible(!unitary());
}

// Changes the look only, not the running flag. The caption names what the next press will do, so
// an active row reads "Stop".
void CSenderStatistics::applyStartButtonLook(int cnx, bool active) {
    CxSkinButton* b = m_btnStart[static_cast<std::size_t>(cnx)];
    b->setText(rowText(active ? "Stop #%2.2d" : "Start #%2.2d", cnx));
    b->SetBkColor(active ? kActiveFace : GetSysColor(kColorBtnFace));
    b->SetTextColor(active ? kActiveCaption : kBlack);
    b->update();
}

void CSenderStatistics::setStopAllLook(bool enabled) {
    m_btnStopAllConnections->setEnabled(enabled);
    m_btnStopAllConnections->SetBkColor(enabled ? kActiveFace : GetSysColor(kColorBtnFace));
    m_btnStopAllConnections->SetTextColor(enabled ? kActiveCaption : kBlack);
    m_btnStopAllConnections->update();
}

void CSenderStatistics::setExportStopLook(bool enabled) {
    m_btnExportStop->setEnabled(enabled);
    m_btnExportStop->SetBkColor(enabled ? kActiveFace : GetSysColor(kColorBtnFace));
    m_btnExportStop->SetTextColor(enabled ? kActiveCaption : kBlack);
}

// ---- Start and stop ----

int CSenderStatistics::StartStopConnection(int cnx) {
    // The result is 28 when the start could not be launched and 27 when it was not acknowledged in
    // time. Zero covers a good start, but also a stop, an invalid row and a refused request, so it
    // does not prove that the row is running.
    if (cnx < 0 || cnx >= kConnectionCount) return 0;
    int result = 0;
    if (!platform::OnGuiThread()) {
        // Begin and finish on the GUI thread; the 4 s wait stays on the caller's thread.
        bool begun = false;
        // The job writes to locals of this frame, which relies on CallOnGui returning only after
        // the job has run.
        if (!platform::CallOnGui([&] { begun = beginStartStop(cnx, result); })) return 0;
        if (!begun) return result;
        const bool acknowledged = WaitSenderStartAcknowledge(cnx, m_starter);
        platform::CallOnGui([&] { result = finishStart(cnx, acknowledged); });
        return result;
    }
    const TrafficStartScope starting;
    if (!beginStartStop(cnx, result)) return result;
    // Events are processed during the wait so that repaints and queued redraws go on, while the
    // user's clicks and keys are held back. Timers still fire, and m_starting keeps them from
    // starting this row a second time.
    const bool acknowledged = WaitSenderStartAcknowledge(
        cnx, m_starter, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    return finishStart(cnx, acknowledged);
}

// Returns without waiting, so the GUI thread stays free. The outcome is settled later by
// pollSchedulerStart, and the result code is not passed on.
void CSenderStatistics::startStopForScheduler(int cnx) {
    if (cnx < 0 || cnx >= kConnectionCount) return;
    int result = 0;
    if (!beginStartStop(cnx, result)) return;
    pollSchedulerStart(cnx, m_starter.nowMs());
}

void CSenderStatistics::pollSchedulerStart(int cnx, std::uint32_t startMs) {
    if (g_SenderRecords[cnx].running == 1) {
        finishStart(cnx, true);
        return;
    }
    // startMs is the time of the launch and is handed on unchanged from poll to poll, so the limit
    // covers the whole wait and not one interval.
    if (m_starter.nowMs() - startMs >= kStartAcknowledgeMs) {
        finishStart(cnx, WaitSenderStartAcknowledge(cnx, m_starter));  // one last look, and the trace
        return;
    }
    // The page is the timer's context object, so a pending poll is dropped if the page is
    // destroyed.
    QTimer::singleShot(kStartPollMs, this, [this, cnx, startMs] { pollSchedulerStart(cnx, startMs); });
}

// Returns true only when a start has been launched, and the caller then owes a wait and a call to
// finishStart. False means that nothing is left to do: the row was stopped, refused or failed to
// launch.
bool CSenderStatistics::beginStartStop(int cnx, int& result) {
    result = 0;
    SenderRuntimeRecord& rec = g_SenderRecords[cnx];
    if (m_starting[static_cast<std::size_t>(cnx)]) return false;  // already being started
    // In Automatic mode an idle row may start only during an automatic run. A running row passes
    // this test, so it can be stopped in either mode.
    if (rec.running == 0 && !unitary() && automaticRunning().load() == 0) return false;
    AddressRowState& row = g_SenderAddressRows[static_cast<std::size_t>(cnx)];
    // commonEnd lowers this flag again, so each path from here on has to end there, directly or
    // through finishStart.
    row.m_bSkipNextAutoComplete = 1;
    if (rec.running != 0) {
        // Noted while the record is still marked running, since stopSteps clears that mark.
        MarkSenderStopAsked(cnx);
        stopSteps(cnx);
        commonEnd(cnx);
        return false;
    }
    rec.errorExported = 0;
    // Resolving the interface and the forced check both work on the row's settings, so they come
    // before the launch.
    ResolveConnectionInterface(&g_Context.sender[cnx], &row, cnx);
    senderParametersPage().CheckConnection(cnx, true);
    applyStartButtonLook(cnx, true);
    senderParametersPage().m_bCopyToolsEnabled = 0;
    if (!BeginSenderStart(cnx, m_starter)) {
        stopBox(175);
        result = 28;
        stopSteps(cnx);
        commonEnd(cnx);
        return false;
    }
    // Set only after a successful launch. finishStart lowers it whatever the outcome; left set, it
    // would refuse every later start or stop of this row.
    m_starting[static_cast<std::size_t>(cnx)] = true;
    return true;
}

int CSenderStatistics::finishStart(int cnx, bool acknowledged) {
    m_starting[static_cast<std::size_t>(cnx)] = false;
    if (!acknowledged) {
        // The run is abandoned: its thread, if it acknowledges later, ends without sending, and
        // its calls carry a generation that is no longer the row's, so the button is reset here.
        AbandonSenderStart(cnx);
        stopSteps(cnx);
        applyStartButtonLook(cnx, false);
        commonEnd(cnx);
        return 27;
    }
    if (!mainWindowPage().senderSummaryOn()) mainWindowPage().EnableSenderSummary(true);
    // The first start to get this far opens the export if it is enabled; later ones find it
    // already running.
    if (m_bExporting == 0 && LoadSharedByte(g_Context.senderExport.enabled)) OnExportStart();
    RunDuration& d = m_RunDuration[static_cast<std::size_t>(cnx)];
    // Zero seconds means no time limit. Otherwise the time counts from here, after the
    // acknowledgement, so the wait does not shorten the run.
    if (d.seconds != 0) d.arm(m_starter.steadySeconds());
    senderParametersPage().EnableConnectionRow(cnx, false);
    m_btnResetDisplay->setEnabled(false);
    const bool active = IsAnySenderCnxActive();
    if (unitary()) {
        setStopAllLook(IsAnySenderCnxTransmitting());
        m_chkClearOnStop->setEnabled(!active);
        senderParametersPage().enableModeRadios(false);
    }
    // The branches that test for no active sender apply when the connection has already ended by
    // now. They release controls that were locked for the start, such as the copy tools that
    // beginStartStop switched off.
    if (CountStartableIdleSenderCnx() == 0) {
        m_btnStartAllConnections->setEnabled(false);
    } else if (!unitary() && automaticRunning().load() == 0 && !active) {
        m_btnStartAllConnections->setEnabled(true);
        senderParametersPage().enableAutoParameters(true);
        senderParametersPage().m_bCopyToolsEnabled = 1;
        senderParametersPage().enableModeRadios(true);
    } else if (unitary() && !active) {
        senderParametersPage().m_bCopyToolsEnabled = 1;
    }
    commonEnd(cnx);
    return 0;
}

// Refreshes once more before the running mark is cleared, so the display and export still see the
// row as running. Clearing the duration ends the time limit of the stopped run.
void CSenderStatistics::stopSteps(int cnx) {
    RefreshConnection(cnx);
    g_SenderRecords[cnx].running = 0;
    updateMainButtons();
    m_RunDuration[static_cast<std::size_t>(cnx)].clear();
}

void CSenderStatistics::commonEnd(int cnx) {
    RefreshStatistics(true);
    g_SenderAddressRows[static_cast<std::size_t>(cnx)].m_bSkipNextAutoComplete = 0;
    // RefreshStatistics has just set this button by RefreshConnection's own rule, so this line
    // must follow it to have the last word.
    m_btnStartAllConnections->setEnabled(CanStartAnySenderCnx());
}

void CSenderStatistics::ResetStartButton(int cnx) {
    if (cnx < 0 || cnx >= kConnectionCount) return;
    SenderRuntimeRecord& rec = g_SenderRecords[cnx];
    applyStartButtonLook(cnx, false);
    rec.running = 0;
    // During an automatic run the row stays locked, although its connection has ended.
    if (automaticRunning().load() == 0) senderParametersPage().EnableConnectionRow(cnx, true);
    // Both marks are down before the test for active senders below, so this row no longer counts
    // through them.
    rec.threadActive = 0;
    RefreshConnection(cnx);
    // The page-wide controls are shared, so they stay as they are until the last active sender has
    // ended.
    if (IsAnySenderCnxActive()) return;
    if (automaticRunning().load() == 0) m_btnStartAllConnections->setEnabled(CanStartAnySenderCnx());
    const bool clearOnStop = g_Context.clearOnStop != 0;
    // Unitary mode frees the controls at once. Automatic mode does so only when its run is over
    // and at least one sender can start.
    if (unitary()) {
        senderParametersPage().m_bCopyToolsEnabled = 1;
        m_btnResetDisplay->setEnabled(!clearOnStop);
        setStopAllLook(false);
        m_chkClearOnStop->setEnabled(true);
        senderParametersPage().enableModeRadios(true);
    } else if (automaticRunning().load() == 0 && CanStartAnySenderCnx()) {
        m_btnStartAllConnections->setEnabled(true);
        senderParametersPage().enableAutoParameters(true);
        senderParametersPage().m_bCopyToolsEnabled = 1;
        m_btnResetDisplay->setEnabled(!clearOnStop);
        setStopAllLook(false);
        m_chkClearOnStop->setEnabled(true);
        senderParametersPage().enableModeRadios(true);
    }
}

// ---- Refreshes ----

void CSenderStatistics::RefreshConnection(int cnx) {
    if (cnx < 0 || cnx >= kConnectionCount) return;
    refreshConnectionAs(cnx, g_SenderRecords[cnx].status);
}

// Takes the status as an argument, so a caller can show one that differs from the record's present
// value; RefreshConnection passes the record's own.
void CSenderStatistics::refreshConnectionAs(int cnx, std::int32_t status) {
    if (cnx < 0 || cnx >= kConnectionCount) return;
    if (theApp.m_bStopRequested.load() != 0) return;
    if (theApp.m_bScenarioRunning.load() != 0) mainWindowPage().updateAutomationSenderRow(cnx);
    SenderRuntimeRecord& rec = g_SenderRecords[cnx];
    CxSkinButton* button = m_btnStart[static_cast<std::size_t>(cnx)];
    // Enables the button on the status alone. The startability test that follows may still switch
    // it off, so the order matters.
    if (unitary() && (status == 0 || status == 1)) {
        button->setEnabled(true);
        button->setToolTip(startButtonToolTip(cnx, rec));
    }
    if (IsSenderCnxStartable(cnx)) {
        if (status == static_cast<std::int32_t>(SenderStatus::WaitingEcho)) {
            button->setText(rowText("... #%2.2d", cnx));
            button->setEnabled(false);
        }
    } else {
        button->setEnabled(false);
    }
    m_StatsList->refreshLines();
    m_DestinationList->refreshLines();

    // Start All needs an idle startable row and Unitary mode here; callers with another rule set
    // the button after this refresh.
    m_btnStartAllConnections->setEnabled(CountStartableIdleSenderCnx() != 0 && unitary());
    updateMainButtons();
    const bool active = IsAnySenderCnxActive();
    if (unitary()) {
        setStopAllLook(IsAnySenderCnxTransmitting());
        m_chkClearOnStop->setEnabled(!active);
        m_btnResetDisplay->setEnabled(!active);
    } else {
        const bool idle = automaticRunning().load() == 0 && !active;
        m_chkClearOnStop->setEnabled(idle);
        m_btnResetDisplay->setEnabled(idle);
    }
    UpdateExportButtons();
    g_SenderRecordsShown[cnx] = rec;

    const ExportSettings& ex = g_Context.senderExport;
    // A status that was already exported writes nothing, so repeated refreshes do not repeat the
    // transition.
    if (m_bExporting != 0 && LoadSharedByte(ex.enabled) && status != rec.exportedStatus) {
        if (LoadSharedByte(ex.connection[cnx]) && status == static_cast<std::int32_t>(SenderStatus::Sending))
            SetExportState(2);
        WriteExportTransition(ExportSide::Sender, exportFileOf(ExportSide::Sender), cnx, status, ex.maxSizeMB);
        // The shown copy was taken before the transition was written, so the exported status is
        // carried over separately.
        g_SenderRecordsShown[cnx].exportedStatus = rec.exportedStatus.load();
    }

    // The summary goes off only when no sender is active and no automatic run is going on, so it
    // stays up between the connections of such a run.
    if (!active && automaticRunning().load() == 0) mainWindowPage().EnableSenderSummary(false);
    else if (!mainWindowPage().senderSummaryOn()) mainWindowPage().EnableSenderSummary(true);
}

// With all set, every row is redrawn and no periodic lines are exported. Without it, only running
// rows are redrawn and the export receives its lines.
void CSenderStatistics::RefreshStatistics(bool all) {
    for (int i = 0; i < kConnectionCount; ++i)
        if (all || g_SenderRecords[i].running != 0) RefreshConnection(i);
    // Taken after the redraws and before the export, which writes from this shown copy.
    g_SenderRecordsShown = g_SenderRecords;
    if (m_bExporting != 0 && !all)
        WriteExportLines(ExportRecords::Shown, nullptr, ExportSide::Sender, exportFileOf(ExportSide::Sender), false, -1,
                         g_Context.senderExport.maxSizeMB, false, nullptr);
}

void CSenderStatistics::OnTimer() {
    const std::int64_t now = m_starter.steadySeconds();
    for (int i = 0; i < kConnectionCount; ++i) {
        RunDuration& d = m_RunDuration[static_cast<std::size_t>(i)];
        // StartStopConnection toggles, so the running test is essential: on an idle row the
        // expired time would start a connection instead of stopping one.
        if (d.expired(now) && g_SenderRecords[i].running != 0) StartStopConnection(i);
    }
    int p = m_ExportProgress->value() + 1;
    // The bar only shows activity, not real progress: after 100 it goes back to 0.
    if (p > 100) p = 0;
    m_ExportProgress->SetPos(p);
    if (m_bExporting == 0) m_ExportProgress->hide();
}

// The receiver page's start and stop, statistics refresh and export.
#include "pages/CReceiver.h"

#include <QApplication>
#include <QPushButton>
#include <QThread>

#include "controls/ACEdit.h"
#include "controls/CxSkinButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MyComboBox.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "core/ReceiverPageState.h"
#include "engine/StartabilityChecks.h"
#include "engine/export/StatisticsExport.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/receiver/ReceiverStart.h"
#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "pages/PageHooks.h"
#include "widgets/SystemColors.h"

namespace {

constexpr controls::ColorRef kActiveFace = controls::rgb(248, 252, 252);

// Without an application object the answer is false, so callers take the queued path.
bool onGuiThread() { return qApp != nullptr && QThread::currentThread() == qApp->thread(); }

void activeLook(CxSkinButton* b, bool active) {
    b->SetBkColor(active ? kActiveFace : controls::GetSysColor(controls::kColorBtnFace));
    if (active) b->SetTextColor(controls::kNavy);
    // The button is enabled exactly when it has the active look, so callers need no separate
    // setEnabled.
    b->setEnabled(active);
    b->update();
}

// Runs with the wait cursor and restores it however it leaves.
struct WaitCursor {
    // Qt keeps override cursors on a stack, so each set needs exactly one restore; tying the pair
    // to a scope keeps them balanced on early returns as well.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

void CReceiver::UpdateStartStopButtons() {
    if (!m_bStartButtonsLive) return;
    bool canStart = false;
    // The search ends at the first startable row, since one is enough to allow a start. The reason
    // is required by the call but not used here.
    for (int n = 0; n < kConnectionCount && !canStart; ++n) {
        int reason = 0;
        canStart = IsReceiverCnxStartable(n, &reason);
    }
    // While receiving the Start button stays off and Stop stays on: a second start would run
    // every row twice.
    m_btnStartReceiving->setEnabled(canStart && !m_bReceiving);
    if (CxSkinButton* main = CxSkinButton::mainStartButton()) main->EnableButton(canStart);
    // Stop is only ever switched off here, and only while idle. Switching it on is left to
    // BeginStartReceiving, so a refresh during a run can't take it away.
    if (!m_bReceiving) activeLook(m_btnStopReceiving, false);
}

// A negative callAccepted means "read it from the row's record". Zero or more is a value seen
// earlier, and it takes precedence over the record in what is shown and exported.
void CReceiver::RefreshConnection(int row, int callAccepted) {
    if (row < 0 || row >= kConnectionCount) return;
    const auto i = static_cast<std::size_t>(row);
    if (!onGuiThread()) {
        // The accepted flag is read now, on the calling thread, and travels with the posted call.
        // If a connection is accepted and closed before the GUI thread gets to it, the posted call
        // still carries 1 and the brief acceptance is shown and exported; reading the flag later
        // would find 0.
        const int seen = callAccepted >= 0 ? callAccepted : g_ReceiverRecords[i].callAccepted.load();
        QMetaObject::invokeMethod(this, [this, row, seen] { RefreshConnection(row, seen); }, Qt::QueuedConnection);
        return;
    }
    ReceiverRuntimeRecord& r = g_ReceiverRecords[i];
    const bool tcp = record(row).protocol == static_cast<std::int32_t>(TrafficProtocol::Tcp);
    // A TCP row has throughput to measure only once a call was accepted, while a row of another
    // protocol qualifies as soon as it has started. Otherwise the rates in the record stay as they
    // are.
    if ((tcp && r.callAccepted == 1) || (!tcp && r.started == 1)) {
        ConnectionHistory& h = g_History[static_cast<std::size_t>(kReceiverHistoryBase + row)];
        double bitRate = -1.0;
        double packetRate = -1.0;
        GetThroughput(h.receivedSeries, &bitRate, &packetRate, -1);
        r.rxBitRate = bitRate;
        r.rxPacketRate = packetRate;
        GetThroughput(h.sentSeries, &bitRate, &packetRate, -1);
        r.txBitRate = bitRate;
        r.txPacketRate = packetRate;
    }
    if (theApp.m_bScenarioRunning.load() != 0 && g_pMainWindow != nullptr) g_pMainWindow->updateAutomationReceiverRow(row);
    const int accepted = callAccepted >= 0 ? callAccepted : r.callAccepted.load();
    g_ReceiverRecordsShown[i] = r;
    // The copy made above holds the record's present flag, so the value seen by the poster has to
    // be written after it.
    g_ReceiverRecordsShown[i].callAccepted = static_cast<std::uint8_t>(accepted);
    m_StatsList->refreshLines();
    if (m_bExporting) {
        const ExportSettings& e = g_Context.receiverExport;
        // State 2 needs an accepted call, an enabled export and this connection among the exported
        // ones. The transition line below depends on something else: that the flag differs from
        // the one last noted for the export.
        if (accepted == 1 && LoadSharedByte(e.enabled) && LoadSharedByte(e.connection[i])) SetExportState(2);
        if (accepted != r.exportedAccepted)
            WriteExportTransition(ExportSide::Receiver, exportFileOf(ExportSide::Receiver), row, accepted, e.maxSizeMB);
    }
}

// Refreshes every row and then writes the export lines. The order matters because the lines are
// taken from the shown records, which must first have been copied for all rows.
void CReceiver::RefreshStatistics() {
    for (int n = 0; n < kConnectionCount; ++n) {
        RefreshConnection(n);
        UpdateRowButtonTip(n);
        g_ReceiverRecordsShown[static_cast<std::size_t>(n)] = g_ReceiverRecords[static_cast<std::size_t>(n)];
    }
    m_StatsList->refreshLines();
    if (m_bExporting)
        WriteExportLines(ExportRecords::Shown, nullptr, ExportSide::Receiver, exportFileOf(ExportSide::Receiver), false,
                         0, g_Context.receiverExport.maxSizeMB, false, nullptr);
}

void CReceiver::OnResetDisplay() {
    for (int n = 0; n < kConnectionCount; ++n) {
        ReceiverRuntimeRecord& r = g_ReceiverRecords[static_cast<std::size_t>(n)];
        r.bytesSent = 0;
        r.bytesReceived = 0;
        r.packetsSent = 0;
        r.packetsReceived = 0;
        r.lastReceiveTick = 0;
        r.receiveIntervalCount = 0;
        r.receiveIntervalSum = 0;
        r.receiveIntervalMean = 0;
        r.echoCount = 0;
        r.echoTimeSum = 0;
        r.echoTimeMean = 0;
        // Rates, jitter and sequence errors go to -1, not to 0 like the counters, which keeps "no
        // value" apart from a measured zero.
        r.txBitRate = -1.0;
        r.rxBitRate = -1.0;
        r.txPacketRate = -1.0;
        r.rxPacketRate = -1.0;
        r.jitterMean = -1.0;
        r.sequenceErrors = -1.0;
        ConnectionHistory& h = g_History[static_cast<std::size_t>(kReceiverHistoryBase + n)];
        // RefreshConnection computes the rates from these series. Without resetting them, the
        // refresh at the end would bring back rates from before the reset for a running row. The
        // started and accepted flags are left alone, so running rows go on.
        h.sentSeries.reset();
        h.receivedSeries.reset();
    }
    RefreshStatistics();
}

// All six input controls of a row are switched together, without regard to its mode or protocol.
void CReceiver::setRowEditable(int n, bool editable) {
    const auto i = static_cast<std::size_t>(n);
    m_edtAddress[i]->setEnabled(editable);
    m_edtPort[i]->setEnabled(editable);
    m_cboProtocol[i]->setEnabled(editable);
    m_cboMode[i]->setEnabled(editable);
    m_btnRow[i]->setEnabled(editable);
    m_btnInterface[i]->setEnabled(editable);
}

// Prepares the page before the first row starts. Auto-completion stays off from here until
// EndStartReceiving restores the configured setting.
void CReceiver::BeginStartReceiving() {
    theApp.m_bAutoCompleteActive = 0;
    if (g_pSenderStatistics != nullptr) refreshSenderStatistics();
    // Both flags are raised before any row starts: the start loop runs only while m_bReceiving is
    // set, and a second OnStartReceiving is turned away by it.
    m_bReceiving = 1;
    g_ReceiverPageState.m_bReceiving = true;
    CxSkinButton::UpdateMainStartStop();
    for (int n = 0; n < kConnectionCount; ++n) RefreshConnectionRow(true, n);
    g_bReceiverRowCopyEnabled = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        rowState(n).m_bSkipNextAutoComplete = 1;
        setRowEditable(n, false);
    }
    for (CMyEdit* h : m_headers) h->setToolTip(QString());
    m_btnStartReceiving->setEnabled(false);
    activeLook(m_btnStopReceiving, true);
    beginReceiverRows();
    // This puts the export into its waiting state, 1 when enabled, before OnExportStart opens the
    // file. State 2 follows later, when RefreshConnection sees an accepted call on an exported
    // row.
    UpdateExportButtons();
    if (g_pMainWindow != nullptr) g_pMainWindow->EnableReceiverSummary(true);
    if (LoadSharedByte(g_Context.receiverExport.enabled)) OnExportStart();
    // Must come after UpdateExportButtons, because applyExportState enables this button again in
    // states 0 and 1.
    m_btnExportParameters->setEnabled(false);
}

// True means that the row's thread was started and its acknowledgement is still to be awaited. On
// false the caller skips both the wait and FinishRow and goes on to the next row.
bool CReceiver::StartRow(int i) {
    switch (beginReceiverRow(i)) {
    case ReceiverRowStart::AwaitAck:
        return true;
    case ReceiverRowStart::NoThread:
        // A scenario gets the text as the receiver side's error; otherwise a box.
        DeliverMessage(theApp.m_bScenarioRunning ? MessageRoute::SideError : MessageRoute::Box, MessageText(170),
                       MessageIcon::Error, false);
        return false;
    default:
        return false;
    }
}

void CReceiver::FinishRow(int i, bool seen) { finishReceiverRow(i, seen); }

void CReceiver::EndStartReceiving() {
    // Runs even when a stop cut the start loop short, so the display matches whatever rows did
    // start.
    RefreshStatistics();
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
}

int CReceiver::WaitStartAcknowledge(int i) {
    // The window keeps drawing and taking the threads' posts; the user's input waits.
    const bool seen = waitReceiverAcknowledge(i, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    return seen ? 1 : 0;
}

// Rows start strictly one after another: each one that needs an acknowledgement is waited for and
// finished before the next begins. Waiting processes events, so other page methods can run in the
// middle of this loop.
void CReceiver::OnStartReceiving() {
    if (m_bReceiving) return;
    const WaitCursor wait;
    const TrafficStartScope starting;
    BeginStartReceiving();
    // A box of the start (the export's, a row's) keeps the event loop running: a stop that came
    // meanwhile (a session end's close) ends the start, no further row starts.
    for (int i = 0; i < kConnectionCount && m_bReceiving.load() != 0; ++i)
        if (StartRow(i)) FinishRow(i, WaitStartAcknowledge(i) == 1);
    EndStartReceiving();
}

void CReceiver::StartIfDefined() {
    if (CanStartAnyReceiverCnx()) OnStartReceiving();
}

void CReceiver::OnStopReceiving() {
    theApp.m_bAutoCompleteActive = 0;
    // Cleared before the rows are stopped, so a start loop that is still waiting further up the
    // call stack ends at its next test.
    m_bReceiving = 0;
    g_ReceiverPageState.m_bReceiving = false;
    stopReceiverRows();  // the threads end on their own; nothing waits for them
    for (int n = 0; n < kConnectionCount; ++n) {
        rowState(n).m_bSkipNextAutoComplete = 0;
        setRowEditable(n, true);
        // Called after setRowEditable, which enables everything in the row; whatever this call
        // sets according to the mode is then not overwritten.
        OnWorkingModeChanged(n);
        RefreshConnectionRow(true, n);
    }
    UpdateFromConfig();
    if (g_pSenderStatistics != nullptr) refreshSenderStatistics();
    m_headers[kHeaderAddress]->setToolTip(QString::fromLatin1(MessageText(221)));
    m_headers[kHeaderPort]->setToolTip(QString::fromLatin1(MessageText(222)));
    m_headers[kHeaderProtocol]->setToolTip(QString::fromLatin1(MessageText(223)));
    m_btnResetDisplay->setEnabled(true);
    m_btnStartReceiving->setEnabled(true);
    activeLook(m_btnStopReceiving, false);
    g_bReceiverRowCopyEnabled = 1;
    // The export file is still open at this point, so the final figures are written to it before
    // OnExportStop closes it.
    RefreshStatistics();
    if (g_pMainWindow != nullptr) g_pMainWindow->EnableReceiverSummary(false);
    if (LoadSharedByte(g_Context.receiverExport.enabled)) {
        OnExportStop();
        // OnExportStop has cleared m_bExporting, so from here on a late request for state 2 is
        // refused and the waiting state stays.
        SetExportState(1);
    }
    m_btnExportParameters->setEnabled(true);
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
    CxSkinButton::UpdateMainStartStop();
}

// Requests outside 0 to 3 are dropped, as are state 2 without an open export and state 3 during
// one. May be called from any thread; the widgets are touched only on the GUI thread.
void CReceiver::SetExportState(int state) {
    if (state < 0 || state > 3) return;
    if (state == 2 && !m_bExporting) return;
    if (state == 3 && m_bExporting) return;
    // The state is stored before posting, and the posted call reads it when it runs. If 2 and then
    // 1 are requested in quick succession, both posted calls apply 1 and the display can't end on
    // the older state.
    m_ExportState = state;
    if (!onGuiThread()) {
        QMetaObject::invokeMethod(this, [this] { applyExportState(); }, Qt::QueuedConnection);
        return;
    }
    applyExportState();
}

void CReceiver::applyExportState() {
    const int state = m_ExportState.load();
    m_btnExportStart->hide();
    m_btnExportStop->hide();
    m_ExportStatus->show();
    // One flag at most is set for a state, which gives black for 0, navy for 1, green for 2 and
    // red for 3.
    m_ExportStatus->m_bBlackText = state == 0;
    m_ExportStatus->m_bNavyText = state == 1;
    m_ExportStatus->m_bGreenText = state == 2;
    m_ExportStatus->m_bRedText = state == 3;
    const char* texts[] = {MessageText(217), MessageText(214), MessageText(215),
                           MessageText(216)};
    // The state indexes the four texts directly; the range check in SetExportState keeps it inside
    // the array.
    m_ExportStatus->setText(QString::fromLatin1(texts[state]));
    m_btnExportParameters->setEnabled(state <= 1);
    // The progress bar is visible in state 2 alone, and its visibility is also what makes
    // OnExportTimer advance it.
    m_ExportProgress->setVisible(state == 2);
    m_ExportStatus->update();
}

// Brings the export controls in line with the settings: a defined and enabled export waits in
// state 1, anything else is shown as state 0.
void CReceiver::UpdateExportButtons() {
    const ExportSettings& e = g_Context.receiverExport;
    if (e.defined) {
        if (g_bReceiverRunning.load() == 1) {
            activeLook(m_btnExportStop, false);
            m_btnExportStart->setEnabled(true);
        }
        SetExportState(LoadSharedByte(e.enabled) ? 1 : 0);
        return;
    }
    activeLook(m_btnExportStop, false);
    m_btnExportStart->setEnabled(false);
    SetExportState(0);
}

void CReceiver::OnExportStart() {
    m_LastExportResult = 0;
    ExportSettings& e = g_Context.receiverExport;
    const int result =
        OpenExportFile(exportFileOf(ExportSide::Receiver), e.fileName, ExportSide::Receiver, e.maxSizeMB);
    if (result == kExportOpened) {
        m_bExporting = 1;
        activeLook(m_btnExportStop, true);
        m_btnExportStart->setEnabled(false);
        m_btnExportParameters->setEnabled(false);
        return;
    }
    // Failure leaves m_bExporting untouched and is kept as a code: 17 when the file can't be
    // opened, 19 for any other result. Success leaves the 0 set at the top.
    m_LastExportResult = result == kExportCannotOpen ? 17 : 19;
}

void CReceiver::OnExportStop() {
    exportFileOf(ExportSide::Receiver).close();
    m_bExporting = 0;
    activeLook(m_btnExportStop, false);
    m_btnExportStart->setEnabled(true);
    m_btnExportParameters->setEnabled(true);
}

void CReceiver::OnExportParameters() {
    ExportSettings& e = g_Context.receiverExport;
    // Set before the dialog runs, as the dialog works on this same settings object.
    e.receiverSide = 1;
    if (!pagehooks::runExportDialog(this, e)) return;
    // A cancelled dialog has already returned. A running export is closed first, and it stops
    // being defined if the dialog disabled it; without a running export, accepting the dialog is
    // what makes it defined.
    if (m_bExporting) {
        OnExportStop();
        if (!LoadSharedByte(e.enabled)) e.defined = 0;
    } else {
        e.defined = 1;
    }
    UpdateExportButtons();
}

void CReceiver::OnExportTimer() {
    if (!m_ExportProgress->isVisible()) return;
    const int next = m_ExportProgress->m_nPosition + 1;
    // The position runs from 0 to 100 and then starts over: at 100 the next value would be 101, so
    // it becomes 0. It shows activity, not an amount done.
    m_ExportProgress->SetPos(next > 100 ? 0 : next);
}

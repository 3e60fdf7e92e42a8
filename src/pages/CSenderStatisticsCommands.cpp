// The page's commands: Start All, Stop All, the Automatic mode, Reset Display, Clear on Stop,
// the export, the refill from the configuration block and the row operations of the threads.
#include "pages/CSenderStatistics.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "controls/CxSkinButton.h"
#include "controls/GradientProgressCtrl.h"
#include "controls/MyEdit.h"
#include "controls/MyListCtrl.h"
#include "controls/MyListCtrl2.h"
#include "core/ContextBlock.h"
#include "core/FlowmillApp.h"
#include "core/Messages.h"
#include "engine/CnxThread.h"
#include "engine/StartabilityChecks.h"
#include "engine/export/StatisticsExport.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/ConnectionPages.h"
#include "pages/MainWindowLink.h"
#include "pages/SenderParametersLink.h"

// Turns button presses and configuration changes into starts and stops of the rows and into the
// state of the controls. Starting has two paths: in unitary mode the rows are started one after
// another here, otherwise the scheduler thread takes over. Stopping is the same for both and
// signals that thread last. The commands share the sender records, the configuration block and
// m_bExporting with the rest of the page. For the export, SetExportState picks the status text,
// and UpdateExportButtons derives the buttons from `defined` and m_bExporting.
void CSenderStatistics::OnStartAll() {
    const TrafficStartScope starting;
    SenderParametersLink& page = senderParametersPage();
    page.showWaitCursor(true);
    if (!mainWindowPage().senderSummaryOn()) mainWindowPage().EnableSenderSummary(true);
    if (unitary()) {
        for (int i = 0; i < kConnectionCount; ++i) {
            const SenderRuntimeRecord& rec = g_SenderRecords[i];
            // StartStopConnection toggles, so the test of `running` keeps Start All from stopping
            // a row that already runs. Each call can wait up to 4,000 ms while events are still
            // handled, so the record is tested afresh just before its own row.
            if (rec.running == 0 && IsSenderCnxStartable(i) && rec.status == 0) StartStopConnection(i);
        }
    } else {
        StartAutomatic();
    }
    page.showWaitCursor(false);
}

// Raises the running flag before the scheduler thread is created, so it is already set when the
// thread takes its first step; a failed creation takes it down again.
void CSenderStatistics::StartAutomatic() {
    automaticRunning().store(1);
    SenderParametersLink& page = senderParametersPage();
    if (!unitary()) {
        m_btnStartAllConnections->setEnabled(false);
        m_btnExportParameters->setEnabled(false);
        setStopAllLook(true);
        m_chkClearOnStop->setEnabled(!IsAnySenderCnxActive());
        page.enableAutoParameters(false);
        page.m_bCopyToolsEnabled = 0;
    }
    if (!StartCnxThread()) {
        stopBox(175);
        automaticRunning().store(0);
        return;
    }
    // Reached only once the thread exists, so a failed start does not lock the choice of mode.
    page.enableModeRadios(false);
}

// Clears the automatic flag first, so it is already down while the rows stop. The auto-complete
// flag is held at 0 during the loop and then gets the configured value, not the one it had before
// the call.
void CSenderStatistics::OnStopAll() {
    automaticRunning().store(0);
    theApp.m_bAutoCompleteActive = 0;
    CxSkinButton* mainStart = CxSkinButton::mainStartButton();
    if (mainStart != nullptr) mainStart->m_busy = 1;
    setStopAllLook(false);
    // Only running rows are passed on, because the same call on an idle row would start it.
    for (int i = 0; i < kConnectionCount; ++i)
        if (g_SenderRecords[i].running != 0) StartStopConnection(i);
    if (mainStart != nullptr) mainStart->m_busy = 0;
    mainWindowPage().EnableSenderSummary(false);
    theApp.m_bAutoCompleteActive = g_Context.autoCompleteOn;
    g_CnxThreadEvent.set();  // ends the scheduler when it runs
}

void CSenderStatistics::OnResetDisplay() {
    for (SenderRuntimeRecord& r : g_SenderRecords) {
        r.clear();
        // Set after clear() so that the -1 stays; no real rate or count is negative, which keeps
        // it distinct from a measured 0.
        r.rxBitRate = r.txBitRate = r.txPacketRate = r.rxPacketRate = -1.0;
        r.jitterMean = r.sequenceErrors = r.rttMean = -1.0;
    }
    RefreshStatistics(true);
}

// Ticking only stores the choice and locks Reset Display. Unticking also wipes every sender record
// at once, and frees Reset Display only if no connection is active.
void CSenderStatistics::OnClearOnStop() {
    if (m_chkClearOnStop->isChecked()) {
        g_Context.clearOnStop = 1;
        m_btnResetDisplay->setEnabled(false);
        return;
    }
    g_Context.clearOnStop = 0;
    for (SenderRuntimeRecord& r : g_SenderRecords) r.clear();
    m_btnResetDisplay->setEnabled(!IsAnySenderCnxActive());
}

void CSenderStatistics::UpdateFromConfig() {
    for (int i = 0; i < kConnectionCount; ++i) {
        SenderRuntimeRecord& rec = g_SenderRecords[i];
        rec.status = 0;
        rec.exportedStatus = 0;
        // A row whose address is NO_ADDRESS keeps the button state it had; the others are enabled
        // only in unitary mode.
        if (std::strncmp(g_Context.sender[i].address, "NO_ADDRESS", sizeof g_Context.sender[i].address) != 0)
            m_btnStart[static_cast<std::size_t>(i)]->setEnabled(IsSenderCnxStartable(i) && unitary());
    }
    UpdateExportButtons();
    m_btnStartAllConnections->setEnabled(CanStartAnySenderCnx());
    if (unitary()) {
        setStopAllLook(IsAnySenderCnxTransmitting());
        m_chkClearOnStop->setEnabled(!IsAnySenderCnxActive());
    }
    m_StatsList->SetupColumns();
    m_DestinationList->SetupRows();
    m_chkClearOnStop->setChecked(g_Context.clearOnStop != 0);
    m_btnResetDisplay->setEnabled(g_Context.clearOnStop == 0);
    showModeLabel();
    ExportSettings& ex = g_Context.senderExport;
    if (LoadSharedByte(ex.enabled)) {
        // OnExportStop enables Start whatever the settings say, so UpdateExportButtons has to run
        // after it to apply `defined` again.
        if (m_bExporting != 0) OnExportStop();
        UpdateExportButtons();
        SetExportState(1);
    } else {
        ex.defined = 0;
        SetExportState(0);
    }
}

// ---- Export ----

void CSenderStatistics::OnExportStart() {
    m_LastExportResult = 0;
    ExportSettings& ex = g_Context.senderExport;
    const int r = OpenExportFile(exportFileOf(ExportSide::Sender), ex.fileName, ExportSide::Sender, ex.maxSizeMB);
    if (r == kExportOpened) {
        m_bExporting = 1;
        setExportStopLook(true);
        m_btnExportStart->setEnabled(false);
        m_btnExportParameters->setEnabled(false);
        SetExportState(1);
        return;
    }
    // A failed open leaves m_bExporting and the buttons as they were; the caller learns of it only
    // through this result.
    m_LastExportResult = r == kExportCannotOpen ? 16 : 18;
}

void CSenderStatistics::OnExportStop() {
    exportFileOf(ExportSide::Sender).close();
    m_bExporting = 0;
    setExportStopLook(false);
    m_btnExportStart->setEnabled(true);
    m_btnExportParameters->setEnabled(true);
}

void CSenderStatistics::OnExportParameters() {
    ExportSettings& ex = g_Context.senderExport;
    ex.receiverSide = 0;
    if (!s_exportParametersDialog) return;
    // The dialog edits a copy, so a cancel leaves the live settings alone, apart from
    // receiverSide, which was already set to 0.
    ExportSettings copy = ex;
    if (!s_exportParametersDialog(copy)) return;
    ex = copy;
    // The new settings are already stored here. A running export is closed rather than continued
    // with them, and it is not reopened.
    if (m_bExporting != 0) {
        OnExportStop();
        if (LoadSharedByte(ex.enabled)) {
            SetExportState(1);
        } else {
            ex.defined = 0;
            SetExportState(0);
        }
    } else if (LoadSharedByte(ex.enabled)) {
        ex.defined = 1;
        SetExportState(1);
    } else {
        ex.defined = 0;
        SetExportState(0);
    }
    // Comes last because it reads `defined`, which the branches above may have changed.
    UpdateExportButtons();
}

void CSenderStatistics::UpdateExportButtons() {
    if (g_Context.senderExport.defined == 0) {
        setExportStopLook(false);
        m_btnExportStart->setEnabled(false);
    } else if (m_bExporting != 0) {
        setExportStopLook(true);
        m_btnExportStart->setEnabled(false);
        m_btnExportParameters->setEnabled(false);
    } else {
        setExportStopLook(false);
        m_btnExportStart->setEnabled(true);
        m_btnExportParameters->setEnabled(true);
    }
}

void CSenderStatistics::SetExportState(int state) {
    struct Look {
        int text;
        bool parameters, bar;
        std::uint8_t red, green, black;
    };
    // Indexed by state. State 2, for example, takes {215, false, true, 0, 1, 0}: message 215 in
    // green, Parameters disabled, progress bar visible.
    static constexpr Look kLooks[] = {
        {217, true, false, 0, 0, 1}, {214, true, false, 0, 0, 0}, {215, false, true, 0, 1, 0}, {216, false, false, 1, 0, 0}};
    if (state < 0 || state > 3) return;
    // State 2 is taken only during an export and not twice in a row, so repeated requests cost no
    // redraw. State 3 needs m_bExporting back at 0, so a stop must clear the flag before asking
    // for it.
    if (state == 2 && (m_bExporting == 0 || m_shownExportState == 2)) return;
    if (state == 3 && m_bExporting != 0) return;
    const Look& look = kLooks[state];
    m_btnExportStart->hide();
    m_btnExportStop->hide();
    m_ExportStatus->m_bRedText = look.red;
    m_ExportStatus->m_bGreenText = look.green;
    m_ExportStatus->m_bBlackText = look.black;
    m_ExportStatus->setText(QString::fromUtf8(MessageText(look.text)));
    m_ExportStatus->show();
    m_ExportStatus->update();
    m_btnExportParameters->setEnabled(look.parameters);
    m_ExportProgress->setVisible(look.bar);
    m_shownExportState = state;
}

// ---- Row operations of the send threads ----

void CSenderStatistics::enableRowButton(int cnx, bool enable) {
    // Indexing the array is unchecked, so a number outside the connection range is dropped here.
    if (cnx < 0 || cnx >= kConnectionCount) return;
    m_btnStart[static_cast<std::size_t>(cnx)]->setEnabled(enable);
}

void CSenderStatistics::setRowButtonText(int cnx, const QString& text) {
    if (cnx < 0 || cnx >= kConnectionCount) return;
    m_btnStart[static_cast<std::size_t>(cnx)]->setText(text);
}

void CSenderStatistics::enableStopAllConnections(bool enable) { setStopAllLook(enable); }

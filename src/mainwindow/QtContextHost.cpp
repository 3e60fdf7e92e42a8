/*
 * Turns each context request into writes on the global engine records or into a call on the
 * dialog, its page operations or a stored callback. The recent list is read from the settings
 * store on construction and handed to the dialog; a later addition takes the same path through
 * list, store and dialog. The object holds references to the dialog and the store, so both must
 * outlive it.
 */
#include "mainwindow/QtContextHost.h"

#include "controls/CxSkinButton.h"
#include "core/FileCommands.h"
#include "engine/receiver/ReceiverContext.h"
#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"
#include "engine/stats/RuntimeStats.h"
#include "mainwindow/FlowmillDlg.h"
#include "platform/SettingsStore.h"

namespace {

// The -1.0 values are written after clear(), so they replace whatever it leaves in these fields.
// The loop runs over addresses because a list of plain values would change only copies.
void resetSender(SenderRuntimeRecord& r) {
    r.clear();
    for (auto* d : {&r.rxBitRate, &r.txBitRate, &r.txPacketRate, &r.rxPacketRate, &r.jitterMean,
                    &r.sequenceErrors, &r.rttMean})
        *d = -1.0;
}

void resetReceiver(ReceiverRuntimeRecord& r) {
    r.clear();
    for (auto* d : {&r.txBitRate, &r.rxBitRate, &r.txPacketRate, &r.rxPacketRate, &r.jitterMean, &r.sequenceErrors})
        *d = -1.0;
}

}  // namespace

// Stops at the first hit. The flags are loaded one after another, so a connection that starts or
// stops meanwhile may be missed: the answer is a snapshot.
bool AnyConnectionRuns() {
    for (int n = 0; n < kConnectionCount; ++n)
        if (g_SenderRecords[n].running.load() != 0 || g_ReceiverRecords[n].started.load() != 0) return true;
    return false;
}

QtContextHost::QtContextHost(CFlowmillDlg& dlg, platform::SettingsStore& store, std::function<void()> restartReceiver)
    : m_dlg(dlg), m_store(store), m_restartReceiver(std::move(restartReceiver)) {
    m_recent.load(m_store);
    m_dlg.setRecentContexts(m_recent.paths());
}

// Rings and index go back together, so a graph drawn next reads only zeros until new samples
// arrive. resetRuntimeRecords alone leaves this history as it is.
void QtContextHost::resetRuntimeStorage() {
    resetRuntimeRecords(true, true);
    for (ConnectionHistory& h : g_History) {
        h.sentSeries.reset();
        h.receivedSeries.reset();
        h.txRing.fill(0.0);
        h.rxRing.fill(0.0);
    }
    for (int n = 0; n < kConnectionCount; ++n) {
        g_SenderJitter[n] = SumCountSeries{};
        g_ReceiverJitter[n] = SumCountSeries{};
        g_SenderRtt[n] = RttSeries{};
        g_SenderSeqErrors[n] = CounterSeries{};
        g_ReceiverSeqErrors[n] = CounterSeries{};
    }
    g_SentTotalRing.fill(0.0);
    g_ReceivedTotalRing.fill(0.0);
    g_RingIndex = 0;
}

// Only the two flags change here; no thread is stopped or waited for.
void QtContextHost::clearRunFlags() {
    g_bReceiverRunning = 0;
    g_bFileReceiverStop = 0;
}

void QtContextHost::resetRuntimeRecords(bool senders, bool receivers) {
    for (int n = 0; n < kConnectionCount; ++n) {
        if (senders) resetSender(g_SenderRecords[n]);
        if (receivers) resetReceiver(g_ReceiverRecords[n]);
    }
}

void QtContextHost::closeExportFiles() { callPage(m_dlg.pageOperations().closeExportFiles); }

void QtContextHost::markExportFilesClosed() { callPage(m_dlg.pageOperations().markExportFilesClosed); }

void QtContextHost::refreshPages() { callPage(m_dlg.pageOperations().refreshFromConfig); }

void QtContextHost::refreshScenarioSenderView() { callPage(m_dlg.pageOperations().fillAutoSenderStats); }

void QtContextHost::updateTitle() { m_dlg.UpdateTitle(); }

// A path the list rejects still runs through the save and the dialog, which then get the unchanged
// list.
void QtContextHost::addRecentFile(const std::string& path) {
    m_recent.add(path);
    m_recent.save(m_store);
    m_dlg.setRecentContexts(m_recent.paths());
}

void QtContextHost::enableMainButtons() {
    if (m_dlg.m_btnStartAll) m_dlg.m_btnStartAll->EnableButton(true);
    if (m_dlg.m_btnStopAll) m_dlg.m_btnStopAll->EnableButton(false);
}

void QtContextHost::restartFileReceiver() {
    // The start-up New and load come before the listener's first start: it starts once, after
    // them, on the port the loaded block names (no try on the default's port, no second box).
    if (!m_dlg.startupDone()) return;
    // Calling an empty std::function would throw, hence the test.
    if (m_restartReceiver) m_restartReceiver();
}

bool QtContextHost::anyConnectionRuns() { return AnyConnectionRuns(); }

// The sender parameters page's row check and its links to the sender statistics page.
#include "pages/CSenderParameters.h"

#include <QLabel>
#include <QPushButton>

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "controls/CxSkinButton.h"
#include "controls/MyEdit.h"
#include "core/FlowmillApp.h"
#include "engine/StartabilityChecks.h"
#include "engine/stats/RuntimeRecords.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"
#include "widgets/ControlId.h"

void CSenderParameters::CheckConnection(int row, bool force) {
    if (row < 0 || row >= kConnectionCount) return;
    const auto i = static_cast<std::size_t>(row);
    // A null history is passed while auto-completion is inactive, as during CopyAddressToAll and
    // copyRow.
    AddressHistory* history = theApp.m_bAutoCompleteActive != 0 ? m_History.get() : nullptr;
    const bool idle = g_SenderRecords[i].status == 0;
    if (!runRowCheck(row, force, history, m_btnInterface[i], idle)) return;
    refreshStatisticsRow(row);
    // Besides redrawing the idle rows, this leads to showIdleLayoutOnStatistics, which judges the
    // Start buttons again after the check.
    EnableIdleRows(g_Context.unitaryMode != 0);
}

std::string CSenderParameters::portFieldText(int n) const {
    return m_edtPort[static_cast<std::size_t>(n)]->text().toStdString();
}

void CSenderParameters::refreshStatisticsRow(int n) {
    // The statistics page may not exist, in which case there is nothing to refresh. A negative n
    // stands for all rows.
    if (g_pSenderStatistics == nullptr) return;
    if (n < 0) g_pSenderStatistics->RefreshStatistics(true);
    else g_pSenderStatistics->RefreshConnection(n);
}

void CSenderParameters::showIdleLayoutOnStatistics(bool unitary) {
    CSenderStatistics* stats = g_pSenderStatistics;
    if (stats == nullptr) return;
    QWidget* placeholder = controls::findCtrl(stats, 1493);
    bool anyStartable = false;
    for (int n = 0; n < kConnectionCount; ++n) {
        // Running rows keep their button exactly as it is.
        if (g_SenderRecords[static_cast<std::size_t>(n)].running != 0) continue;
        const bool startable = unitary && IsSenderCnxStartable(n);
        anyStartable = anyStartable || startable;
        if (CxSkinButton* start = stats->startButton(n)) {
            start->setVisible(unitary);
            if (unitary) start->setEnabled(startable);
        }
    }
    if (placeholder != nullptr) placeholder->setVisible(!unitary);
    for (QLabel* l : stats->findChildren<QLabel*>()) {
        // The two labels are found by their exact text, so a changed caption on the statistics
        // page must be changed here too.
        if (l->text() == QLatin1String("Unitary Mode")) l->setVisible(unitary);
        else if (l->text() == QLatin1String("Automatic Mode")) l->setVisible(!unitary);
    }
    CxSkinButton* startAll = stats->startAllButton();
    if (startAll == nullptr) return;
    const bool automaticRunning = LoadSharedByte(g_Context.automaticRunning) != 0;
    const int idleStartable = CountStartableIdleSenderCnx();
    // One case is left alone on purpose of neither branch: with startable idle rows, no automatic
    // run and some sender active, the button keeps its present state.
    if (idleStartable > 0 && !automaticRunning && !IsAnySenderCnxActive()) startAll->EnableButton(true);
    else if (idleStartable == 0 || automaticRunning) startAll->EnableButton(false);
}

// The sender parameters page's row check and its links to the statistics page.
#include "pages/CSenderParameters.h"

#include "controls/ACEdit.h"

void CSenderParameters::CheckConnection(int row, bool force) {
    if (row < 0 || row >= kConnectionCount) return;
    if (rowState(row).m_bCheckPending == 0 && !force) return;
    rowState(row).m_bCheckPending = 0;
    refreshStatisticsRow(row);
    EnableIdleRows(g_Context.unitaryMode != 0);
}

void CSenderParameters::refreshStatisticsRow(int) {}

void CSenderParameters::showIdleLayoutOnStatistics(bool) {}

// The receiver page's row check.
#include "pages/CReceiver.h"

#include "controls/ACEdit.h"

void CReceiver::CheckConnection(int row, bool force) {
    if (row < 0 || row >= kConnectionCount) return;
    if (rowState(row).m_bCheckPending == 0 && !force) return;
    rowState(row).m_bCheckPending = 0;
    m_edtAddress[static_cast<std::size_t>(row)]->update();
    if (!m_bReceiving) UpdateStartStopButtons();
}

void CReceiver::refreshSenderStatistics() {}

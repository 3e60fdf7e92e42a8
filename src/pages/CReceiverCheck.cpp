// The receiver page's row check and its link to the sender statistics page.
#include "pages/CReceiver.h"

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "controls/MyEdit.h"
#include "pages/CSenderStatistics.h"
#include "pages/ConnectionPages.h"

void CReceiver::CheckConnection(int row, bool force) {
    if (row < 0 || row >= kConnectionCount) return;
    const auto i = static_cast<std::size_t>(row);
    // With auto-completion switched off the check gets a null history, although the page still
    // owns one.
    AddressHistory* history = g_Context.autoCompleteOn != 0 ? m_History.get() : nullptr;
    if (!runRowCheck(row, force, history, m_btnInterface[i], m_bReceiving == 0)) return;
    // The state is written out only after runRowCheck returns true; a row number outside the table
    // or a false result leaves it as it was.
    writePageState(row);
    m_edtAddress[i]->update();
    // While receiving, the start and stop buttons keep the look that the start gave them.
    if (!m_bReceiving) UpdateStartStopButtons();
}

std::string CReceiver::portFieldText(int n) const { return m_edtPort[static_cast<std::size_t>(n)]->text().toStdString(); }

void CReceiver::refreshSenderStatistics() {
    if (g_pSenderStatistics != nullptr) g_pSenderStatistics->RefreshStatistics(false);
}

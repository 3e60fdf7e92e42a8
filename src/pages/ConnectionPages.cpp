/*
 * Reaches the pages through global pointers: the accessors hand out a static fallback object when
 * a pointer is null, while the row refresh tests each pointer itself and skips what is missing.
 */
#include "pages/ConnectionPages.h"

#include "pages/CSenderStatistics.h"
#include "pages/MainWindowLink.h"
#include "pages/ReceiverPageLink.h"
#include "pages/SenderParametersLink.h"

CSenderStatistics* g_pSenderStatistics = nullptr;
SenderParametersLink* g_pSenderParameters = nullptr;
ReceiverPageLink* g_pReceiver = nullptr;
MainWindowLink* g_pMainWindow = nullptr;

SenderParametersLink& senderParametersPage() {
    // One fallback serves all calls; a reference kept from here does not follow a page set later.
    static SenderParametersLink none;
    return g_pSenderParameters != nullptr ? *g_pSenderParameters : none;
}

MainWindowLink& mainWindowPage() {
    static MainWindowLink none;
    return g_pMainWindow != nullptr ? *g_pMainWindow : none;
}

void RefreshConnectionRow(bool isReceiver, int row) {
    if (row < 0 || row > 15) return;
    if (isReceiver) {
        if (g_pReceiver != nullptr) g_pReceiver->CheckConnection(row, true);
        return;
    }
    if (g_pSenderParameters != nullptr) g_pSenderParameters->CheckConnection(row, true);
    if (g_pSenderStatistics != nullptr) g_pSenderStatistics->RefreshConnection(row);
}

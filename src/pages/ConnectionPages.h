// The pages the main window made, reached by the row checks, the hosts and the other pages
// (null until the main window sets them, and again once it destroyed them). GUI thread.
#pragma once

class CSenderStatistics;
class SenderParametersLink;
class ReceiverPageLink;
class MainWindowLink;

extern CSenderStatistics* g_pSenderStatistics;
extern SenderParametersLink* g_pSenderParameters;
extern ReceiverPageLink* g_pReceiver;
extern MainWindowLink* g_pMainWindow;

// The installed page, or a stand-in that does nothing while there is none. GUI thread.
SenderParametersLink& senderParametersPage();
MainWindowLink& mainWindowPage();

// Checks one row again, forced: on the receiver side CReceiver::CheckConnection(row, 1); on
// the sender side CSenderParameters::CheckConnection(row, 1) and then
// CSenderStatistics::RefreshConnection(row). A row outside 0..15 or a missing page: nothing.
// GUI thread.
void RefreshConnectionRow(bool isReceiver, int row);

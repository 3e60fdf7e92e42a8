// What the connection pages and the engine's host ask of the main window. The main window
// implements it; tests pass a recorder. Every operation does nothing by default. GUI thread.
// (The main Start/Stop buttons are reached through CxSkinButton's main-button wiring.)
#pragma once

class MainWindowLink {
public:
    virtual ~MainWindowLink() = default;

    // CFlowmillDlg::m_senderSummaryOn: the sender summary is shown.
    virtual bool senderSummaryOn() const { return false; }
    // CFlowmillDlg::EnableSenderSummary(on).
    virtual void EnableSenderSummary(bool on) { (void)on; }
    // CFlowmillDlg::EnableReceiverSummary(on).
    virtual void EnableReceiverSummary(bool on) { (void)on; }
    // CAutoSenderStats::UpdateConnectionRow: the scenario view's row of sender connection cnx.
    virtual void updateAutomationSenderRow(int cnx) { (void)cnx; }
    // CAutoReceiverStats::UpdateRowState: the scenario view's row of receiver connection cnx.
    virtual void updateAutomationReceiverRow(int cnx) { (void)cnx; }
    // Gives the keyboard focus to "Start Sender and\nReceiver" (after a forced row check).
    virtual void focusStartSenderAndReceiver() {}
};

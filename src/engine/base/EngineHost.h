// The page operations that engine threads call (row refresh, Start/Stop buttons, export state,
// row enabling, starts by the Automatic-mode scheduler, "ERROR" export lines). The engine never
// touches a widget: the program installs an implementation that queues each call to the GUI
// thread and never blocks the caller; tests install a recorder. Every call carries the calling
// row n (0..15; -1 for the Automatic-mode scheduler) and the generation of the run that makes it
// (RuntimeRecords.h), so a late call from an earlier run of a restarted row can be dropped.
// A worker writes its record fields (running, status, text) before it calls.
#pragma once
#include "engine/base/Side.h"

#include <cstdint>
#include <string>

// A generator value that a run raised because it cannot run as configured.
enum class GeneratorValue : std::uint8_t { LimitKbps, LimitPps, SizeRampStep, DelayRampStep, ContentRampStep };

class EngineHost {
public:
    virtual ~EngineHost() = default;

    // ---- Sender statistics page ----
    // CSenderStatistics::RefreshConnection: redraw row n from its record.
    virtual void refreshSenderConnection(int n, std::uint32_t generation) { (void)n, (void)generation; }
    // CSenderStatistics::ResetStartButton: the send thread of row n ended.
    virtual void resetSenderStartButton(int n, std::uint32_t generation) { (void)n, (void)generation; }
    // CSenderStatistics::SetExportState: 0 no export, 1 "Export is enabled", 2 "Export is running".
    virtual void setSenderExportState(int state, int n, std::uint32_t generation) {
        (void)state, (void)n, (void)generation;
    }
    // CSenderStatistics::StartStopConnection(target): starts or stops row `target` as its Start/Stop
    // button does (the Automatic-mode scheduler; n is -1 there).
    virtual void startStopSenderConnection(int target, int n, std::uint32_t generation) {
        (void)target, (void)n, (void)generation;
    }
    // EnableButton of row n's Start/Stop button.
    virtual void enableSenderRowButton(int n, bool enable, std::uint32_t generation) {
        (void)n, (void)enable, (void)generation;
    }
    // Caption of row n's Start/Stop button ("Start #%2.2d" after the final echo wait).
    virtual void setSenderRowButtonText(int n, const std::string& text, std::uint32_t generation) {
        (void)n, (void)text, (void)generation;
    }
    // Writes the `multicastDestination` byte of sender record n, found when the run resolved its
    // destination (UDP rows): the threads never write the configuration block themselves.
    virtual void setSenderMulticastDestination(int n, bool multicast, std::uint32_t generation) {
        (void)n, (void)multicast, (void)generation;
    }
    // Writes a value that run n raised (a kbit/s limit below 8, a packet rate below 1, a ramp
    // step of 0) into the generator block of record n of `side`, so the record and the dialog
    // show what runs.
    virtual void storeGeneratorValue(Side side, int n, GeneratorValue which, std::int32_t value,
                                     std::uint32_t generation) {
        (void)side, (void)n, (void)which, (void)value, (void)generation;
    }
    // Enables or greys "Stop All Connections".
    virtual void enableStopAllConnections(bool enable, int n, std::uint32_t generation) {
        (void)enable, (void)n, (void)generation;
    }

    // ---- Sender parameters page ----
    // CSenderParameters::EnableConnectionRow(target, enable).
    virtual void enableConnectionRow(int target, bool enable, int n, std::uint32_t generation) {
        (void)target, (void)enable, (void)n, (void)generation;
    }
    // CSenderParameters::EnableIdleRows(enable).
    virtual void enableIdleRows(bool enable, int n, std::uint32_t generation) {
        (void)enable, (void)n, (void)generation;
    }
    // The two Automatic-mode controls of the sender parameters page.
    virtual void enableAutomaticControls(bool enable, int n, std::uint32_t generation) {
        (void)enable, (void)n, (void)generation;
    }

    // ---- Main window ----
    // EnableButton on the main Start button: recompute both main Start/Stop buttons.
    virtual void updateMainButtons(int n, std::uint32_t generation) { (void)n, (void)generation; }
    // CFlowmillDlg::EnableSenderSummary(on).
    virtual void enableSenderSummary(bool on, int n, std::uint32_t generation) {
        (void)on, (void)n, (void)generation;
    }
    // Clears CFlowmillDlg::m_busy (the scheduler at its end).
    virtual void clearMainBusy(int n, std::uint32_t generation) { (void)n, (void)generation; }

    // ---- Receiver page ----
    // CReceiver::RefreshConnection: redraw receiver row n from its record.
    virtual void refreshReceiverConnection(int n, std::uint32_t generation) { (void)n, (void)generation; }
    // CReceiver::SetExportState.
    virtual void setReceiverExportState(int state, int n, std::uint32_t generation) {
        (void)state, (void)n, (void)generation;
    }

    // ---- Either page ----
    // RefreshConnectionRow(isReceiver, row): check one row's address again (interface lists).
    virtual void refreshConnectionRow(Side side, int row, int n, std::uint32_t generation) {
        (void)side, (void)row, (void)n, (void)generation;
    }

    // ---- Statistics export ----
    // WriteExportLines for connection n of `side` with the "ERROR" marker and `text`.
    virtual void exportErrorLine(Side side, int n, const std::string& text, std::uint32_t generation) {
        (void)side, (void)n, (void)text, (void)generation;
    }

    // ---- Message boxes ----
    // A message box with `text` and `caption`, error icon, no owner window (while a scenario runs
    // the program keeps the text as the side's last error instead).
    virtual void showErrorMessage(int n, const std::string& text, const std::string& caption,
                                  std::uint32_t generation) {
        (void)n, (void)text, (void)caption, (void)generation;
    }
};

// Installs the host the engine calls (nullptr: none; calls then go to a host that does nothing).
// The installer keeps it alive until it uninstalls it, after stopping the workers. Any thread.
void InstallEngineHost(EngineHost* host);

// The installed host, or the do-nothing host. Any thread.
EngineHost& Host();

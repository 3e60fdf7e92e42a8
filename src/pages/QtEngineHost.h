// The program's EngineHost and ExportHost: each call of a worker or scheduler thread is queued
// onto the GUI thread and never blocks its caller. What the call is about (a row's status) is
// read from the record at the moment of the call, on the caller's thread, and carried by the
// job, so a quick 0 -> 1 -> 0 still reaches the page as two changes. A job whose run generation
// is no longer the row's when it runs on the GUI thread is dropped. The jobs reach the pages
// through the global page pointers (ConnectionPages.h), so a page that is gone takes nothing.
#pragma once
#include "engine/base/EngineHost.h"
#include "engine/export/ExportFile.h"

#include <cstdint>
#include <functional>
#include <string>

class QtEngineHost final : public EngineHost, public ExportHost {
public:
    // Installs itself as the engine's and the export writer's host; the destructor uninstalls
    // it (the workers must be stopped before). GUI thread.
    QtEngineHost();
    ~QtEngineHost() override;
    QtEngineHost(const QtEngineHost&) = delete;
    QtEngineHost& operator=(const QtEngineHost&) = delete;

    // ---- Sender statistics page ----
    void refreshSenderConnection(int n, std::uint32_t generation) override;
    void resetSenderStartButton(int n, std::uint32_t generation) override;
    void setSenderExportState(int state, int n, std::uint32_t generation) override;
    void startStopSenderConnection(int target, int n, std::uint32_t generation) override;
    void enableSenderRowButton(int n, bool enable, std::uint32_t generation) override;
    void setSenderRowButtonText(int n, const std::string& text, std::uint32_t generation) override;
    void setSenderMulticastDestination(int n, bool multicast, std::uint32_t generation) override;
    void storeGeneratorValue(Side side, int n, GeneratorValue which, std::int32_t value,
                             std::uint32_t generation) override;
    void enableStopAllConnections(bool enable, int n, std::uint32_t generation) override;

    // ---- Main window ----
    void updateMainButtons(int n, std::uint32_t generation) override;
    void enableSenderSummary(bool on, int n, std::uint32_t generation) override;
    void clearMainBusy(int n, std::uint32_t generation) override;

    // ---- Sender parameters page ----
    // Called through on the caller's thread: the page stores the row lock or mode at once and
    // draws its controls from the current state on the GUI thread. A call of an earlier run of
    // the row is dropped.
    void enableConnectionRow(int target, bool enable, int n, std::uint32_t generation) override;
    void enableIdleRows(bool enable, int n, std::uint32_t generation) override;
    void enableAutomaticControls(bool enable, int n, std::uint32_t generation) override;

    // ---- Receiver page ----
    // The row is redrawn with the callAccepted the thread saw, so an export line is never lost.
    void refreshReceiverConnection(int n, std::uint32_t generation) override;
    void setReceiverExportState(int state, int n, std::uint32_t generation) override;

    // ---- Either page ----
    // RefreshConnectionRow(side is the receiver, row) on the GUI thread.
    void refreshConnectionRow(Side side, int row, int n, std::uint32_t generation) override;

    // ---- Statistics export ----
    // Written on the caller's thread: the export file has its own lock.
    void exportErrorLine(Side side, int n, const std::string& text, std::uint32_t generation) override;
    // ExportHost: the side's export stop, then "Export is stopped"; an error box.
    void stopExport(ExportSide side) override;
    void showError(const std::string& text) override;

    // True when a job of row n (0..15; -1 the scheduler, always current) of `side` made in run
    // `generation` still belongs to the row's current run. Any thread.
    static bool isCurrent(Side side, int n, std::uint32_t generation);

private:
    // Queues `job` to the GUI thread, dropped there when the generation moved on.
    static void post(Side side, int n, std::uint32_t generation, std::function<void()> job);
};

// What the context operations ask of the layers above core (runtime records, pages, export
// files, file-transfer receiver, title, recent files). The program installs its own; tests
// install a recorder. Every call has a default that does nothing.
#pragma once
#include <string>

class ContextHost {
public:
    virtual ~ContextHost() = default;

    // New: zero the whole runtime statistics storage (records, counters, totals, rings,
    // histories, series) and set the no-value doubles to -1.0; display snapshots keep theirs.
    virtual void resetRuntimeStorage() {}
    // New: clear the receiving flag and the file-transfer stop request.
    virtual void clearRunFlags() {}
    // Loads: zero the runtime records of a side and set their no-value doubles to -1.0.
    virtual void resetRuntimeRecords(bool /*senders*/, bool /*receivers*/) {}
    // Closes both statistics-export files (receiver first).
    virtual void closeExportFiles() {}
    // Marks both export files closed again after the pages were refilled.
    virtual void markExportFilesClosed() {}
    // Parses the rows' interface texts and refills the pages from the block (receiver page,
    // sender parameters and statistics pages, graph page) after a load or New.
    virtual void refreshPages() {}
    // New: the scenario mode's read-only sender view takes the new records.
    virtual void refreshScenarioSenderView() {}
    // Rewrites the main window's title (nothing while it has no window).
    virtual void updateTitle() {}
    virtual void addRecentFile(const std::string& /*path*/) {}
    // Recomputes the main Start/Stop buttons (Start enabled, Stop disabled).
    virtual void enableMainButtons() {}
    // Starts the file-transfer receiver again when it is stopped.
    virtual void restartFileReceiver() {}
    // True when a sender connection runs or a receiver connection is started.
    virtual bool anyConnectionRuns() { return false; }
};

// The installed host (a do-nothing one until the program installs its own). Not owned; the
// caller keeps it alive while installed. nullptr puts the do-nothing host back.
ContextHost& GetContextHost();
void SetContextHost(ContextHost* host);

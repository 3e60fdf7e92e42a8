// The automation server's procedures that are not commands (readiness, scenario mode, the tool's
// window) and the table of all seven handlers. Server call threads.
#pragma once
#include "automation/AutomationHandlers.h"
#include "services/AutomationPageOps.h"

#include <cstdint>

class CxSkinButton;
class QMenuBar;

// What the procedures ask of the program; the program installs the Qt side, tests a fake.
class ServerOps {
public:
    virtual ~ServerOps() = default;
    // CFlowmillApp::m_bStarted and the pages made.
    virtual bool started() = 0;
    // Waits in 100 ms steps until started(); false when the program began to close first.
    virtual bool waitStarted() = 0;
    // Any sender connection running or any receiver connection started.
    virtual bool anyConnectionRuns() = 0;
    // Stops the file-transfer listener: 0 stopped, 5 it serves a transfer, 3 it cannot stop.
    virtual std::int32_t stopFileReceiving() = 0;
    // On the GUI thread, after the flag was set: EnableMainMenus(!start), then the main window's
    // start (start) or end handler (stopAll given to it). Returns after it ran.
    virtual void enterOrLeaveScenario(bool start, bool stopAll) = 0;
    // The program's main window across programs: our process id, 0 before the main window.
    virtual std::int32_t mainWindow() = 0;
};

// Procedure 3: 0 ready, 3 not ready yet, 4 connections active, 5 a file transfer in progress.
std::int32_t IsFMV2ReadyToExecuteScenario(ServerOps& ops);
// Procedure 4: enters (start nonzero) or leaves scenario mode; always 0.
std::int32_t PrepareFMV2ForExecution(ServerOps& ops, std::int32_t start, std::int32_t stopAll);
// Procedure 6: registers (register exactly 1) or clears the tool's window (its process id);
// returns our main window.
std::int32_t RegisterReruzozizWindow(ServerOps& ops, std::int32_t window, std::int32_t registerFlag);

// Scenario mode on the main window: the flag, the title, the main Start button's state, and the
// top-level menus 0, 1, 2, 3 and 5 enabled or greyed (4, the tool's menu, stays). GUI thread.
void EnableMainMenus(QMenuBar* menuBar, CxSkinButton* startAll, bool enable);

// The seven handlers over the given operations (which must outlive the server).
AutomationHandlers makeAutomationHandlers(SenderPageOps& sender, ReceiverPageOps& receiver, ServerOps& server);

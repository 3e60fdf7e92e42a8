// FlowmillV2's start-up and shut-down: the one place that installs every host, sink and hook,
// starts the automation server and the presence socket, runs the main dialog and takes it all
// down again in order. Main (GUI) thread.
#pragma once
#include "platform/Rights.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CFlowmillDlg;
class QApplication;
struct ScenarioHooks;

struct ProgramHooks {
    // Called once the dialog is built and its pages are registered, before it runs (tests
    // replace page operations or sinks here).
    std::function<void(CFlowmillDlg&)> dialogBuilt;
    // Called after the start-up actions (tests look at the window and close it).
    std::function<void(CFlowmillDlg&)> pagesReady;
    // Filled by later parts of the program: the file-transfer listener, the version check, the
    // user guide's close; empty ones do nothing.
    std::function<void()> startFileReceiver;
    std::function<void()> stopFileReceiver;
    std::function<void(const std::string& productVersion)> checkForNewVersion;
    std::function<void()> closeHelpDocument;
};

// Exit codes: 0 after a run or an action, 1 after a refusal.
constexpr int kExitRun = 0;
constexpr int kExitRefused = 1;

// Runs the program with `arguments` (without the program name) on `app`. Returns the exit code.
int RunFlowmill(QApplication& app, const std::vector<std::string>& arguments, const ProgramHooks& hooks = {});

// A second start with "-STOP" or "-UNLOAD" acts on the running instance and ends: its exit code.
// Nothing (and no change to the application object) for any other command line. Needs no
// display, so it runs before the GUI application exists.
std::optional<int> RunStopOrUnload(const std::vector<std::string>& arguments);

// Each right of `rights` the program needs but lacks (raw sockets for ping rows, `rpcPort` for the
// automation server, 0 when none is served) goes to the event log and the trace once, with the
// Linux cause and the remedy for `program`.
void ReportMissingRights(const platform::NetworkRights& rights, std::uint16_t rpcPort, const std::string& program);

// Installs the pages that exist into the dialog (one line per page). GUI thread.
void RegisterPages(CFlowmillDlg& dlg);

// What the scenario views and the main dialog's scenario handlers give the automation server;
// filled where those are installed (before RunFlowmill), empty ones do nothing.
ScenarioHooks& AutomationScenarioHooks();

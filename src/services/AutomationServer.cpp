/*
 * Answers the automation calls that concern the program as a whole and binds the handlers to the
 * objects they work on. Calls come in through the lambdas of makeAutomationHandlers, which pass
 * them to the procedures above it or to the page command functions. The scenario flag in theApp is
 * shared state: PrepareFMV2ForExecution sets it before the work behind enterOrLeaveScenario runs,
 * and EnableMainMenus sets it together with the title and the menus.
 */
#include "services/AutomationServer.h"

#include "automation/AutomationProcedures.h"
#include "common/Trace.h"
#include "controls/CxSkinButton.h"
#include "core/FlowmillApp.h"
#include "services/AutomationCommands.h"

#include <QAction>
#include <QMenuBar>

std::int32_t IsFMV2ReadyToExecuteScenario(ServerOps& ops) {
    WriteTrace(TraceLevel::Detail, "IsFMV2ReadyToExecuteScenario started");
    if (!ops.started()) return 3;
    if (ops.anyConnectionRuns()) return 4;
    // Comes last because it is the check that changes something: a refusal with 3 or 4 leaves file
    // receiving as it was.
    if (const std::int32_t stopped = ops.stopFileReceiving(); stopped != 0) return stopped;
    WriteTrace(TraceLevel::Detail, "IsFMV2ReadyToExecuteScenario finish");
    return 0;
}

std::int32_t PrepareFMV2ForExecution(ServerOps& ops, std::int32_t start, std::int32_t stopAll) {
    WriteTrace(TraceLevel::General, "From Automation:PrepareFMV2ForExecution");
    // Only entering waits for start-up. If the program begins to close first, the call ends with
    // the flag and the menus untouched.
    if (start != 0 && !ops.waitStarted()) return 0;
    theApp.m_bScenarioRunning = start != 0 ? 1 : 0;
    ops.enterOrLeaveScenario(start != 0, stopAll != 0);
    WriteTrace(TraceLevel::General, "From Automation:Out PrepareFMV2ForExecution");
    return 0;
}

std::int32_t RegisterReruzozizWindow(ServerOps& ops, std::int32_t window, std::int32_t registerFlag) {
    // An early call is logged but not refused; the registration below still takes place.
    if (!ops.started()) WriteTrace(TraceLevel::General, "App not started");
    // Kept as a process id only: closing and raising the tool go as lines on its presence
    // socket, never as a signal to a number a caller gave.
    theApp.m_ReruzozizWnd = registerFlag == 1 ? static_cast<pid_t>(window) : 0;
    return ops.mainWindow();
}

void EnableMainMenus(QMenuBar* menuBar, CxSkinButton* startAll, bool enable) {
    // The flag is the inverse of enable: greyed menus (enable false) give 1, the same value
    // PrepareFMV2ForExecution stores for a nonzero start.
    theApp.m_bScenarioRunning = enable ? 0 : 1;
    theApp.UpdateTitle();
    WriteTrace(TraceLevel::Detail, "Disable menu started");
    if (startAll != nullptr) startAll->EnableButton(enable);
    if (menuBar != nullptr) {
        const QList<QAction*> menus = menuBar->actions();
        // The size test passes over positions a shorter bar lacks: with four menus, 0 to 3 change
        // and 5 is skipped.
        for (const int position : {0, 1, 2, 3, 5})
            if (position < menus.size()) menus[position]->setEnabled(enable);
        menuBar->update();
    }
    WriteTrace(TraceLevel::Detail, "Disable menu finished");
}

AutomationHandlers makeAutomationHandlers(SenderPageOps& sender, ReceiverPageOps& receiver, ServerOps& server) {
    AutomationHandlers h;
    h.executeSenderCommand = [&sender](const AutomationCommand& command, AutomationResult& result) {
        // Built anew for each command, so the interface list and the unit choice are fetched at
        // the time of the call.
        AutomationData data = programAutomationData();
        return ExecuteSenderCommand(sender, data, command, result);
    };
    h.executeReceiverCommand = [&receiver](const AutomationCommand& command, AutomationResult& result) {
        AutomationData data = programAutomationData();
        return ExecuteReceiverCommand(receiver, data, command, result);
    };
    h.versionOfFMV2 = [] { return VersionOfFMV2(); };
    h.isFMV2ReadyToExecuteScenario = [&server] { return IsFMV2ReadyToExecuteScenario(server); };
    h.prepareFMV2ForExecution = [&server](std::int32_t start, std::int32_t stopAll) {
        return PrepareFMV2ForExecution(server, start, stopAll);
    };
    h.poolServer = [] { return PoolServer(); };
    h.registerReruzozizWindow = [&server](std::int32_t window, std::int32_t registerFlag) {
        return RegisterReruzozizWindow(server, window, registerFlag);
    };
    return h;
}

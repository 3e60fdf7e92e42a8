// The dispatch table of the automation server: one handler per procedure, installed by the program
// (or a test). Handlers run on the server's call threads, up to 20 at once.
#pragma once
#include "automation/AutomationCommand.h"
#include "automation/AutomationResult.h"

#include <cstdint>
#include <functional>

struct AutomationHandlers {
    // Procedures 0 and 1: `result` arrives zeroed with status "0"; the return value is the
    // AutomationResultCode. Missing: result 0 with status "0", as for a code the side ignores.
    using CommandHandler = std::function<std::int32_t(const AutomationCommand& command, AutomationResult& result)>;
    CommandHandler executeSenderCommand;
    CommandHandler executeReceiverCommand;
    // Procedure 2. Missing: VersionOfFMV2().
    std::function<std::int32_t()> versionOfFMV2;
    // Procedure 3. Missing: 3 (not ready yet).
    std::function<std::int32_t()> isFMV2ReadyToExecuteScenario;
    // Procedure 4. Missing: 0.
    std::function<std::int32_t(std::int32_t start, std::int32_t stopAll)> prepareFMV2ForExecution;
    // Procedure 5. Missing: PoolServer().
    std::function<std::int32_t()> poolServer;
    // Procedure 6. Missing: 0 (no main window).
    std::function<std::int32_t(std::int32_t window, std::int32_t registerFlag)> registerReruzozizWindow;
};

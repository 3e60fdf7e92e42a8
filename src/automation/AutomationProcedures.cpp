/*
 * Answers two parameterless procedures with constants, each leaving a trace line before it
 * returns.
 */
#include "automation/AutomationProcedures.h"

#include "common/Trace.h"

std::int32_t VersionOfFMV2() {
    WriteTrace(TraceLevel::Detail, "VersionOfFMV2");
    return kAutomationVersionWord;
}

std::int32_t PoolServer() {
    WriteTrace(TraceLevel::General, "From Automation:PoolServer");
    return 1;
}

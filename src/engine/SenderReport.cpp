/*
 * Traces the line first, then exports it under the generation of the row's current run.
 */
#include "engine/SenderReport.h"

#include "common/Trace.h"
#include "engine/EngineHost.h"
#include "engine/RuntimeRecords.h"

void ReportSenderError(int n, const char* line) {
    WriteTraceText(TraceLevel::General, line);
    Host().exportErrorLine(Side::Sender, n, line, SenderRunGeneration(n));
}

#include "engine/sender/SenderReport.h"

#include "common/Trace.h"
#include "engine/base/EngineHost.h"
#include "engine/stats/RuntimeRecords.h"

void ReportSenderError(int n, const char* line) {
    WriteTraceText(TraceLevel::General, line);
    Host().exportErrorLine(Side::Sender, n, line, SenderRunGeneration(n));
}

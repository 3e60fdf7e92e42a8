#include "engine/sender/SenderReport.h"

#include "common/Trace.h"
#include "engine/base/EngineHost.h"
#include "engine/stats/RuntimeRecords.h"

void ReportSenderError(int n, const char* line) {
    WriteTraceText(TraceLevel::General, line);
    if (SenderStopAsked(n)) return;  // the user's stop ended it: no error to export
    Host().exportErrorLine(Side::Sender, n, line, SenderRunGeneration(n));
}

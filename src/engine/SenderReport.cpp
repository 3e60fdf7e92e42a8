#include "engine/SenderReport.h"

#include "common/Trace.h"

void ReportSenderError(int n, const char* line) {
    WriteTraceText(TraceLevel::General, line);
    (void)n;
}

// Reporting an error line of a sender connection: a level-1 trace and an "ERROR" line of the
// sender statistics export (not after a stop the user asked for). Any engine thread.
#pragma once

void ReportSenderError(int n, const char* line);

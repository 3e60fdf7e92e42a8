// Internals shared by the export file and the line writer: writes under the side's lock, with
// the page calls and messages delivered after the lock is released.
#pragma once
#include <string>

#include "engine/export/ExportFile.h"

// What a write asks of the pages once the side's lock is released.
struct ExportOutcome {
    bool stop = false;    // stop the side's export (state 3)
    std::string message;  // an error box, unless a scenario runs
};

// fExportWrite with the file's lock held by the caller.
bool fExportWriteLocked(const std::string& text, ExportFile& file, std::int32_t maxSizeMB, bool binaryUnits,
                        ExportOutcome& outcome);

// Calls the host for `outcome`. Never with a side's lock held.
void deliverExportOutcome(const ExportOutcome& outcome, ExportSide side);

// The statistics export writer: the lines of one side for its pages' refreshes and its
// worker threads' failures. Any thread.
#pragma once
#include <cstdint>

#include "engine/export/ExportFile.h"
#include "engine/export/ExportLine.h"

struct ContextBlock;

// Which records a line is built from: the live runtime records (a worker reporting an error)
// or the display snapshots (the pages' refreshes).
enum class ExportRecords { Live, Shown };

// The side's export file (one per side, opened and closed by the side's page).
ExportFile& exportFileOf(ExportSide side);

// Appends the side's lines. With `oneConnection` false: a periodic line for every connection
// that the side's export settings select and that runs. With `oneConnection` true, only `cnx`
// (0..15): an ERROR line with `errorText` once per run when `errorMarker` is set, else a START
// or END line when the connection's state changed since the last one written. `time` null
// means the current UTC time. Writes nothing when no file is open.
void WriteExportLines(ExportRecords records, const ExportTime* time, ExportSide side, ExportFile& file,
                      bool oneConnection, int cnx, std::int32_t maxSizeMB, bool errorMarker,
                      const char* errorText);

// The START or END line of connection `cnx` (0..15) from the display snapshot, decided on
// `observed` (the sender's status, or the receiver's call-accepted byte, that a worker saw when
// it asked for the refresh) instead of the live value, so a quick 0 -> 1 -> 0 writes both lines.
void WriteExportTransition(ExportSide side, ExportFile& file, int cnx, std::int32_t observed, std::int32_t maxSizeMB);

// OpenExportFile for the side, with the title line of its settings and the display units.
int OpenExportFile(ExportFile& file, const char* path, ExportSide side, std::int32_t maxSizeMB);

// The same on a given configuration block and units (tests).
void WriteExportLines(const ContextBlock& context, const ExportUnits& units, ExportRecords records,
                      const ExportTime* time, ExportSide side, ExportFile& file, bool oneConnection, int cnx,
                      std::int32_t maxSizeMB, bool errorMarker, const char* errorText);

// The display units of the settings (g_BinaryUnits, g_RateUnits, g_SizeUnits).
ExportUnits currentExportUnits();

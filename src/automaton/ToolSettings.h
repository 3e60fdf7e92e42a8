// The tool's settings: the "Settings" section of FlowmillV2's user profile, shared with the
// traffic program. Read at start-up on the GUI thread; afterwards read-only from any thread.
#pragma once
#include "automaton/CommandLineText.h"
#include "platform/PublicFolders.h"

#include <cstdint>
#include <string>

namespace platform {
class SettingsStore;
}
class TraceWriter;

namespace reruzoziz {

extern bool g_UseLocalTime;   // UseLocalTime: dates and times are local, else UTC
extern bool g_BinaryUnits;    // UsedUnit: binary units (KiB, Kib/s ...), else decimal
extern platform::PublicFolders g_PublicFolders;  // g_PublicProductDir, g_ContextFilesDir, g_ScenarioFilesDir

inline constexpr std::int32_t kDefaultRpcPort = 1003;

// The values as read, before anything is applied.
struct ToolSettings {
    bool sectionFound = false;        // nothing is written without the section
    std::string traceFileName;        // ReruzozizDebugFileName as stored; empty: no trace file
    std::int32_t traceMask = 0;       // ReruzozizDebugLevel
    bool traceMaskFound = false;
    bool useLocalTime = false;        // UseLocalTime, default UTC
    std::int32_t rpcPort = kDefaultRpcPort;  // RPCPORT
    bool binaryUnits = false;         // UsedUnit
};

// Reads the section (names without regard to case; a value with empty data is ignored, so is
// a number that does not fit). Writes nothing.
ToolSettings readToolSettings(const platform::SettingsStore& user);
// Reads FlowmillV2's user profile of this process's environment.
ToolSettings readToolSettings();

// The line-text options of the settings (tools that print scenario lines use them too).
LineTextOptions lineTextOptions(const ToolSettings& settings);

// The trace file's path: a relative name goes into the context files folder, an absolute one
// is kept; empty when there is no name or no folder for a relative one.
std::string traceFilePath(const std::string& name, const platform::PublicFolders& folders);

// Applies the settings to the globals and `trace` (mask, trace file), writes
// ReruzozizDebugLevel 0 when it was absent and the section exists, and traces the
// "AutFMV2: DebugLevel" line. Returns the RPC port.
std::int32_t ReadReruzozizSettings(platform::SettingsStore& user, TraceWriter& trace);

// Writes ReruzozizPath (the tool's absolute program path) when the section exists and the path
// fits FlowmillV2's 254 bytes and is UTF-8 (else traced); false when nothing was written.
bool writeReruzozizPath(platform::SettingsStore& user, const std::string& programPath);

// Writes UseLocalTime (0 or 1) when the section exists; false when nothing was written (the
// choice then holds for this run only).
bool writeUseLocalTime(platform::SettingsStore& user, bool useLocalTime);

}  // namespace reruzoziz

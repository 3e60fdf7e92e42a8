// The "Settings" values of the program's profile and the globals they fill. Read once at
// start-up on the main thread; afterwards every thread reads the globals without a lock.
#pragma once
#include <cstdint>
#include <string>

class CFlowmillApp;
namespace platform {
class SettingsStore;
}

extern std::int32_t g_TcpInactivityMs;        // TCPInactivity, seconds kept in ms
extern std::int32_t g_SctpInactivityMs;       // SCTPInactivity, seconds kept in ms
extern std::int32_t g_SctpMaxChunkInQueue;
extern std::int32_t g_UdpInactivityMs;        // UDPInactivity, seconds kept in ms
extern std::int32_t g_SendTimeoutMs;          // SendTimeout, seconds kept in ms
extern std::int32_t g_TcpReceiverPacketSize;  // bytes per TCP receive call, 1..65536
extern std::int32_t g_TcpConnectRetryCounter;
extern std::int32_t g_TcpNoDelay;
extern std::int32_t g_BinaryUnits;            // UsedUnit: 0 decimal units, else binary
extern std::int32_t g_ScientificDisplay;
extern std::int32_t g_bCheckNewVersion;
extern char g_RateUnits[4][12];               // "kb/s".."Tb/s" or "Kib/s".."Tib/s"
extern char g_SizeUnits[4][12];               // "kB".."TB" or "kiB".."TiB"

// Reads the "Settings" section of FlowmillV2's user profile into the globals, the trace and
// theApp, writes absent values back with their defaults and records the program's path.
void ReadSettings();

// Only the trace's settings (mask, file, debugger output), written nowhere: for a start that
// acts on the running instance and ends.
void ReadTraceSettings();

// The same on the given stores: `machine` is the machine-wide product key, `programPath` the
// running program's absolute path. The tool's path: RERUZOZIZPATH of the user's settings, else
// of the machine-wide key, else an executable Reruzoziz beside `programPath`; a named path that
// is no executable file gives way to the one beside (traced). Failures are traced only.
void ReadSettings(CFlowmillApp& app, platform::SettingsStore& user,
                  const platform::SettingsStore& machine, const std::string& programPath);

// Sets g_BinaryUnits and the unit texts from a UsedUnit value (0 decimal, else binary).
void applyUsedUnit(std::int32_t usedUnit);

// Puts every settings global back to its start value (a fresh start).
void resetSettingsGlobals();

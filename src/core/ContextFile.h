// Context files: loading (whole or one side, any supported layout), saving, and the current
// context's path. Interface thread, or an automation thread during a scenario; the callers
// refuse these while any connection runs.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "core/ContextBlock.h"

// Path of the current context file; empty means untitled. Kept whole (never cut), so a save
// always goes to the file that was loaded or chosen.
extern std::string g_ContextPath;

// CFlowmillApp::LoadContextFile(path, interactive, partial, senderSide) loads `path` into
// g_Context. `interactive` is false for the context named on the command line (failures then
// go to the event log); `partial` replaces only the side `senderSide` (records and export
// settings). A refused or unreadable file changes nothing of g_Context and leaves the context
// untitled. It reports through the message routing and the installed ContextHost.

enum class ContextReadResult { Ok, CannotRead, UnknownSize, UnknownVersion, VersionMismatch };

// Reads and checks a whole context file and builds its current image into `out` (untouched
// on failure). `error` receives the system's reason when the file cannot be read; anything but
// a regular file (a FIFO, a device) is refused as UnknownSize without waiting on it. Pure apart
// from the file read and the conversion traces.
ContextReadResult ReadContextFile(const std::string& path, ContextBlock& out, std::string& error);

// "Context file path of N bytes is too long": why a path beyond kContextPathMax is refused. Pure.
std::string ContextPathTooLongText(std::size_t length);

// The reason a refused read gives on a command line: `error` for a file that cannot be read,
// else a short text of the refusal. Pure.
std::string ContextReadFailureText(ContextReadResult result, const std::string& error);

// Writes the 60,328 bytes of `block` to `path` through a temporary file in the same folder
// and a rename, so a failed save leaves an existing file as it was. A file that exists but
// may not be written, or is not a regular file, is refused; the replacement keeps the owner
// and mode of the file it replaces. The temporary file is ".<name>.<pid>-<n>.tmp" beside the
// target; those that saves of the same file left when their process was killed (the process no
// longer runs) are removed first. False on any failure, with the reason in `error`.
bool SaveContextFile(const std::string& path, const ContextBlock& block, std::string& error);

enum class SaveOutcome { Saved, Failed, NeedsPath };

// Saves g_Context to g_ContextPath. NeedsPath when untitled (the caller runs Save As);
// Failed after message 159; Saved after g_SavedContext took the block. Refreshes the title.
SaveOutcome SaveCurrentContext();

// The addresses named by an interface text ("name (IPv4 Address: a.b.c.d - IPv6 Address: x)").
struct InterfaceTextAddresses {
    bool hasIPv4 = false;
    std::string ipv4Text;  // for StringToIPv4
    bool hasIPv6 = false;
    std::array<std::uint8_t, 16> ipv6{};
};

// Finds the IPv4 and IPv6 parts of an interface text of at most `maxLength` characters (the
// text ends at its first zero or there); a numeric IPv6 part that does not resolve is traced
// at level 1 and left out. Any thread.
InterfaceTextAddresses ParseInterfaceAddresses(const char* interfaceText,
                                               std::size_t maxLength = sizeof(ConnectionConfig::interfaceName));

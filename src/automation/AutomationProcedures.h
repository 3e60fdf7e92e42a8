// The server procedures that need nothing of the main window. Any thread.
#pragma once
#include <cstdint>

// The configuration version word that the automation tool expects, from the program version.
constexpr std::int32_t kAutomationVersionWord =
    (FLOWMILL_VERSION_MAJOR << 28) | (FLOWMILL_VERSION_MINOR << 20) | (FLOWMILL_VERSION_PATCH << 16);
// A client refuses any other value: a version change must keep the interface's word.
static_assert(kAutomationVersionWord == 0x20600000, "the automation tool checks for 0x20600000");

// Procedure 2: traces "VersionOfFMV2" (level 4096) and returns the version word.
std::int32_t VersionOfFMV2();

// Procedure 5: traces "From Automation:PoolServer" (level 1) and returns 1; proves the server answers.
std::int32_t PoolServer();

// The server procedures that need nothing of the main window. Any thread.
#pragma once
#include <cstdint>

// The configuration layout word that the automation tool expects (the context block's version
// word, not the program version: a client refuses any other value).
constexpr std::int32_t kAutomationVersionWord = 0x20600000;

// Procedure 2: traces "VersionOfFMV2" (level 4096) and returns the version word.
std::int32_t VersionOfFMV2();

// Procedure 5: traces "From Automation:PoolServer" (level 1) and returns 1; proves the server answers.
std::int32_t PoolServer();

// The result record that the traffic program returns for each command.
#pragma once
#include <cstddef>

#pragma pack(push, 1)
struct AutomationResult {
    char status[3];     // "0" success, "1" warning, "2" error
    char message[512];  // empty on success
};
#pragma pack(pop)

static_assert(sizeof(AutomationResult) == 515);
static_assert(offsetof(AutomationResult, message) == 3);
